/*
 * Turns the state of four toggles into a step mode flag and a list of grid values, and passes both
 * to the board and to the setCurveGrid callback. start() installs the handlers; from then on a
 * toggle change ends in updateGrid(), except while the clearing flag is set. refreshGrid() renews
 * lines and curves but does not call setCurveGrid.
 */
#include "common/editor/CurveGridSwitches.h"

#include "common/editor/ProductControls.h"
#include "core/state/Identifiers.h"

namespace velqo::products
{
CurveGridSwitches::CurveGridSwitches (gui::components::CurveBoard& boardToUse, juce::UndoManager* undoManagerToUse,
                                      juce::ValueTree stepNode, std::array<GridSwitch, 3> grids, bool isExclusive,
                                      MakeGridValues makeGridValuesToUse, SetCurveGrid setCurveGridToUse)
    : board (boardToUse), undoManager (undoManagerToUse), exclusive (isExclusive), makeGridValues (std::move (makeGridValuesToUse)),
      setCurveGrid (std::move (setCurveGridToUse))
{
    stepMode = makeSettingSwitch (std::move (stepNode), undoManager, "stepmode_grid", "stepmode_free", primarySwitchColours,
                                  "#Switch between stepped Curves or free Curves");

    for (std::size_t i = 0; i < grids.size(); ++i)
    {
        // A ValueTree copy refers to the same shared node, so what clearOtherGrids() writes here
        // reaches the switch bound to it.
        gridNodes[i] = grids[i].node;
        // Only a view is kept, so the key's characters must outlive this object for place() to
        // read them.
        boundsKeys[i] = grids[i].boundsKey;
        gridSwitches[i] = makeSettingSwitch (grids[i].node, undoManager, grids[i].image, {}, primarySwitchColours, grids[i].tooltip);
    }

    gridSwitches[0]->setFlags (true, true, false, false);
    gridSwitches[1]->setFlags (false, false, false, false);
    gridSwitches[2]->setFlags (false, false, true, true);
}

void CurveGridSwitches::addTo (juce::Component& parent)
{
    parent.addAndMakeVisible (*stepMode);
    for (auto& toggle : gridSwitches)
        parent.addAndMakeVisible (*toggle);
}

void CurveGridSwitches::place()
{
    stepMode->setBounds (skinRectangle ("step_mode"));
    for (std::size_t i = 0; i < gridSwitches.size(); ++i)
        gridSwitches[i]->setBounds (skinRectangle (boundsKeys[i]));
}

void CurveGridSwitches::start()
{
    // The handlers capture this, so the object must stay at its address while the toggles can
    // fire.
    stepMode->onToggle = [this] (bool) { updateGrid(); };
    for (std::size_t i = 0; i < gridSwitches.size(); ++i)
        gridSwitches[i]->onToggle = [this, i] (bool on) { gridSwitched (i, on); };

    updateGrid();
}

void CurveGridSwitches::gridSwitched (std::size_t index, bool on)
{
    // Clearing the other nodes brings their toggles back here; without this return the grid would
    // be rebuilt once for each cleared switch.
    if (clearing)
        return;

    // Comes before updateGrid() so that the values are made from the one switch left on: with grid
    // 0 on, turning on grid 2 yields false, false, true.
    if (on && exclusive)
        clearOtherGrids (index);

    updateGrid();
}

void CurveGridSwitches::clearOtherGrids (std::size_t turnedOn)
{
    const juce::ScopedValueSetter<bool> quiet (clearing, true);
    // Inside the click's own undo step; an undo or redo in progress records nothing.
    auto* undo = undoManager != nullptr && ! undoManager->isPerformingUndoRedo() ? undoManager : nullptr;

    for (std::size_t i = 0; i < gridNodes.size(); ++i)
        if (i != turnedOn && gridSwitches[i]->getToggleState())
            gridNodes[i].setProperty (velqo::value, false, undo);
}

void CurveGridSwitches::updateGrid()
{
    const auto step = isStepMode();
    board.setStepMode (step);

    if (! isAnyGridOn())
    {
        grid.clear();
        board.setGrid (grid);
        setCurveGrid (step, nullptr);
        return;
    }

    makeGridValues (grid, isGridOn (0), isGridOn (1), isGridOn (2));
    board.setGrid (grid);
    // The pointer leads to the member list, which the next updateGrid() or refreshGrid() rewrites.
    setCurveGrid (step, &grid);
}

void CurveGridSwitches::refreshGrid()
{
    if (isAnyGridOn())
    {
        makeGridValues (grid, isGridOn (0), isGridOn (1), isGridOn (2));
        // Goes straight to the editor, because board.setGrid() would also snap the curves.
        board.getEditor().setGrid (grid);
    }

    board.refreshCurves();
}
} // namespace velqo::products
