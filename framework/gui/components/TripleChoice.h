#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "gui/components/ImageButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A row of three icon buttons choosing the real value 0, 1 or 2 of a host
    parameter (the pitch product's algorithm). The button of the current
    value is active: "active_toggle" behind its icon in "active_icon"; the
    others show "button_bg" and "inactive_icon". Each click is one host
    gesture; host automation, presets and undo move the buttons. The outer
    buttons are at most 24 pixels wide (at the GUI scale) and as high as the
    row; the middle one is a square centred between them. [message thread] */
class TripleChoice : public juce::Component
{
public:
    /** The parameter is borrowed and must outlive the choice. */
    TripleChoice (velqo::utilities::NormalisedAudioParameter& parameter, std::string_view firstIconKey, std::string_view secondIconKey,
                  std::string_view thirdIconKey, juce::UndoManager* undoManager);

    ~TripleChoice() override;

    /** Runs after every click, once the buttons show the new value. */
    std::function<void()> onChange;

    /** The same tooltip (a hint key) on all three buttons. */
    void setTooltip (const juce::String& text);

    /** While inactive no button shows as chosen and all three are dimmed
        (a mode that overrides the choice is on); clicks still choose. Call
        update to show it. */
    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive); }
    bool isActive() const noexcept { return active.load(); }

    /** Shows the parameter's value: real value exactly 0, 1 or 2 makes that
        button active; any other value leaves the buttons as they were.
        Repaints nothing itself. */
    void update();

    /** The button of real value 0, 1 or 2. */
    ImageButton& getButton (int value) noexcept;

    /** @internal */
    void resized() override;

private:
    void choose (int value);

    velqo::utilities::NormalisedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    std::string firstIconKey, secondIconKey, thirdIconKey;
    ImageButton firstButton, secondButton, thirdButton;
    std::atomic<bool> active { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TripleChoice)
};
} // namespace velqo::gui::components
