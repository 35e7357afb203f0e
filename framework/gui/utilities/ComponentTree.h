#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace velqo::gui
{
class VELQOAudioProcessorEditor;
}

/** Walks over a component tree, in pre-order: a component before its
    children, children in the order of the child list (back to front).
    The pointers returned are borrowed. [message thread] */
namespace velqo::gui::utilities
{
/** Appends every descendant of the root, not the root itself. */
void collectDescendants (const juce::Component& root, std::vector<juce::Component*>& out);

/** The components of the subtree, root included, for which the predicate is
    true. The predicate is called once per component; an empty one throws
    std::bad_function_call. */
std::vector<juce::Component*> collectComponents (juce::Component& root, std::function<bool (const juce::Component&)> predicate);

/** Calls resized() on every descendant, in collectDescendants order, not on
    the root: every widget takes its rectangles from the skin and the GUI
    scale there, so the editor calls this after a skin or size change.
    A descendant deleted by an earlier one's resized() is skipped. */
void resizeAllDescendants (juce::Component& root);

/** The first component of the subtree (the component itself first) that is
    an Editor; null when there is none. */
template <typename Editor = VELQOAudioProcessorEditor>
Editor* findDescendantOfType (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    if (auto* editor = dynamic_cast<Editor*> (component))
        return editor;

    for (auto* child : component->getChildren())
        if (auto* editor = findDescendantOfType<Editor> (child))
            return editor;

    return nullptr;
}

/** The editor a component sits in, inside a host's window: from the
    component's parent, up to the child of the top-level component on the
    chain (or the parent itself when that is the top level), when it is an
    Editor. Nothing for a null component, one without a parent, or a chain
    whose component below the top is no Editor. */
template <typename Editor = VELQOAudioProcessorEditor>
std::optional<Editor*> findParentEditor (juce::Component* component)
{
    if (component == nullptr || component->getParentComponent() == nullptr)
        return std::nullopt;

    auto* current = component->getParentComponent();

    while (current->getParentComponent() != nullptr && current->getParentComponent()->getParentComponent() != nullptr)
        current = current->getParentComponent();

    if (auto* editor = dynamic_cast<Editor*> (current))
        return editor;

    return std::nullopt;
}
} // namespace velqo::gui::utilities
