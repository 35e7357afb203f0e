#pragma once

#include "dsp/curves/Curve.h"
#include "editor/curves/CurveBoard.h"
#include "gui/components/ToggleButton.h"

#include <array>
#include <functional>
#include <memory>
#include <string_view>

namespace velqo::products
{
/** The step mode switch and the three grid switches of a curve-board
    content, and the rules that keep the board and the processor's grid in
    step with them. The grid switches form one vertical group (rounded top,
    square middle, rounded bottom). In the exclusive form (Tarnelo's grids of
    9, 17 or 25 values) turning one grid on turns the other two off within
    the same undo step; otherwise (the note-type grids) any mix may be on.
    [message thread] */
class CurveGridSwitches
{
public:
    using Grid = utilities::CurveGrid;
    /** Fills the list from the three grid switches' states. */
    using MakeGridValues = std::function<void (Grid&, bool, bool, bool)>;
    /** Hands the step mode and the grid (null: no grid) to the processor. */
    using SetCurveGrid = std::function<void (bool, const Grid*)>;

    /** What makes one grid switch. */
    struct GridSwitch
    {
        juce::ValueTree node;
        std::string_view image;      ///< "grid_a", "grid_b", "grid_c"
        juce::String tooltip;
        std::string_view boundsKey;
    };

    /** The nodes are the setting nodes whose `value` the switches bind to;
        the board and undo manager are borrowed. No rule runs until start(). */
    CurveGridSwitches (gui::components::CurveBoard& board, juce::UndoManager* undoManager, juce::ValueTree stepNode,
                       std::array<GridSwitch, 3> grids, bool exclusive, MakeGridValues makeGridValues, SetCurveGrid setCurveGrid);

    std::unique_ptr<gui::components::ToggleButton> stepMode;
    std::array<std::unique_ptr<gui::components::ToggleButton>, 3> gridSwitches;

    /** Adds the four switches to the parent, visible. */
    void addTo (juce::Component& parent);

    /** "step_mode" and the three grid rectangles. */
    void place();

    /** Installs the change rules (a click, a preset, undo or redo of a
        setting node) and runs updateGrid once. */
    void start();

    /** Steps the board's curves when step mode is on, then snaps the four
        curves to the grid of the switches that are on (or clears the grid
        lines when none is) and hands step mode and grid to the processor. */
    void updateGrid();

    /** The grid lines again for the switches that are on (no snapping), each
        curve re-read and written back through the board's conversions, and
        the edited curve reloaded: for stored heights that moved with the
        tempo or a maximum. */
    void refreshGrid();

    /** Switches the other two grid switches off without running the rules. */
    void clearOtherGrids (std::size_t turnedOn);

    bool isStepMode() const { return stepMode->getToggleState(); }
    bool isGridOn (std::size_t index) const { return gridSwitches[index]->getToggleState(); }
    bool isAnyGridOn() const { return isGridOn (0) || isGridOn (1) || isGridOn (2); }

    /** The grid list as last made. */
    const Grid& getGrid() const noexcept { return grid; }

private:
    void gridSwitched (std::size_t index, bool on);

    gui::components::CurveBoard& board;
    juce::UndoManager* undoManager;
    std::array<juce::ValueTree, 3> gridNodes;
    std::array<std::string_view, 3> boundsKeys;
    bool exclusive;
    MakeGridValues makeGridValues;
    SetCurveGrid setCurveGrid;
    Grid grid;
    bool clearing = false;
};
} // namespace velqo::products
