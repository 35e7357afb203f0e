/*
 * Keeps all cells in one flat vector, so copying, clearing and counting are single passes over it
 * and copy assignment can reuse the storage it finds.
 */
#include "dsp/modulation/slot/RoutingMatrix.h"

#include <algorithm>

namespace velqo::dsp::modulation
{
RoutingMatrix::RoutingMatrix (std::size_t numRows) : rows (numRows), cells (numRows * numColumns)
{
}

RoutingMatrix& RoutingMatrix::operator= (const RoutingMatrix& other) noexcept
{
    if (this == &other)
        return *this;

    // Each row adds three cells, so the size alone decides: two matrices of 4 rows hold 12 cells
    // each.
    if (cells.size() == other.cells.size())
        std::copy (other.cells.begin(), other.cells.end(), cells.begin());
    else
        cells = other.cells; // only while owners are built, never on the audio thread

    rows = other.rows;
    return *this;
}

void RoutingMatrix::clear() noexcept
{
    std::fill (cells.begin(), cells.end(), Cell {});
}

std::size_t RoutingMatrix::countEnabledRoutes() const noexcept
{
    return static_cast<std::size_t> (std::count_if (cells.begin(), cells.end(), [] (const Cell& cell) { return cell.on; }));
}
} // namespace velqo::dsp::modulation
