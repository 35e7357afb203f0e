#pragma once

#include <cstddef>
#include <vector>

namespace velqo::dsp::modulation
{
/** The routes of one modulation slot: one row per managed parameter, one
    column per routable output (always 3), row-major.

    The matrix crosses from the message thread to the audio thread through a
    lock-free exchange, so its copy assignment must be usable there: between
    matrices of the same dimensions it only copies the cells into the storage
    the destination already has. Copying between different dimensions
    reallocates; that happens only while the owners are being built. */
class RoutingMatrix
{
public:
    /** One route: whether it is enabled and its depth (any sign). */
    struct Cell
    {
        bool on = false;
        float depth = 0.5f;

        friend bool operator== (const Cell& a, const Cell& b) noexcept { return a.on == b.on && a.depth == b.depth; }
        friend bool operator!= (const Cell& a, const Cell& b) noexcept { return ! (a == b); }
    };

    /** Every slot routes outputs 0, 1 and 2. */
    static constexpr std::size_t numColumns = 3;

    /** An empty matrix (no rows). */
    RoutingMatrix() = default;

    /** rows x 3 new cells {false, 0.5}. [message thread: allocates] */
    explicit RoutingMatrix (std::size_t numRows);

    RoutingMatrix (const RoutingMatrix&) = default;
    RoutingMatrix (RoutingMatrix&&) noexcept = default;
    RoutingMatrix& operator= (RoutingMatrix&&) noexcept = default;

    /** Copies the cells; reuses this matrix's storage when the dimensions
        match (allocation-free), reallocates otherwise. */
    RoutingMatrix& operator= (const RoutingMatrix& other) noexcept;

    std::size_t getNumRows() const noexcept { return rows; }
    static constexpr std::size_t getNumColumns() noexcept { return numColumns; }

    /** Whether (row, column) lies inside the matrix. */
    bool contains (std::size_t row, std::size_t column) const noexcept { return row < rows && column < numColumns; }

    /** Unchecked, as for std::vector: check with contains first. */
    Cell& at (std::size_t row, std::size_t column) noexcept { return cells[row * numColumns + column]; }
    const Cell& at (std::size_t row, std::size_t column) const noexcept { return cells[row * numColumns + column]; }

    /** Every cell back to {false, 0.5}. */
    void clear() noexcept;

    /** How many cells are on. */
    std::size_t countEnabledRoutes() const noexcept;

    friend bool operator== (const RoutingMatrix& a, const RoutingMatrix& b) noexcept { return a.rows == b.rows && a.cells == b.cells; }
    friend bool operator!= (const RoutingMatrix& a, const RoutingMatrix& b) noexcept { return ! (a == b); }

private:
    std::size_t rows = 0;
    std::vector<Cell> cells;
};
} // namespace velqo::dsp::modulation
