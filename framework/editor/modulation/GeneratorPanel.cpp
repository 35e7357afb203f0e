/*
 * Offers two ways to set a modulator's rate and shows one at a time, chosen by the BPM toggle. The
 * frequency knob stores a 0..1 value, which frequencyOf() and valueOfFrequency() map to Hz and
 * back along an exponential curve. setBPMMode() changes visibility only, so the settings of the
 * hidden mode are kept. The constructor calls it once after adding the children, since the knobs
 * are added hidden.
 */
#include "editor/modulation/GeneratorPanel.h"

#include "core/parameters/ValueTreeHelpers.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace velqo::gui::components
{
GeneratorPanel::GeneratorPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager)
    : ModulatorPanel (true),
      background (std::nullopt, "box_tertiary", true),
      syncBox (std::nullopt, "box_secondary", true),
      bpmToggle (velqo::utilities::getChild (modulatorTree, "genUseBPM"), &undoManager, makeToggleStyle ("toggle_bpm_on", "toggle_hz_on"), ""),
      frequencyKnob (makeKnob (modulatorTree, "genFrequency", undoManager, "Hz", "#Frequency of the LFO in Hz", true)),
      typeIcon ("bpm_type", "icon_colour"),
      typeKnob (makeKnob (modulatorTree, "genBPMType", undoManager, "Type",
                          "#BPM Type\nClassic Regular, triplet, dotted or crank the tuplets up to 11.")),
      divisionIcon ("bpm_division", "icon_colour"),
      divisionKnob (makeKnob (modulatorTree, "genBPMDivision", undoManager, "Division", "#BPM Division\nFrom 4 bars to 1/64th")),
      syncToggle (velqo::utilities::getChild (modulatorTree, "sync"), &undoManager,
                  makeToggleStyle ("sync", "", "icon_colour", "icon_colour_inactive"), "")
{
    bpmToggle.setColourKeys ("icon_colour", "icon_colour");
    bpmToggle.setTooltip ("#Syncs to the DAW's BPM or sets a specific frequency in Hz");
    syncToggle.setTooltip ("#Sync to DAW\nSync to the DAW's timeline or just reset when playback starts.");

    // The knob works in 0..1 throughout, and Hz exists only in its text. Typed text without a
    // leading number reads as 0, which valueOfFrequency() raises to 0.001 Hz.
    frequencyKnob->textFromValueFunction = [] (double value) { return frequencyText (value); };
    frequencyKnob->valueFromTextFunction = [] (const juce::String& text) { return valueOfFrequency (text.getDoubleValue()); };
    frequencyKnob->initialise();

    addAndMakeVisible (background);
    addAndMakeVisible (syncBox);
    addAndMakeVisible (bpmToggle);
    addChildComponent (*frequencyKnob);
    addAndMakeVisible (typeIcon);
    addChildComponent (*typeKnob);
    addAndMakeVisible (divisionIcon);
    addChildComponent (*divisionKnob);
    addAndMakeVisible (syncToggle);

    bpmToggle.onToggle = [this] (bool bpm) { setBPMMode (bpm); };
    // The callback covers later changes; this call shows the controls for the stored mode.
    setBPMMode (bpmToggle.getToggleState());
}

GeneratorPanel::~GeneratorPanel() = default;

double GeneratorPanel::frequencyOf (double value) noexcept
{
    // Value 0 gives 0.001 Hz and 1 gives 4 Hz, as 40 to the power 1, less 1, is 39. The middle,
    // 0.5, gives about 0.547 Hz, so slow rates get most of the knob's travel.
    return (std::pow (40.0, value) - 1.0) / 39.0 * 3.999 + 0.001;
}

double GeneratorPanel::valueOfFrequency (double hz) noexcept
{
    // The logarithm of a typed "-1" would be NaN, which the knob would store.
    const auto clamped = std::isfinite (hz) ? std::clamp (hz, 0.001, 4.0) : 0.001;
    // Undoes frequencyOf() step by step, so the constants in both must change together. 2 Hz gives
    // about 0.819. The outer clamp catches rounding just past either end.
    return std::clamp (std::log ((clamped - 0.001) / 3.999 * 39.0 + 1.0) / std::log (40.0), 0.0, 1.0);
}

juce::String GeneratorPanel::frequencyText (double value)
{
    // Three decimals let the lowest rate read as 0.001 Hz and not as zero.
    return fmt::format ("{:.3f}{}", frequencyOf (value), " Hz");
}

void GeneratorPanel::setBPMMode (bool bpm)
{
    // Exactly one set is visible: the frequency knob, or both tempo knobs with their icons.
    frequencyKnob->setVisible (! bpm);
    typeIcon.setVisible (bpm);
    typeKnob->setVisible (bpm);
    divisionIcon.setVisible (bpm);
    divisionKnob->setVisible (bpm);
}

void GeneratorPanel::resized()
{
    // The background and the kind menu follow the panel's size, while the other bounds come from
    // the skin.
    background.setBounds (getLocalBounds());
    placeKindSelector ({ 0, 0, getWidth(), scaled (20.0f) });
    syncBox.setBounds (skinBounds ("generator_sync_bpm_box"));
    syncToggle.setBounds (skinBounds ("generator_sync"));
    bpmToggle.setBounds (skinBounds ("generator_bpm_toggle"));
    frequencyKnob->setBounds (skinBounds ("generator_frequency"));
    typeIcon.setBounds (skinBounds ("generator_bpm_type"));
    // The icon and its knob share one area. The knob was added later, so it lies on top; the
    // division pair works the same way.
    typeKnob->setBounds (skinBounds ("generator_bpm_type"));
    divisionIcon.setBounds (skinBounds ("generator_bpm_division"));
    divisionKnob->setBounds (skinBounds ("generator_bpm_division"));
}
} // namespace velqo::gui::components
