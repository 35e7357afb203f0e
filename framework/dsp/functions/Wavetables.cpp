/*
 * Computes periodic shapes from a phase and samples each one into a table during static
 * initialisation. evaluate calls the shape function itself, while lookup interpolates in its
 * table. Both use the same index, so shapeFunctions and tables must list the shapes in the same
 * order.
 */
#include "dsp/functions/Wavetables.h"

#include <cmath>

namespace velqo::dsp::utilities::wavetables
{
namespace
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    // Multiplies magnitudes so that an even exponent cannot lose the sign: -0.5 with exponent 2
    // gives 0.25, returned as -0.25.
    float signedPower (float value, int exponent) noexcept
    {
        auto magnitude = std::abs (value);
        auto result = 1.0f;

        for (int i = 0; i < exponent; ++i)
            result *= magnitude;

        return value < 0.0f ? -result : result;
    }

    using ShapeFunction = float (*) (float) noexcept;

    constexpr std::array<ShapeFunction, numShapes> shapeFunctions { sine, cosine, triangle, square, saw, ramp, spike, round };

    juce::dsp::LookupTableTransform<float> makeTable (ShapeFunction shape)
    {
        return { [shape] (float x) { return shape (x); }, 0.0f, 1.0f, static_cast<size_t> (functions::tableSize) };
    }
} // namespace

float sine (float x) noexcept
{
    return static_cast<float> (std::sin (twoPi * static_cast<double> (x)));
}

float cosine (float x) noexcept
{
    return static_cast<float> (std::cos (twoPi * static_cast<double> (x)));
}

float triangle (float x) noexcept
{
    if (x <= 0.25f)
        return 4.0f * x;

    if (x <= 0.5f)
        return 1.0f - 4.0f * (x - 0.25f);

    if (x <= 0.75f)
        return -4.0f * (x - 0.5f);

    // Continues from the -1 that the previous segment reaches at x = 0.75, so x = 0.875 gives
    // -0.5.
    return 4.0f * (x - 0.75f) - 1.0f;
}

float square (float x) noexcept
{
    return x <= 0.5f ? 1.0f : -1.0f;
}

float saw (float x) noexcept
{
    return 1.0f - 2.0f * x;
}

float ramp (float x) noexcept
{
    return 2.0f * x - 1.0f;
}

float spike (float x) noexcept
{
    return signedPower (triangle (x), 4);
}

float round (float x) noexcept
{
    return signedPower (sine (x), 2);
}

float evaluate (int shapeIndex, float x) noexcept
{
    if (shapeIndex < 0 || shapeIndex >= numShapes)
        return 0.0f;

    return shapeFunctions[static_cast<size_t> (shapeIndex)](x);
}

// Built during static initialisation, before any instance can read them.
const std::array<juce::dsp::LookupTableTransform<float>, numShapes> tables {
    makeTable (sine), makeTable (cosine), makeTable (triangle), makeTable (square),
    makeTable (saw), makeTable (ramp), makeTable (spike), makeTable (round)
};

float lookup (int shapeIndex, float x) noexcept
{
    if (shapeIndex < 0 || shapeIndex >= numShapes)
        return 0.0f;

    // The negated test also sends NaN to 0.
    const auto phase = ! (x > 0.0f) ? 0.0f : (x > 1.0f ? 1.0f : x);
    // Interpolation turns the square's jump into a slope one table step wide: point 2047 holds 1
    // and point 2048 holds -1, so x = 0.5 reads about 0 here, while evaluate returns 1.
    return tables[static_cast<size_t> (shapeIndex)].processSampleUnchecked (phase);
}
} // namespace velqo::dsp::utilities::wavetables
