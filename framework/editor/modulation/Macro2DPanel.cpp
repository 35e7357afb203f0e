/*
 * Shows one XY pad bound to two children of the modulator's tree, one per axis, with undo.
 */
#include "editor/modulation/Macro2DPanel.h"

#include <algorithm>

namespace velqo::gui::components
{
Macro2DPanel::Macro2DPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager)
    : ModulatorPanel (true),
      background (std::nullopt, "box_tertiary", true),
      pad ({ modulatorTree.getChildWithName ("macro2dx"), modulatorTree.getChildWithName ("macro2dy") }, &undoManager)
{
    pad.hideCornerPoints();
    addAndMakeVisible (background);
    addAndMakeVisible (pad);
}

Macro2DPanel::~Macro2DPanel() = default;

void Macro2DPanel::resized()
{
    // Leaves a gap of 4 scaled pixels on the right without going negative: at scale 1, 450 gives
    // 446 and 3 gives 0.
    const auto w = getWidth() - std::min (getWidth(), scaled (4.0f));
    background.setBounds (0, 0, w, getHeight());
    placeKindSelector ({ 0, 0, w, std::min (getHeight(), scaled (20.0f)) });
    pad.setBounds (skinBounds ("macro_2d"));
}
} // namespace velqo::gui::components
