/*
 * Runs the one-pole low-pass and high-pass sections in series, as an output channel would, and
 * checks stability, polarity, attenuation and coefficient range. A cut-off control between 0 and 1
 * is mapped to a frequency, then to a coefficient, and set as a section's target before samples
 * run through. The signal tests feed noise or sines through the low-pass first and the high-pass
 * second, and judge the result by peak or by energy. The long run also looks at the sections'
 * internal state, where growth could hide behind a harmless output.
 */
#include "vismeran/OnePoleFilter.h"

#include "support/AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using velqo::dsp::OnePoleFilter;

/** The output filters of one channel at their defaults, as the processor
    sets them: the low-pass at Nyquist, the high-pass at 20 Hz. */
struct DefaultFilters
{
    // The controls sit at opposite ends, 1 for the low-pass and 0 for the high-pass, so both
    // filters are as open as they can be.
    explicit DefaultFilters (double rate)
    {
        low.prepare (rate);
        high.prepare (rate);
        low.setTarget (OnePoleFilter::coefficientForCutoff (OnePoleFilter::cutoffForControl (1.0f, rate), rate));
        high.setTarget (OnePoleFilter::coefficientForCutoff (OnePoleFilter::cutoffForControl (0.0f, rate), rate));
    }

    float process (float x) noexcept { return high.processHighPass (low.processLowPass (x)); }

    float largestState() const noexcept
    {
        auto largest = 0.0f;
        for (int i = 0; i < OnePoleFilter::numSections; ++i)
            largest = std::max ({ largest, std::abs (low.getSection (i).z), std::abs (high.getSection (i).z) });
        return largest;
    }

    OnePoleFilter low, high;
};

class OutputFilterRates : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (OutputFilterRates, AnHourAtTheDefaultCutOffsStaysBounded)
{
    const auto rate = GetParam();

    // The textbook form in single precision: tan (pi / 2) comes out negative,
    // the coefficient just above 1, and the section grows without bound.
    const auto nyquist = static_cast<float> (rate * 0.5);
    const auto t = std::tan (juce::MathConstants<float>::pi * nyquist / static_cast<float> (rate));
    EXPECT_GT ((t - 1.0f) / (t + 1.0f), 1.0f) << "the fault this guards against";

    DefaultFilters filters (rate);
    // Strictly below 1, unlike the single-precision form above.
    EXPECT_LT (filters.low.getSection (0).target, 1.0f);

    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    juce::Random random (3);
    const auto noiseLength = static_cast<juce::int64> (10.0 * rate);
    const auto hour = static_cast<juce::int64> (3600.0 * rate);
    auto peak = 0.0f;
    auto finite = true;

    // At 48 kHz this is 172.8 million samples, of which the first and last 480000 are noise. The
    // silence shows whether the state drifts with no input, the closing noise whether the filters
    // still work after it.
    velqo::test::withoutAllocations ([&] {
        for (juce::int64 n = 0; n < hour; ++n)
        {
            // Noise at the start and at the end, silence in between.
            const auto noisy = n < noiseLength || n >= hour - noiseLength;
            const auto y = filters.process (noisy ? 2.0f * random.nextFloat() - 1.0f : 0.0f);
            peak = std::max (peak, std::abs (y));
            // A NaN would not show in the peak, because std::max keeps its first argument when the
            // comparison with NaN is false. The flag catches it, and stays false once cleared.
            finite = finite && std::isfinite (y);
        }
    });

    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 2.0f);
    EXPECT_LT (filters.largestState(), 100.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, OutputFilterRates, ::testing::Values (48000.0, 96000.0));

TEST (OutputFilters, TheDefaultsPassASineWithItsPolarity)
{
    constexpr double rate = 48000.0;
    DefaultFilters filters (rate);

    double product = 0.0, inputEnergy = 0.0, outputEnergy = 0.0;
    for (int n = 0; n < 96000; ++n)
    {
        const auto x = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * n / rate));
        const auto y = filters.process (x);

        // The first second is left out so that the filters' settling does not enter the sums.
        if (n >= 48000)
        {
            product += static_cast<double> (x) * y;
            inputEnergy += static_cast<double> (x) * x;
            outputEnergy += static_cast<double> (y) * y;
        }
    }

    // The product over the root of both energies is a correlation: 1 for the same shape in phase,
    // -1 for an inverted one, whatever the gain.
    EXPECT_GT (product / std::sqrt (inputEnergy * outputEnergy), 0.99) << "in phase, not inverted";
    EXPECT_NEAR (juce::Decibels::gainToDecibels (std::sqrt (outputEnergy / inputEnergy)), 0.0, 0.1);
}

TEST (OutputFilters, ALowerCutOffTakesTheHighsAway)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        // Each row moves one filter to the middle of its control and leaves the other open, so the
        // loss comes from the filter under test.
        float lowPass, highPass;
        double frequency;
        double minimumLossDb;
    };

    // 693 Hz low-pass against 5 kHz; 693 Hz high-pass against 100 Hz.
    const Case cases[] { { 0.5f, 0.0f, 5000.0, 20.0 }, { 1.0f, 0.5f, 100.0, 20.0 } };

    for (const auto& c : cases)
    {
        OnePoleFilter low, high;
        low.prepare (rate);
        high.prepare (rate);
        low.setTarget (OnePoleFilter::coefficientForCutoff (OnePoleFilter::cutoffForControl (c.lowPass, rate), rate));
        high.setTarget (OnePoleFilter::coefficientForCutoff (OnePoleFilter::cutoffForControl (c.highPass, rate), rate));

        double inputEnergy = 0.0, outputEnergy = 0.0;
        for (int n = 0; n < 96000; ++n)
        {
            const auto x = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * c.frequency * n / rate));
            const auto y = high.processHighPass (low.processLowPass (x));
            if (n >= 48000)
            {
                inputEnergy += static_cast<double> (x) * x;
                outputEnergy += static_cast<double> (y) * y;
            }
        }

        // A loss of 20 dB means that less than a hundredth of the input energy is left.
        EXPECT_LT (juce::Decibels::gainToDecibels (std::sqrt (outputEnergy / inputEnergy)), -c.minimumLossDb) << c.frequency << " Hz";
    }
}

TEST (OutputFilters, CoefficientsStayInsideTheUnitCircle)
{
    // Cut-offs of zero, at Nyquist and beyond it are included on purpose: the coefficient must
    // stay finite and within its limit for them too.
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto cutoff : { 0.0, 20.0, 1000.0, rate * 0.5, rate * 0.75, rate })
        {
            const auto a = OnePoleFilter::coefficientForCutoff (cutoff, rate);
            EXPECT_TRUE (std::isfinite (a));
            EXPECT_LE (std::abs (a), OnePoleFilter::maxCoefficient) << rate << " Hz, cut-off " << cutoff;
        }

    // A sample rate of zero must give exactly 0 and not a division by zero.
    EXPECT_EQ (OnePoleFilter::coefficientForCutoff (1000.0, 0.0), 0.0f);
}
