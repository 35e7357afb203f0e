#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace velqo::gui::utilities
{
/** Names of the properties that widgets keep in their component property set. */
namespace propertyIds
{
    inline const juce::Identifier parameter { "parameter" };
    inline const juce::Identifier randomisable { "randomisable" };
    inline const juce::Identifier randomiser { "randomiser" };
} // namespace propertyIds

/** The id of the widget's parameter, when it has a non-empty text one. */
std::optional<juce::String> getParameterProperty (const juce::Component& widget);

/** Whether the widget may take part in randomisation; false when unset. */
bool getRandomisable (const juce::Component& widget);

/** Every component of the subtree under root (root included), in pre-order,
    for which the predicate holds. The pointers are borrowed. */
std::vector<juce::Component*> collectComponents (const std::function<bool (const juce::Component&)>& predicate,
                                                 juce::Component& root);

/** Calls the widget's randomiser method with the amount, if it has one. */
void callRandomiser (juce::Component& widget, float amount);
} // namespace velqo::gui::utilities
