/*
 * Lays out the LFO's waveform menu and two knobs over a shared background box; edits go straight
 * to the modulator's value tree with undo, so the panel keeps no copy of the values.
 */
#include "editor/modulation/LFOPanel.h"

#include <algorithm>

namespace velqo::gui::components
{
LFOPanel::LFOPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager)
    : ModulatorPanel (false),
      background (std::nullopt, "box_tertiary", true),
      shapeMenu (makeLFOShapeMenu (modulatorTree, &undoManager)),
      phaseKnob (makeKnob (modulatorTree, "phaseOffset", undoManager, "Phase", "#Adjusts the phase of the LFO")),
      skewKnob (makeKnob (modulatorTree, "skew", undoManager, "Skew", "#Skews the phase of the LFO, which changes the symetry of the waveform"))
{
    shapeMenu->setTooltip ("#LFO Shape\nChoose which shape/waveform to use for the LFO");
    addAndMakeVisible (background);
    addAndMakeVisible (*shapeMenu);
    addAndMakeVisible (*phaseKnob);
    addAndMakeVisible (*skewKnob);
}

LFOPanel::~LFOPanel() = default;

void LFOPanel::resized()
{
    const auto m = scaled (4.0f);
    const auto w = std::max (0, getWidth() - 2 * m);
    const auto knobWidth = scaled (70.0f);
    const auto knobHeight = scaled (124.0f);

    shapeMenu->setBounds (m, 0, w, scaled (20.0f));
    background.setBounds (m, 0, w, getHeight());
    phaseKnob->setBounds (m, 0, std::min (w, knobWidth), knobHeight);
    // The phase knob takes its width first and the skew knob gets what is left, aligned right. At
    // scale 1, w = 142 gives both 70, w = 100 leaves the skew knob 30 and w = 60 leaves it 0.
    const auto k = std::min (w - std::min (w, knobWidth), knobWidth);
    skewKnob->setBounds (m + w - k, 0, k, knobHeight);
}
} // namespace velqo::gui::components
