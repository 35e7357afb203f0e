/*
 * Checks block and spectrum helpers against small hand-worked examples, plus a few sweeps over
 * many inputs. A typical test builds its input with makeBuffer, passes AudioBlock views of it to
 * the function, copies a channel out with channelOf and compares it through expectNear. The tests
 * use no fixture and share no mutable state, so their order does not matter. Where a call runs
 * inside withoutAllocations, buffers are made before it and results are read after it, because
 * both steps allocate.
 */
#include "dsp/spectral/BlockOperations.h"
#include "dsp/spectral/SpectralFunctions.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;
constexpr auto pi = juce::MathConstants<float>::pi;

// The first list sets the length of every channel, so at least one list is needed and all must be
// equally long: a longer one would write past the end, a shorter one would leave samples unset.
juce::AudioBuffer<float> makeBuffer (std::initializer_list<std::vector<float>> channels)
{
    juce::AudioBuffer<float> buffer (static_cast<int> (channels.size()), static_cast<int> (channels.begin()->size()));
    int channel = 0;
    for (const auto& values : channels)
    {
        for (size_t i = 0; i < values.size(); ++i)
            buffer.setSample (channel, static_cast<int> (i), values[i]);
        ++channel;
    }

    return buffer;
}

// Copies the samples through the pointer-range constructor of the vector, so the result stays
// valid when the buffer is changed or replaced later.
std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* const samples = buffer.getReadPointer (channel);
    return { samples, samples + buffer.getNumSamples() };
}

// A size mismatch leaves only this helper, before any index can run out of range; the calling test
// carries on. A tolerance of 0 demands exact equality.
void expectNear (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << "at " << i;
}

//==============================================================================
TEST (HannWindow, PeriodicAndSymmetricForms)
{
    juce::AudioBuffer<float> window (2, 4);

    // The periodic form divides by the length: 0.5 - 0.5 cos (2 pi n / 4) gives 0.5 at n = 1 and
    // peaks at n = 2.
    fd::fillHannWindow (juce::dsp::AudioBlock<float> (window), true);
    expectNear (channelOf (window, 0), { 0.0f, 0.5f, 1.0f, 0.5f }, 1.0e-6f);
    expectNear (channelOf (window, 1), { 0.0f, 0.5f, 1.0f, 0.5f }, 1.0e-6f);

    // The symmetric form divides by the length minus one, so both ends are 0 and n = 1 gives 0.5 -
    // 0.5 cos (2 pi / 3) = 0.75.
    fd::fillHannWindow (juce::dsp::AudioBlock<float> (window), false);
    expectNear (channelOf (window, 0), { 0.0f, 0.75f, 0.75f, 0.0f }, 1.0e-6f);
    expectNear (channelOf (window, 1), { 0.0f, 0.75f, 0.75f, 0.0f }, 1.0e-6f);

    // Squared periodic windows one quarter apart sum to 3/2 at every sample: the overlap-add gain relies on it.
    juce::AudioBuffer<float> long_ (1, 1024);
    fd::fillHannWindow (juce::dsp::AudioBlock<float> (long_), true);
    // At n = 0 the four windows are 0, 0.5, 1 and 0.5, whose squares add up to 0 + 0.25 + 1 + 0.25
    // = 1.5.
    for (int n = 0; n < 256; ++n)
    {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
            sum += juce::square (long_.getSample (0, n + 256 * k));
        ASSERT_NEAR (sum, 1.5f, 1.0e-5f);
    }
}

TEST (FastArctangent, KnownAnglesAndErrorBound)
{
    // Arguments come in the order y, x, as for std::atan2.
    EXPECT_NEAR (fd::fastArctangent (1.0f, 0.0f), pi / 2.0f, 0.0102f);
    EXPECT_NEAR (fd::fastArctangent (0.0f, -1.0f), pi, 0.0102f);
    // This differs from std::atan2, which returns 0 for two zeros.
    EXPECT_NEAR (fd::fastArctangent (0.0f, 0.0f), pi / 2.0f, 0.0102f); // the guard makes r = -1
    EXPECT_NEAR (fd::fastArctangent (-1.0f, 0.0f), -pi / 2.0f, 0.0102f);

    float worst = 0.0f;
    // Sweeps the circle in steps of a tenth of a degree. The radius of 3 must cancel out, as the
    // reference below uses radius 1.
    for (int i = 0; i < 3600; ++i)
    {
        const auto angle = -pi + 2.0f * pi * static_cast<float> (i) / 3600.0f;
        const auto result = fd::fastArctangent (3.0f * std::sin (angle), 3.0f * std::cos (angle));
        ASSERT_GE (result, -pi - 1.0e-5f); // the polynomial may overshoot pi by rounding
        ASSERT_LE (result, pi + 1.0e-5f);

        auto error = std::abs (result - std::atan2 (std::sin (angle), std::cos (angle)));
        // For example, 3.14 against -3.14 differs by 6.28 as numbers but by only about 0.003
        // around the circle.
        error = std::min (error, 2.0f * pi - error); // -pi and pi are the same angle
        worst = std::max (worst, error);
    }

    EXPECT_LE (worst, 0.0102f);
}

TEST (WrapPhases, MapsIntoMinusPiToPi)
{
    // Several inputs need more than one turn: -9.5 + 2 pi is still below -pi, so two turns are
    // added, and 100 takes 16.
    auto phases = makeBuffer ({ { 4.0f, -4.0f, 3.0f, 0.0f, 7.0f, -9.5f, 100.0f } });
    juce::AudioBuffer<float> wrapped (1, 7);

    fd::wrapPhases (juce::dsp::AudioBlock<float> (wrapped), juce::dsp::AudioBlock<const float> (phases));
    expectNear (channelOf (wrapped, 0),
                { 4.0f - 2.0f * pi, 2.0f * pi - 4.0f, 3.0f, 0.0f, 7.0f - 2.0f * pi, -9.5f + 4.0f * pi, 100.0f - 32.0f * pi },
                1.0e-4f);

    for (int i = -2000; i <= 2000; ++i)
    {
        const auto x = static_cast<float> (i) * 0.01f;
        const auto w = fd::wrapPhase (x);
        ASSERT_LE (std::abs (w), pi + 1.0e-5f) << x;
        // Wrapping may only remove whole turns. std::remainder measures the signed distance to the
        // nearest multiple, so rounding just below one gives a tiny value instead of nearly 2 pi.
        ASSERT_NEAR (std::remainder (x - w, 2.0f * pi), 0.0f, 1.0e-4f) << x;
    }
}

TEST (SpectrumMagnitudes, PackedLayoutDcSignAndNyquistUnused)
{
    // DC -2, Nyquist 99, bin 1 = (3, 4), bin 2 = (0, -1), bin 3 = (-1, 0).
    auto spectrum = makeBuffer ({ { -2.0f, 99.0f, 3.0f, 4.0f, 0.0f, -1.0f, -1.0f, 0.0f } });
    juce::AudioBuffer<float> magnitudes (1, 4), phases (1, 4);

    velqo::test::withoutAllocations ([&] {
        fd::computeMagnitudesAndPhases (juce::dsp::AudioBlock<const float> (spectrum),
                                        juce::dsp::AudioBlock<float> (magnitudes),
                                        juce::dsp::AudioBlock<float> (phases));
    });

    // Bin 0 keeps its sign in the magnitude, hence -2 with phase 0 rather than 2 with phase pi.
    // Bin 1 is sqrt (9 + 16) = 5.
    expectNear (channelOf (magnitudes, 0), { -2.0f, 5.0f, 1.0f, 1.0f }, 1.0e-6f);
    expectNear (channelOf (phases, 0), { 0.0f, std::atan2 (4.0f, 3.0f), -pi / 2.0f, pi }, 0.0102f);

    // Magnitudes past the spectrum's bins read as 0 rather than past its end.
    juce::AudioBuffer<float> more (1, 6);
    more.applyGain (0.0f);
    // The non-zero fill proves that the trailing zeros are written by the function and were not
    // there before.
    juce::FloatVectorOperations::fill (more.getWritePointer (0), 7.0f, 6);
    fd::computeMagnitudes (juce::dsp::AudioBlock<const float> (spectrum), juce::dsp::AudioBlock<float> (more));
    expectNear (channelOf (more, 0), { -2.0f, 5.0f, 1.0f, 1.0f, 0.0f, 0.0f }, 1.0e-6f);
}

//==============================================================================
TEST (BlockOperations, ElementwiseOperations)
{
    auto values = makeBuffer ({ { -1.0f, 0.0f, 0.5f, 2.0f } });
    auto block = juce::dsp::AudioBlock<float> (values);

    // The comparison is signed and strict: -1 is cleared despite its size, and so is 0.5, which
    // equals the threshold.
    velqo::test::withoutAllocations ([&] { fd::applyThreshold (block, 0.5f); });
    expectNear (channelOf (values, 0), { 0.0f, 0.0f, 0.0f, 2.0f }, 0.0f);

    values = makeBuffer ({ { -1.0f, 0.0f, 0.5f, 2.0f } });
    // The block is only a view, so it is rebuilt once values has been given a new buffer.
    block = juce::dsp::AudioBlock<float> (values);
    // Positive samples take the first gain and negative ones the second: 0.5 * 2 = 1, -1 * 0.5 =
    // -0.5.
    fd::applyAsymmetricGain (block, 2.0f, 0.5f);
    expectNear (channelOf (values, 0), { -0.5f, 0.0f, 1.0f, 4.0f }, 0.0f);

    auto source = makeBuffer ({ { 0.0f, 2.0f, -4.0f } });
    juce::AudioBuffer<float> reciprocal (1, 3);
    // Zero maps to zero instead of infinity.
    fd::reciprocalBlock (juce::dsp::AudioBlock<float> (reciprocal), juce::dsp::AudioBlock<const float> (source));
    expectNear (channelOf (reciprocal, 0), { 0.0f, 0.5f, -0.25f }, 0.0f);

    values = makeBuffer ({ { 0.0f, 1.0f, -1.0f } });
    // The first argument is the base and each sample the exponent, so -1 becomes 0.5.
    fd::powBlock (2.0f, juce::dsp::AudioBlock<float> (values));
    expectNear (channelOf (values, 0), { 1.0f, 2.0f, 0.5f }, 1.0e-6f);

    values = makeBuffer ({ { 0.0f, 0.25f, 1.0f } });
    fd::toBipolar (juce::dsp::AudioBlock<float> (values));
    expectNear (channelOf (values, 0), { -1.0f, -0.5f, 1.0f }, 0.0f);

    values = makeBuffer ({ { 0.0f, 0.5f, 1.0f } });
    fd::scaleToRange (juce::dsp::AudioBlock<float> (values), 10.0f, 20.0f);
    expectNear (channelOf (values, 0), { 10.0f, 15.0f, 20.0f }, 0.0f);

    values = makeBuffer ({ { -3.0f, 0.5f, 3.0f }, { 9.0f, -9.0f, 0.0f } });
    fd::clipBlock (juce::dsp::AudioBlock<float> (values), -1.0f, 1.0f);
    // Looking at the second channel shows that clipping does not stop at the first.
    expectNear (channelOf (values, 1), { 1.0f, -1.0f, 0.0f }, 0.0f);
}

TEST (BlockOperations, RampsSumsAndRandomValues)
{
    juce::AudioBuffer<float> ramp (2, 5);
    fd::fillLinearRamp (juce::dsp::AudioBlock<float> (ramp));
    expectNear (channelOf (ramp, 1), { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }, 1.0e-7f);
    // Both ramp channels are equal, so counting the two would give 5 instead of 2.5.
    EXPECT_FLOAT_EQ (fd::sumOfFirstChannel (juce::dsp::AudioBlock<const float> (ramp)), 2.5f);
    EXPECT_FLOAT_EQ (fd::meanOfFirstChannel (juce::dsp::AudioBlock<const float> (ramp)), 0.5f);

    // With one sample, a step of 1 / (length - 1) would divide by zero; the ramp must yield 0.
    juce::AudioBuffer<float> single (1, 1);
    fd::fillLinearRamp (juce::dsp::AudioBlock<float> (single));
    EXPECT_EQ (single.getSample (0, 0), 0.0f);

    // The fixed seed repeats the same draws on every run, which keeps the checks on the extremes
    // below stable.
    juce::Random random (42);
    juce::AudioBuffer<float> noise (2, 1000);
    velqo::test::withoutAllocations ([&] { fd::fillRandom (juce::dsp::AudioBlock<float> (noise), random, -pi, pi); });

    auto low = pi, high = -pi;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 1000; ++i)
        {
            low = std::min (low, noise.getSample (channel, i));
            high = std::max (high, noise.getSample (channel, i));
        }

    EXPECT_GE (low, -pi);
    // The range is half open: the lower limit may occur, the upper may not.
    EXPECT_LT (high, pi);
    EXPECT_LT (low, -3.0f);
    EXPECT_GT (high, 3.0f);
    EXPECT_NE (noise.getSample (0, 0), noise.getSample (1, 0)); // one draw per sample
}

TEST (BlockOperations, DownsampleTakesEveryFactorthSample)
{
    auto source = makeBuffer ({ { 0, 1, 2, 3, 4, 5, 6, 7 } });
    juce::AudioBuffer<float> half (1, 4), same (1, 8);

    // The step follows from the two lengths, 8 / 4 = 2 here; equal lengths below give a plain
    // copy.
    fd::downsampleBlock (juce::dsp::AudioBlock<const float> (source), juce::dsp::AudioBlock<float> (half));
    expectNear (channelOf (half, 0), { 0, 2, 4, 6 }, 0.0f);

    fd::downsampleBlock (juce::dsp::AudioBlock<const float> (source), juce::dsp::AudioBlock<float> (same));
    expectNear (channelOf (same, 0), { 0, 1, 2, 3, 4, 5, 6, 7 }, 0.0f);
}

TEST (BlockOperations, MapThroughTableInterpolatesAndStaysInside)
{
    auto table = makeBuffer ({ { 0.0f, 10.0f, 30.0f } });
    auto values = makeBuffer ({ { 0.0f, 0.25f, 0.75f, 1.0f, -5.0f, 7.0f }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f } });

    velqo::test::withoutAllocations ([&] {
        fd::mapThroughTable (juce::dsp::AudioBlock<float> (values), juce::dsp::AudioBlock<const float> (table));
    });

    // A value v reads the table at v * (3 - 1): 0.25 lands at 0.5, halfway between 0 and 10, and
    // 0.75 at 1.5, giving 20. Values outside 0 to 1 are held at the table's ends.
    expectNear (channelOf (values, 0), { 0.0f, 5.0f, 20.0f, 30.0f, 0.0f, 30.0f }, 1.0e-5f);
    expectNear (channelOf (values, 1), { 10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f }, 1.0e-5f); // channel 1 reads the last table channel
}

TEST (BlockOperations, WarpBinsReadsSourceAtThePositions)
{
    // Identity positions k / (L - 1) copy the source from the first bin on.
    auto source = makeBuffer ({ { 1, 2, 3, 4, 5 } });
    auto identity = makeBuffer ({ { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } });
    juce::AudioBuffer<float> warped (1, 5);

    fd::warpBins (juce::dsp::AudioBlock<const float> (source), juce::dsp::AudioBlock<const float> (identity), juce::dsp::AudioBlock<float> (warped), 1);
    // The last argument is the first bin, so position 0 yields 0 although the source holds 1
    // there.
    expectNear (channelOf (warped, 0), { 0, 2, 3, 4, 5 }, 1.0e-6f);

    // Half-bin positions interpolate; the last bin has no right neighbour; positions below the first bin or outside give 0.
    auto shifted = makeBuffer ({ { 0.0f, 0.125f, 0.375f, 1.0f, 2.0f } });
    fd::warpBins (juce::dsp::AudioBlock<const float> (source), juce::dsp::AudioBlock<const float> (shifted), juce::dsp::AudioBlock<float> (warped), 1);
    // Positions are scaled by 4: 0.125 lands at 0.5, below bin 1, and gives 0; 0.375 lands at 1.5,
    // between 2 and 3. Unlike the table lookup, a position of 2 is not clamped but gives 0.
    expectNear (channelOf (warped, 0), { 0.0f, 0.0f, 2.5f, 5.0f, 0.0f }, 1.0e-6f);
}
} // namespace
