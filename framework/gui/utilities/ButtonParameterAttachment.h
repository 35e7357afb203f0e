#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace velqo::gui::utilities
{
/** Ties an on/off button to a host parameter, both ways.

    A click sends 1 while the button is on (0 when inverted) as one complete
    host gesture, with a new undo transaction, and only when that differs
    from the parameter's value. A change of the parameter (host, automation,
    undo, the click itself) sets the button on for values from 0.5 (below 0.5
    when inverted), then runs onParameterChanged. Parameter changes made on
    other threads arrive on the message thread. The parameter, the button and
    the undo manager must outlive the attachment. [message thread] */
class ButtonParameterAttachment : private juce::Button::Listener
{
public:
    /** Attaches and shows the parameter's state on the button at once. */
    ButtonParameterAttachment (juce::RangedAudioParameter& parameter, bool inverted, juce::Button& button,
                               juce::UndoManager* undoManager);

    ~ButtonParameterAttachment() override;

    /** Runs with the button after every change of the parameter. */
    std::function<void (juce::Button&)> onParameterChanged;

private:
    void parameterChanged (float value);
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    juce::ParameterAttachment attachment;
    bool inverted = false;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonParameterAttachment)
};
} // namespace velqo::gui::utilities
