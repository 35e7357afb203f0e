#pragma once

#include "core/parameters/ValueAttachment.h"
#include "dsp/curves/Curve.h"
#include "dsp/modulation/EnumClassAttachment.h"
#include "dsp/modulation/generators/CustomLFO.h"
#include "editor/curves/CurveEditor.h"
#include "editor/modulation/ModulatorPanel.h"
#include "gui/components/Box.h"
#include "gui/components/ImageButton.h"
#include "gui/components/ModulationMenus.h"
#include "gui/components/ToggleButton.h"

#include <memory>

namespace velqo::gui::components
{
/** The drawn cycle of a custom LFO: a curve editor on the `curve` text of
    `customLFOCurve`, stepped or free curves, a snapping grid of 2 to 16
    divisions and a reset to the flat line. [message thread] */
class CustomLFOPanel : public ModulatorPanel
{
public:
    using GridSize = dsp::modulation::CustomLFOGridSize;
    using Curve = velqo::utilities::Curve;

    CustomLFOPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager);
    ~CustomLFOPanel() override;

    void setStepMode (bool on);
    void setGridSize (GridSize size);
    /** i / n for i = 0 .. n, with n = the size's divisions. */
    static velqo::utilities::CurveGrid makeGrid (GridSize size);

    CurveEditor& getEditor() noexcept { return editor; }
    ToggleButton& getStepModeToggle() noexcept { return stepModeToggle; }
    ToggleButton& getGridToggle() noexcept { return gridToggle; }
    GridSizeMenu& getGridSizeMenu() noexcept { return *gridSizeMenu; }
    ImageButton& getResetButton() noexcept { return resetButton; }

    void resized() override;

private:
    void showStoredCurve();
    void applyGrid();

    juce::ValueTree curveTree;
    juce::UndoManager& undoManager;
    Box background;
    Box editorBox;
    CurveEditor editor;
    velqo::utilities::ValueAttachment curveAttachment;
    ToggleButton stepModeToggle;
    ToggleButton gridToggle;
    std::unique_ptr<GridSizeMenu> gridSizeMenu;
    velqo::utilities::EnumClassAttachment<GridSize> gridSizeAttachment;
    velqo::utilities::CurveGrid gridPositions;
    ImageButton resetButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLFOPanel)
};
} // namespace velqo::gui::components
