#include "core/parameters/AudioParameterValueTree.h"
#include "core/processor/ParameterManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "gui/utilities/ComponentProperties.h"
#include "gui/utilities/ComponentTree.h"
#include "gui/services/SelectionMaskCalls.h"

namespace velqo::utilities
{
namespace
{
    /** The active editor when it is a framework one (it has a selection mask). */
    juce::AudioProcessorEditor* getFrameworkEditor (juce::AudioProcessor& processor)
    {
        auto* editor = processor.getActiveEditor();
        return dynamic_cast<gui::SelectionMaskOwner*> (editor) != nullptr ? editor : nullptr;
    }

    gui::components::SelectionMask* getSelectionMask (juce::AudioProcessor& processor)
    {
        if (auto* owner = dynamic_cast<gui::SelectionMaskOwner*> (processor.getActiveEditor()))
            return &owner->getSelectionMask();

        return nullptr;
    }
} // namespace

juce::ValueTree ParameterManager::getRandomisableElement (const juce::String& id) const
{
    return parameterTree->getState().getChildWithName (velqo::randomisable).getChildWithProperty (velqo::id, id);
}

bool ParameterManager::isRandomisable (const juce::String& id) const
{
    const auto element = getRandomisableElement (id);
    return element.isValid() && static_cast<bool> (element.getProperty (velqo::on, false));
}

void ParameterManager::setRandomisable (const juce::String& id, bool on)
{
    if (auto element = getRandomisableElement (id); element.isValid())
        element.setProperty (velqo::on, on, undoManager);
}

bool ParameterManager::isWidgetRandomised (const juce::Component& widget) const
{
    const auto id = gui::utilities::getParameterProperty (widget);
    return id.has_value() && isRandomisable (*id);
}

void ParameterManager::randomiseParameters (float amount)
{
    auto* editor = getFrameworkEditor (processor);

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

void ParameterManager::fadeInRandomisableParameters()
{
    if (auto* mask = getSelectionMask (processor))
        mask->beginHighlight (gui::utilities::isRandomisable,
                              [this] (const juce::Component& widget) { return isWidgetRandomised (widget); });
}

void ParameterManager::selectRandomisableParameters()
{
    auto* editor = getFrameworkEditor (processor);
    auto* mask = getSelectionMask (processor);

    if (editor == nullptr || mask == nullptr)
        return;

    undoManager->beginNewTransaction();

    mask->beginSelection (gui::utilities::isRandomisable,
                          [this] (const juce::Component& widget) { return isWidgetRandomised (widget); },
                          {},
                          [this] (juce::Component& widget, bool selected) {
                              if (const auto id = gui::utilities::getParameterProperty (widget))
                                  setRandomisable (*id, selected);
                          },
                          *editor,
                          false);
}

void ParameterManager::hideRandomisableParameters()
{
    if (auto* mask = getSelectionMask (processor); mask != nullptr && mask->isHighlighting())
        mask->endHighlight();
}
} // namespace velqo::utilities
