#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "gui/components/ToggleButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A column of four image switches over one host parameter of four choices,
    choice 0 at the bottom: the switch of the current choice is on and sits
    on a background of the selection colour, rounded on one side; a click on
    another switch chooses it as one host gesture and closes the undo step.
    A value between two choices (automation can send one) shows the nearest
    one, as the processor uses it. While the parameter is modulated the
    choice of the modulated value is outlined. [message thread] */
class FourRadio : public juce::Component
{
public:
    /** The parameter is borrowed; the state is the one that holds its id (its
        undo manager is kept). */
    FourRadio (velqo::utilities::NormalisedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state,
               std::array<ToggleButton::Style, 4> styles, std::array<std::string, 4> tooltipKeys, bool roundLeft,
               std::string_view selectionColourKey);
    ~FourRadio() override;

    /** Runs with the shown choice after every update. */
    std::function<void (float)> onChange;

    /** Shows the choice nearest to `choice` and reports it; with
        `newTransaction` the undo step just made is closed. */
    void update (float choice, bool newTransaction);

    /** The choice shown (0..3). */
    int getChoice() const noexcept { return shownChoice; }
    ToggleButton& getSwitch (int index) noexcept { return *switches[static_cast<std::size_t> (index)]; }

    /** The choice whose switch the modulated value falls on; none while the
        parameter is not modulated. */
    std::optional<int> getModulatedChoice() const noexcept;

    /** The nearest of the four choices to a plain value. */
    static int nearestChoice (float choice) noexcept;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void choose (int index);
    juce::Path makeSelectionShape (juce::Rectangle<float> area) const;

    velqo::utilities::NormalisedAudioParameter& parameter;
    velqo::utilities::ValueAttachment attachment;
    juce::UndoManager* undoManager;
    std::array<juce::Value, 4> values;
    std::array<std::unique_ptr<ToggleButton>, 4> switches;
    std::array<std::string, 4> tooltipKeys;
    bool roundLeft;
    std::string selectionColourKey;
    juce::Colour modulationColour;
    int shownChoice = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FourRadio)
};
} // namespace velqo::gui::components
