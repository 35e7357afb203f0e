/*
 * Decides which widgets of the open editor take part in a randomise pass, and runs that pass. The
 * on/off flags are children of the parameter state, looked up by id. A pass starts at the active
 * editor, gathers the widgets whose parameter is flagged on and calls their randomisers. Without a
 * suitable open editor nothing is randomised.
 */
#include "core/parameters/AudioParameterValueTree.h"
#include "core/processor/ParameterManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "gui/utilities/ComponentProperties.h"
#include "gui/utilities/ComponentTree.h"
#include "gui/services/SelectionMaskCalls.h"

namespace velqo::utilities
{
juce::ValueTree ParameterManager::getRandomisableElement (const juce::String& id) const
{
    // Either lookup may miss; the result is then an invalid tree, which the callers test for.
    return parameterTree->getState().getChildWithName (velqo::randomisable).getChildWithProperty (velqo::id, id);
}

bool ParameterManager::isRandomisable (const juce::String& id) const
{
    const auto element = getRandomisableElement (id);
    return element.isValid() && static_cast<bool> (element.getProperty (velqo::on, false));
}

void ParameterManager::setRandomisable (const juce::String& id, bool on)
{
    // Written through the undo manager, so the switch can be undone. An unknown id is ignored, not
    // added.
    if (auto element = getRandomisableElement (id); element.isValid())
        element.setProperty (velqo::on, on, undoManager);
}

bool ParameterManager::isWidgetRandomised (const juce::Component& widget) const
{
    const auto id = gui::utilities::getParameterProperty (widget);
    return id.has_value() && isRandomisable (*id);
}

gui::SelectionMaskOwner* ParameterManager::findFrameworkEditor() const
{
    return dynamic_cast<gui::SelectionMaskOwner*> (processor.getActiveEditor());
}

void ParameterManager::randomiseParameters (float amount)
{
    auto* editor = findFrameworkEditor() != nullptr ? processor.getActiveEditor() : nullptr;

    if (editor == nullptr)
        return;

    const auto widgets = gui::utilities::collectComponents (*editor, [this] (const juce::Component& widget) { return isWidgetRandomised (widget); });

    if (widgets.empty())
        return;

    // One undo step reverts the whole pass.
    undoManager->beginNewTransaction();

    for (auto* widget : widgets)
        gui::utilities::callRandomiser (*widget, amount);
}
} // namespace velqo::utilities
