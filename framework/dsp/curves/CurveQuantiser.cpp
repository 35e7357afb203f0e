/*
 * Snaps the y of curve points to a grid handed over from another thread.
 */
#include "dsp/curves/CurveQuantiser.h"

#include "dsp/curves/CurveOperations.h"

namespace velqo::dsp
{
void CurveQuantiser::setGrid (const velqo::utilities::CurveGrid* newGrid) noexcept
{
    if (newGrid == nullptr)
    {
        enabled.store (0, std::memory_order_release);
        return;
    }

    // The grid goes out before the flag, so a thread that reads the flag as 1 from this call can
    // already pull that grid.
    gridExchange.push (*newGrid);
    enabled.store (1, std::memory_order_release);
}

void CurveQuantiser::quantiseCurve (velqo::utilities::Curve& curve) noexcept
{
    if (! isEnabled())
        return;

    gridExchange.tryPull (grid);

    if (grid.empty())
        return;

    for (auto& point : curve)
        point.y = utilities::findNearestValue (point.y, grid);
}

float CurveQuantiser::quantiseValue (float value) const noexcept
{
    return grid.empty() ? value : utilities::findNearestValue (value, grid);
}
} // namespace velqo::dsp
