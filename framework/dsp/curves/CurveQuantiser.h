#pragma once

#include "dsp/curves/Curve.h"
#include "dsp/curves/LockFreeExchange.h"

#include <atomic>
#include <cstdint>

namespace velqo::dsp
{
/** Snaps curve values to a grid of allowed values. The message thread sets
    the grid; the audio thread takes the latest grid when it quantises. */
class CurveQuantiser
{
public:
    CurveQuantiser() = default;

    /** With a grid, hands it to the audio side and enables quantising;
        without (nullptr), disables it. [message thread] */
    void setGrid (const velqo::utilities::CurveGrid* newGrid) noexcept;

    /** [any thread] */
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire) != 0; }

    /** When enabled, takes the latest grid and replaces every y by its
        nearest grid value (x unchanged); an empty grid changes nothing.
        [audio thread] */
    void quantiseCurve (velqo::utilities::Curve& curve) noexcept;

    /** The nearest value of the grid last taken by quantiseCurve, or the value
        itself while that grid is empty. [audio thread] */
    float quantiseValue (float value) const noexcept;

private:
    std::atomic<std::uint8_t> enabled { 0 };
    velqo::utilities::LockFreeExchange<velqo::utilities::CurveGrid> gridExchange;
    velqo::utilities::CurveGrid grid;
};
} // namespace velqo::dsp
