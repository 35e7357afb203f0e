#include "dsp/functions/OnePoleCoefficient.h"

#include <cmath>

namespace velqo::dsp::utilities::functions
{
float onePoleCoefficient (float x) noexcept
{
    // The negated tests also send NaN to 0.
    if (! (x > 0.0f))
        return 0.0f;

    if (x >= 1.0f)
        return 1.0f;

    const auto c = std::cos (juce::MathConstants<double>::pi * static_cast<double> (x));
    // (c - 1)(c - 3) >= 0 for every c <= 1, so the root is real.
    return static_cast<float> (c - 1.0 + std::sqrt (c * c - 4.0 * c + 3.0));
}

// Built during static initialisation, before any instance can read it.
const juce::dsp::LookupTableTransform<float> onePoleCoefficientTable { onePoleCoefficient, 0.0f, 1.0f, static_cast<size_t> (tableSize) };
} // namespace velqo::dsp::utilities::functions
