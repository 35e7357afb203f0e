#pragma once

#include "editor/modulation/ModulatorPanel.h"
#include "gui/components/Box.h"
#include "gui/components/SimpleImage.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"

#include <memory>

namespace velqo::gui::components
{
/** The rate of the periodic and random modulators: a frequency in Hz, or a
    tempo-synced note type and division, and the sync to the host's
    timeline. Shown beside the kind's own panel and holds the kind menu.
    [message thread] */
class GeneratorPanel : public ModulatorPanel
{
public:
    GeneratorPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager);
    ~GeneratorPanel() override;

    /** Tempo knobs (true) or the frequency knob (false). */
    void setBPMMode (bool bpm);

    /** The stored 0..1 rate as Hz (0.001 .. 4), and typed Hz back; typed
        text outside the range is clamped first. */
    static double frequencyOf (double value) noexcept;
    static double valueOfFrequency (double hz) noexcept;
    static juce::String frequencyText (double value);

    ToggleButton& getBPMToggle() noexcept { return bpmToggle; }
    ToggleButton& getSyncToggle() noexcept { return syncToggle; }
    Slider& getFrequencyKnob() noexcept { return *frequencyKnob; }
    Slider& getTypeKnob() noexcept { return *typeKnob; }
    Slider& getDivisionKnob() noexcept { return *divisionKnob; }
    SimpleImage& getTypeIcon() noexcept { return typeIcon; }
    SimpleImage& getDivisionIcon() noexcept { return divisionIcon; }

    void resized() override;

private:
    Box background;
    Box syncBox;
    ToggleButton bpmToggle;
    std::unique_ptr<Slider> frequencyKnob;
    SimpleImage typeIcon;
    std::unique_ptr<Slider> typeKnob;
    SimpleImage divisionIcon;
    std::unique_ptr<Slider> divisionKnob;
    ToggleButton syncToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorPanel)
};
} // namespace velqo::gui::components
