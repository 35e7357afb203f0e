/*
 * Evaluates the Hann window's spectral magnitude as a sum of three shifted sinc terms and samples
 * it into a table at load.
 */
#include "dsp/functions/ShapingFunctions.h"

#include <cmath>

namespace velqo::dsp::utilities::functions
{
namespace
{
double sinc (double y) noexcept
{
    return std::sin (y) / y;
}
} // namespace

float hannKernel (float x) noexcept
{
    const auto d = std::abs (static_cast<double> (x));

    // The first sinc term would be 0 / 0 at d = 0, the second at d = 1.
    if (d == 0.0)
        return 1.0f;

    if (d == 1.0)
        return 0.5f;

    constexpr auto pi = juce::MathConstants<double>::pi;
    return static_cast<float> (std::abs (sinc (pi * d) + 0.5 * sinc (pi * (d - 1.0)) + 0.5 * sinc (pi * (d + 1.0))));
}

// Built during static initialisation, before any instance can read it.
const juce::dsp::LookupTableTransform<float> hannKernelTable { hannKernel, -3.0f, 3.0f, static_cast<size_t> (tableSize) };
} // namespace velqo::dsp::utilities::functions
