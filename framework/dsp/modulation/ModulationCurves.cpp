#include "dsp/modulation/ModulationCurves.h"

#include <cmath>

namespace velqo::dsp::modulation
{
namespace
{
    constexpr float knobBase = 40.0f;
}

float applySkew (float value, float skew, bool mapFromBipolar) noexcept
{
    if (skew == 0.5f || !std::isfinite (skew))
        return value;

    const auto x = mapFromBipolar ? mapToUnipolar (value) : value;
    const auto magnitude = std::abs (x);
    float r = 0.0f;

    // The bases are formed in exactly this order: the slot skews its amount
    // with the same expressions, and both must give the same floats.
    if (skew > 0.5f)
    {
        const auto base = ((skew - 0.5f) * 39.0f) * 2.0f + 1.0f;
        r = std::log (1.0f + (base - 1.0f) * magnitude) / std::log (base);
    }
    else
    {
        const auto base = knobBase - ((skew * 39.0f) * 2.0f);
        r = (std::pow (base, magnitude) - 1.0f) / (base - 1.0f);
    }

    if (x < 0.0f)
        r = -r;

    return mapFromBipolar ? 2.0f * r - 1.0f : r;
}

float knobCurve (float normalisedValue) noexcept
{
    return (std::pow (knobBase, normalisedValue) - 1.0f) / (knobBase - 1.0f);
}

float inverseKnobCurve (float curvedValue) noexcept
{
    return std::log (1.0f + (knobBase - 1.0f) * curvedValue) / std::log (knobBase);
}
} // namespace velqo::dsp::modulation
