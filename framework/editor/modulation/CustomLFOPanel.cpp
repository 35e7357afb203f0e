/*
 * Connects a curve editor to a curve stored as a property of the modulator's tree. Edits are
 * written to the property through curveAttachment, and changes to the property are parsed and
 * drawn by showStoredCurve(), so undo and reset reach the editor by the same path. Step mode and
 * grid settings live in the same subtree and are passed on to the editor. The constructor draws
 * the stored curve before applying step mode, because that conversion works on the curve the
 * editor holds.
 */
#include "editor/modulation/CustomLFOPanel.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/curves/CurveOperations.h"
#include "gui/skins/GUIScale.h"

#include <algorithm>

namespace velqo::gui::components
{
namespace
{
    const juce::Identifier customLFOCurveKey ("customLFOCurve"), curveKey ("curve"), stepModeKey ("stepMode"),
        gridActiveKey ("gridActive"), gridSizeKey ("gridSize");
} // namespace

CustomLFOPanel::CustomLFOPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undo)
    : ModulatorPanel (false),
      curveTree (modulatorTree.getChildWithName (customLFOCurveKey)),
      undoManager (undo),
      background (std::nullopt, "box_tertiary", true),
      editorBox (std::nullopt, "box_primary", true),
      curveAttachment (curveTree.getPropertyAsValue (curveKey, &undoManager)),
      stepModeToggle (curveTree.getPropertyAsValue (stepModeKey, &undoManager), makeToggleStyle ("stepmode_grid", "stepmode_free"), ""),
      gridToggle (curveTree.getPropertyAsValue (gridActiveKey, &undoManager),
                  makeToggleStyle ("grid_lines", "", "icon_colour", "icon_colour_inactive"), ""),
      gridSizeMenu (makeGridSizeMenu (modulatorTree, &undoManager)),
      gridSizeAttachment (curveTree.getChildWithName (gridSizeKey), &undoManager),
      resetButton ("Reset", "reset")
{
    stepModeToggle.setTooltip ("#Switch between stepped Curves or free Curves");
    gridToggle.setTooltip ("#Applies a grid on the curve so any further editing will snap to that.");
    gridSizeMenu->setTooltip ("#Changes the grid size (2 to 16).");
    resetButton.setTooltip ("#Reset\nReturn to the default state");

    editor.setShowBackgroundCurves (false);
    // Draws the curve once at the start; the callback takes care of later changes to the property.
    showStoredCurve();
    curveAttachment.callback = [this] (const juce::var&) { showStoredCurve(); };

    editor.onCurveChanged = [this] (CurveEditor*, Curve curve, bool dragging)
    {
        // Changes during a drag stay in the current transaction, so that a drag does not leave an
        // undo step for each movement. Any other change starts a new one.
        if (! dragging)
            undoManager.beginNewTransaction();
        curveAttachment.getWatchedValue().setValue (velqo::utilities::curveToVar (curve));
    };

    stepModeToggle.onToggle = [this] (bool on) { setStepMode (on); };
    gridToggle.onToggle = [this] (bool) { applyGrid(); };
    gridSizeAttachment.callback = [this] (GridSize size) { setGridSize (size); };
    resetButton.onClick = [this]
    {
        undoManager.beginNewTransaction();
        // Two points at height 0.5 make a flat line across the whole cycle. The new transaction
        // lets the reset be undone by itself.
        curveAttachment.getWatchedValue().setValue (velqo::utilities::curveToVar (Curve { { 0.0f, 0.5f }, { 1.0f, 0.5f } }));
    };

    addAndMakeVisible (background);
    addAndMakeVisible (editorBox);
    addAndMakeVisible (editor);
    addAndMakeVisible (stepModeToggle);
    addAndMakeVisible (gridToggle);
    // Added hidden; applyGrid() shows it while the grid is on.
    addChildComponent (*gridSizeMenu);
    addAndMakeVisible (resetButton);

    // The callbacks above answer later changes, so the stored states are applied once here. A
    // missing or unreadable grid size falls back to Eight.
    setStepMode (stepModeToggle.getToggleState());
    setGridSize (gridSizeAttachment.tryGetValue().value_or (GridSize::Eight));
}

CustomLFOPanel::~CustomLFOPanel() = default;

void CustomLFOPanel::showStoredCurve()
{
    // A text that is not a curve leaves the drawing as it is.
    auto result = velqo::utilities::varToCurve (curveTree.getProperty (curveKey));
    if (result.wasOk())
        editor.setCurve (result.getCurve());
}

velqo::utilities::CurveGrid CustomLFOPanel::makeGrid (GridSize size)
{
    // The enum counts from 0 for two divisions, so value 0 gives n = 2 and the positions 0, 0.5
    // and 1.
    const auto n = static_cast<int> (size) + 2;
    velqo::utilities::CurveGrid grid;

    // Runs up to and including n, giving n + 1 positions with both edges. Dividing each index,
    // instead of adding up a step, makes the last position exactly 1.
    for (int i = 0; i <= n; ++i)
        grid.push_back (static_cast<float> (i) / static_cast<float> (n));

    return grid;
}

void CustomLFOPanel::setStepMode (bool on)
{
    // The curve is converted before the editor enters step mode. Switching off converts nothing
    // back, so the stepped shape remains as a free curve.
    if (on)
        editor.setCurve (velqo::utilities::makeStepCurve (editor.getCurve(), getCurveThinningDistance()));

    editor.setStepMode (on);
}

void CustomLFOPanel::setGridSize (GridSize size)
{
    // The positions are kept even while the grid is off, so switching it on again uses the latest
    // size.
    gridPositions = makeGrid (size);
    applyGrid();
}

void CustomLFOPanel::applyGrid()
{
    const auto on = gridToggle.getToggleState();
    // An empty grid takes the positions away from the editor without losing gridPositions.
    editor.setXGrid (on ? gridPositions : velqo::utilities::CurveGrid {});
    gridSizeMenu->setVisible (on);
}

void CustomLFOPanel::resized()
{
    const auto m = scaled (4.0f);
    const auto b = scaled (16.0f);
    const auto r = scaled (20.0f);
    const auto h = std::max (0, getHeight());
    const auto bigW = getWidth() - 2 * m;

    background.setBounds (m, 0, std::max (0, bigW), h);

    // The top strip takes its height first and the button row gets what is left, each at most r.
    // With r = 20 and a height of 30 they get 20 and 10, and the editor none.
    const auto t = std::min (h, r);
    const auto q = std::min (h - t, r);
    const auto w = std::max (std::max (bigW, 0) - 2 * m, 0);

    // With m = 4, r = 20 and a panel of 300 by 200, the editor starts at (8, 24) and is 284 by
    // 152. It ends at 176, m above the button row at 180.
    const auto editorArea = juce::Rectangle<int> (2 * m, m + t, w, std::max (h - t - q - 2 * m, 0));
    editorBox.setBounds (editorArea);
    editor.setBounds (editorArea);

    const auto y0 = h - q;
    auto row = juce::Rectangle<int> (2 * m, y0, w, q);
    // Centres a b-sized square in its column and in the row: with b = 16 and q = 20 it sits 2
    // below y0.
    const auto square = [b, q, y0] (juce::Rectangle<int> column)
    {
        return juce::Rectangle<int> (column.getCentreX() - b / 2, y0 + (q - b) / 2, b, b);
    };

    // Each removal shortens row, so the order of these calls is the order on screen.
    stepModeToggle.setBounds (square (row.removeFromLeft (std::min (row.getWidth(), b))));
    row.removeFromLeft (std::min (row.getWidth(), m));
    gridToggle.setBounds (square (row.removeFromLeft (std::min (row.getWidth(), b))));
    row.removeFromLeft (std::min (row.getWidth(), m));
    // The menu is placed at the start of what remains without removing it from row; the reset
    // button then takes the right end.
    gridSizeMenu->setBounds (row.getX(), y0, std::min (row.getWidth(), scaled (48.0f)), q - std::min (std::max (q, 0), m));
    resetButton.setBounds (square (row.removeFromRight (std::min (row.getWidth(), b))));
}
} // namespace velqo::gui::components
