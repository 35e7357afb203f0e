/*
 * Keeps a button and a parameter in step: clicks go out through buttonClicked, and values come
 * back through parameterChanged, which raises ignoreCallbacks so that its own toggle is not sent
 * again.
 */
#include "gui/utilities/ButtonParameterAttachment.h"

#include "gui/utilities/ParameterWriteQueue.h"

namespace velqo::gui::utilities
{
ButtonParameterAttachment::ButtonParameterAttachment (juce::RangedAudioParameter& parameter, bool shouldBeInverted,
                                                      juce::Button& buttonToUse, juce::UndoManager* undoManager)
    : button (buttonToUse),
      attachment (parameter, [this] (float value) { parameterChanged (value); }, undoManager),
      inverted (shouldBeInverted)
{
    button.addListener (this);
    // Runs parameterChanged before the constructor returns, so onParameterChanged is still empty
    // and is not called for it.
    attachment.sendInitialUpdate();
}

ButtonParameterAttachment::~ButtonParameterAttachment()
{
    button.removeListener (this);
}

void ButtonParameterAttachment::parameterChanged (float value)
{
    // What reacts here writing another parameter waits for the listeners.
    const ParameterWriteQueue::ListenerScope inListener;

    {
        const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
        button.setToggleState (inverted ? value < 0.5f : value >= 0.5f, juce::sendNotificationSync);
    }

    // Called through a copy, so the callback may replace itself while it runs.
    if (const auto notify = onParameterChanged)
        notify (button);
}

void ButtonParameterAttachment::buttonClicked (juce::Button*)
{
    if (ignoreCallbacks)
        return;

    // Reads the state after the click: on and inverted gives true != true, so 0 is sent.
    attachment.setValueAsCompleteGesture (button.getToggleState() != inverted ? 1.0f : 0.0f);
    ParameterWriteQueue::flush();
}
} // namespace velqo::gui::utilities
