/*
 * Checks the gain curve that CPXFilter builds from a low and a high shelf gain, and what happens
 * when the filter applies it to packed spectra. A SpectralProcessingManager supplies the set-up,
 * update() sizes the curve to the frame, setGains() shapes it and process() multiplies a spectrum
 * by it. Expected gains come from ReferenceShelves, which repeats the shelf arithmetic apart from
 * the filter. The later tests change the set-up under a live filter, vary channel counts and block
 * lengths, and send real signals through a forward and inverse FFT. The filter is given the set-up
 * just once, so the manager is declared first and has to outlive it.
 */
#include "dsp/effects/CPXFilter.h"
#include "dsp/fft/RealFFT.h"
#include "dsp/spectral/SpectralProcessingManager.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;
using fd::fx::CPXFilter;

/** The shelf curve computed independently: the same corner arithmetic in float, the gain exactly. */
struct ReferenceShelves
{
    // NaN is replaced before the clamp because its comparisons are false and it would pass
    // straight through jlimit. Infinite gains need no such step: they clamp to 24 or -24 dB.
    ReferenceShelves (const fd::SpectralProcessingSetup& setup, float lowDb, float highDb)
        : bins (setup.frameBins),
          nyquist (static_cast<float> (setup.nyquist)),
          low (std::isnan (lowDb) ? 0.0f : juce::jlimit (-24.0f, 24.0f, lowDb)),
          high (std::isnan (highDb) ? 0.0f : juce::jlimit (-24.0f, 24.0f, highDb))
    {
    }

    // The last bin lies at exactly 1.0, the Nyquist frequency, so the spacing is nyquist / (bins -
    // 1). With 256 bins at 48 kHz, bin 1 is at 24000 / 255 = 94.1 Hz, not 93.75. Needs at least
    // two bins.
    float position (int bin) const { return static_cast<float> (bin) / static_cast<float> (bins - 1); }
    double frequency (int bin) const { return static_cast<double> (position (bin)) * nyquist; }

    double gain (int bin) const
    {
        // Position and corners stay in float so that a bin close to a corner falls on the same
        // side as in the filter; only the gain itself is worked out in double.
        const auto x = position (bin);
        const auto a = 100.0f / nyquist, b = 400.0f / nyquist, c = 1000.0f / nyquist, d = 4000.0f / nyquist;

        // The flat middle returns first, so the last two branches below see only positions above 1
        // kHz. Both corners count as unity.
        if (x >= b && x <= c)
            return 1.0;

        double db;
        // Both fades are linear in dB over frequency. With low = -12, 250 Hz gives (1 - 150 / 300)
        // * -12 = -6 dB, a gain of 0.501; with high = 12, 2500 Hz gives 1500 / 3000 * 12 = 6 dB, a
        // gain of 1.995.
        if (x < a)
            db = low;
        else if (x < b)
            db = (1.0 - static_cast<double> (x - a) / static_cast<double> (b - a)) * low;
        else if (x <= d)
            db = static_cast<double> (x - c) / static_cast<double> (d - c) * high;
        else
            db = high;

        return std::pow (10.0, juce::jlimit (-24.0, 24.0, db) / 20.0);
    }

    int bins;
    float nyquist;
    float low, high;
};

// The tolerance is relative, so a deep cut is checked as strictly as a boost: about 0.00017 dB at
// any level. A fixed tolerance would be loose at 0.063 and tight at 15.8.
void expectGain (double actual, double expected, const std::string& where)
{
    EXPECT_NEAR (actual, expected, 2.0e-5 * expected) << where;
}

// One set-up with one pair of gains. A size above 0 selects preparation by size, and the
// resolution is then ignored.
struct ShelfCase
{
    double sampleRate;
    int resolution; // used when size is 0
    int size;
    float lowDb, highDb;
};

// GoogleTest finds this operator through the parameter's namespace and prints a failing case in
// words instead of raw bytes.
std::ostream& operator<< (std::ostream& stream, const ShelfCase& c)
{
    return stream << c.sampleRate << " Hz, " << (c.size > 0 ? "size " + std::to_string (c.size) : "resolution " + std::to_string (c.resolution))
                  << ", low " << c.lowDb << " dB, high " << c.highDb << " dB";
}

void prepareManager (fd::SpectralProcessingManager& manager, double sampleRate, int resolution, int size)
{
    if (size > 0)
        manager.prepareBySize (sampleRate, 512, size, 8);
    else
        manager.prepare (sampleRate, 512, resolution, false);
}

// Needs a gain above 0, which the curve keeps: its lowest value is -24 dB, about 0.063.
float toDb (float gain) { return 20.0f * std::log10 (gain); }

//==============================================================================
class ShelfCurve : public ::testing::TestWithParam<ShelfCase>
{
};

TEST_P (ShelfCurve, FollowsTheShelvesAtEveryBin)
{
    const auto& param = GetParam();
    fd::SpectralProcessingManager manager;
    prepareManager (manager, param.sampleRate, param.resolution, param.size);
    const auto& setup = manager.getSetup();

    CPXFilter filter (setup);
    // Only these two calls run under the allocation guard; the manager and the filter are built
    // before it. update() comes first because the curve has no elements until then.
    velqo::test::withoutAllocations ([&] {
        filter.update();
        filter.setGains (param.lowDb, param.highDb);
    });

    const auto curve = filter.getGainCurve();
    // An assertion, not an expectation: the loop below reads up to element 2 * frameBins - 1, so a
    // shorter curve must end the test here.
    ASSERT_EQ (static_cast<int> (curve.getNumSamples()), setup.frameSize);

    const ReferenceShelves reference (setup, param.lowDb, param.highDb);
    int lowBins = 0, unityBins = 0, highBins = 0;

    for (int k = 0; k < setup.frameBins; ++k)
    {
        const auto where = "bin " + std::to_string (k) + " at " + std::to_string (reference.frequency (k)) + " Hz";
        const auto f = reference.frequency (k);
        const auto re = curve.getSample (0, 2 * k);

        // Elements 2k and 2k + 1 scale the real and imaginary half of bin k and must be identical,
        // or the filter would turn the phase. Bin 0 is left out because its second element belongs
        // to Nyquist.
        if (k > 0) // both halves of a bin
        {
            ASSERT_EQ (curve.getSample (0, 2 * k + 1), re) << where;
        }

        expectGain (re, reference.gain (k), where);

        // The regions by frequency, away from the corners where float rounding decides.
        if (f < 99.9)
        {
            EXPECT_NEAR (toDb (re), reference.low, 1.0e-3f) << where;
            ++lowBins;
        }
        else if (f > 400.1 && f < 999.9)
        {
            // Exact equality, since the band between the shelves has to pass the signal unchanged,
            // not merely within a tolerance.
            EXPECT_EQ (re, 1.0f) << where;
            ++unityBins;
        }
        else if (f > 4000.1)
        {
            EXPECT_NEAR (toDb (re), reference.high, 1.0e-3f) << where;
            ++highBins;
        }
    }

    // Guards against a region check that never ran. At 48 kHz with 256 points the bins are 189 Hz
    // apart, so DC alone falls in the low shelf.
    EXPECT_GT (lowBins, 0);
    EXPECT_GT (unityBins, 0);
    EXPECT_GT (highBins, 0);

    // DC takes the low shelf, the Nyquist element the top of the high shelf.
    expectGain (curve.getSample (0, 0), reference.gain (0), "DC");
    expectGain (curve.getSample (0, 1), reference.gain (setup.frameBins - 1), "Nyquist");
}

// The cases cover each shelf alone, both together in either direction, and gains outside the
// limits: 30 and -40 dB are expected as 24 and -24. The last two rows are prepared by size.
INSTANTIATE_TEST_SUITE_P (GainsAndSizes, ShelfCurve,
                          ::testing::Values (ShelfCase { 48000.0, 1, 0, -12.0f, 0.0f },  // 512 points
                                             ShelfCase { 48000.0, 1, 0, 0.0f, 12.0f },
                                             ShelfCase { 48000.0, 0, 0, -24.0f, 24.0f }, // 256 points
                                             ShelfCase { 44100.0, 2, 0, 6.0f, -6.0f },   // 1024 points
                                             ShelfCase { 96000.0, 1, 0, -12.0f, 12.0f }, // 1024 points above 48 kHz
                                             ShelfCase { 96000.0, 2, 0, 3.5f, -17.25f }, // 2048 points
                                             ShelfCase { 44100.0, 0, 8192, 30.0f, -40.0f }, // clamped to +-24 dB
                                             ShelfCase { 48000.0, 0, 4096, -0.5f, 0.25f }));

TEST (ShelfCurve, NeutralGainsGiveExactlyOne)
{
    fd::SpectralProcessingManager manager;
    manager.prepare (48000.0, 512, 2, false);
    CPXFilter filter (manager.getSetup());
    filter.update();
    // Shapes the curve first, so that the neutral call after it has to overwrite every element; a
    // curve that merely started out at one would not show this.
    filter.setGains (-6.0f, 6.0f);
    filter.setGains (0.0f, 0.0f);

    const auto curve = filter.getGainCurve();
    ASSERT_EQ (curve.getNumSamples(), 1024u);
    for (size_t i = 0; i < curve.getNumSamples(); ++i)
        ASSERT_EQ (curve.getSample (0, static_cast<int> (i)), 1.0f) << "element " << i;
}

TEST (ShelfCurve, NumbersOfTheLowShelfAt48kHz)
{
    // 512-point frames at 48 kHz: bins 0 and 1 lie below 100 Hz, the fade ends by 400 Hz.
    fd::SpectralProcessingManager manager;
    manager.prepare (48000.0, 512, 1, false);
    CPXFilter filter (manager.getSetup());
    filter.update();
    filter.setGains (-12.0f, 0.0f);

    const auto curve = filter.getGainCurve();
    // Reads the real half of a bin; for bin 0 that is the DC element.
    const auto dbAt = [&] (int bin) { return toDb (curve.getSample (0, 2 * bin)); };

    EXPECT_NEAR (dbAt (0), -12.0f, 1.0e-3f);
    EXPECT_NEAR (dbAt (1), -12.0f, 1.0e-3f);

    // Bin 3: x = 3 / 255, a linear fade in dB between x = 100 / 24000 and 400 / 24000.
    const auto x = 3.0f / 255.0f;
    // In numbers: x = 0.01176 is 282 Hz, 0.608 of the way through the fade, which leaves 0.392 *
    // -12 = -4.71 dB.
    const auto expected = -12.0f * (1.0f - (x - 100.0f / 24000.0f) / (300.0f / 24000.0f));
    EXPECT_NEAR (dbAt (3), expected, 1.0e-3f);
    EXPECT_GT (dbAt (3), -12.0f);
    EXPECT_LT (dbAt (3), 0.0f);

    // Starts at 5 because bin 4, at 376 Hz, is still in the fade at about -0.94 dB. The high gain
    // is 0 dB, so unity holds up to the last bin.
    for (int bin = 5; bin < 256; ++bin) // 470 Hz upwards
        ASSERT_EQ (curve.getSample (0, 2 * bin), 1.0f) << "bin " << bin;
}

TEST (ShelfCurve, UnusableGainsStayWithinTheShelfLimits)
{
    fd::SpectralProcessingManager manager;
    manager.prepare (48000.0, 512, 1, false);
    CPXFilter filter (manager.getSetup());
    filter.update();

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    velqo::test::withoutAllocations ([&] { filter.setGains (nan, inf); });
    auto curve = filter.getGainCurve();
    EXPECT_EQ (curve.getSample (0, 0), 1.0f); // NaN counts as 0 dB
    // Element 400 is the real half of bin 200, about 18.8 kHz, well inside the high shelf.
    EXPECT_NEAR (toDb (curve.getSample (0, 400)), 24.0f, 1.0e-3f);

    // The NaN and the infinity change sides, so each shelf meets both kinds of input.
    velqo::test::withoutAllocations ([&] { filter.setGains (-inf, nan); });
    curve = filter.getGainCurve();
    EXPECT_NEAR (toDb (curve.getSample (0, 0)), -24.0f, 1.0e-3f);
    EXPECT_EQ (curve.getSample (0, 400), 1.0f);

    // Covers the fades too, where an unclamped infinity or a NaN would spread through the
    // interpolation.
    for (size_t i = 0; i < curve.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (curve.getSample (0, static_cast<int> (i))));
}

//==============================================================================
TEST (SpectralFilterSetUp, UpdateFollowsAChangeOfSetUp)
{
    fd::SpectralProcessingManager manager;
    manager.prepare (48000.0, 512, 1, false);
    // The filter follows the manager's current set-up: the later update() calls take no argument,
    // yet the curve is expected in the new size.
    CPXFilter filter (manager.getSetup());
    filter.update();
    filter.setGains (-12.0f, 12.0f);
    ASSERT_EQ (filter.getGainCurve().getNumSamples(), 512u);

    // The listener's path: a new set-up on the audio thread, then update.
    for (const auto& [sampleRate, resolution, frameSize] : { std::tuple { 48000.0, 2, 1024 }, std::tuple { 96000.0, 2, 2048 }, std::tuple { 44100.0, 0, 256 } })
    {
        manager.setupByResolution (sampleRate, resolution, false);
        // setGains() is not called again, so update() has to rebuild the curve from the gains it
        // kept, for the new frame size and sample rate.
        velqo::test::withoutAllocations ([&] { filter.update(); });

        const auto curve = filter.getGainCurve();
        ASSERT_EQ (static_cast<int> (curve.getNumSamples()), frameSize);

        const ReferenceShelves reference (manager.getSetup(), -12.0f, 12.0f);
        for (int k = 0; k < frameSize / 2; ++k)
            expectGain (curve.getSample (0, 2 * k), reference.gain (k), std::to_string (frameSize) + " points, bin " + std::to_string (k));
    }

    // The largest frame the set-up allows fits the curve.
    manager.setupBySize (48000.0, 8192, 16);
    filter.update();
    EXPECT_EQ (filter.getGainCurve().getNumSamples(), 8192u);
}

// The manager is never prepared and update() is never called. The gains are still stored, but the
// curve stays empty and process() leaves the spectrum as it was.
TEST (SpectralFilterSetUp, DoesNothingBeforeUpdate)
{
    fd::SpectralProcessingManager manager;
    CPXFilter filter (manager.getSetup());
    filter.setNumChannels (2);
    filter.setGains (-12.0f, 12.0f);
    EXPECT_EQ (filter.getGainCurve().getNumSamples(), 0u);
    EXPECT_EQ (filter.getLowGainDb(), -12.0f);
    EXPECT_EQ (filter.getHighGainDb(), 12.0f);

    juce::AudioBuffer<float> spectrum (2, 512);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (spectrum.getWritePointer (channel), 0.5f, 512);

    velqo::test::withoutAllocations ([&] { filter.process (spectrum); });
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (spectrum.getSample (channel, i), 0.5f);
}

TEST (SpectralFilterSetUp, FiltersTheGivenChannelsOverTheShorterLength)
{
    fd::SpectralProcessingManager manager;
    manager.prepare (48000.0, 512, 1, false);
    CPXFilter filter (manager.getSetup());
    filter.update();
    filter.setGains (-12.0f, 12.0f);
    const auto curve = filter.getGainCurve();

    struct Case
    {
        int filteredChannels, blockChannels, blockLength;
    };

    // In turn: no channel filtered; the third channel left alone; a block shorter than the curve;
    // a block of 700 whose elements from 512 on stay untouched; and more filter channels than the
    // block has.
    for (const auto& c : { Case { 0, 2, 512 }, Case { 2, 3, 512 }, Case { 2, 2, 100 }, Case { 1, 2, 700 }, Case { 4, 2, 512 } })
    {
        juce::AudioBuffer<float> spectrum (c.blockChannels, c.blockLength);
        for (int channel = 0; channel < c.blockChannels; ++channel)
            juce::FloatVectorOperations::fill (spectrum.getWritePointer (channel), 2.0f, c.blockLength);

        filter.setNumChannels (c.filteredChannels);
        velqo::test::withoutAllocations ([&] { filter.process (spectrum); });

        for (int channel = 0; channel < c.blockChannels; ++channel)
            for (int i = 0; i < c.blockLength; ++i)
            {
                const auto filtered = channel < c.filteredChannels && i < 512;
                const auto expected = filtered ? 2.0f * curve.getSample (0, i) : 2.0f;
                // Exact comparison works because doubling a float of this size loses nothing, so
                // the product has a single possible value.
                ASSERT_EQ (spectrum.getSample (channel, i), expected)
                    << c.filteredChannels << " of " << c.blockChannels << " channels, " << c.blockLength << " elements: channel " << channel << ", element " << i;
            }
    }
}

//==============================================================================
/** A sum of cosines at bin centres (DC and Nyquist included) through forward
    transform, filter and inverse transform: every component comes out scaled
    by the gain of its bin, the phases untouched. */
TEST (SpectralFilterSignal, ScalesEachComponentByTheGainOfItsBin)
{
    constexpr int size = 512;
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    fd::SpectralProcessingManager manager;
    manager.prepare (48000.0, 512, 1, false);
    ASSERT_EQ (manager.getSetup().frameSize, size);

    struct Component
    {
        // A whole number of cycles per frame, so each component stays in its own FFT bin and is
        // scaled by one gain without leakage.
        int bin;
        double amplitude, phase;
    };

    // 94 Hz in the low shelf, 282 Hz in its fade, 753 Hz at unity, 1.5 and 2.8 kHz in the high fade, 9.4 kHz in the high shelf.
    const std::vector<Component> components { { 0, 0.3, 0.0 },  { 1, 0.5, 0.3 },  { 3, 0.25, 1.1 },   { 8, 0.4, -0.7 },
                                              { 16, 0.2, 2.0 }, { 30, 0.3, -2.5 }, { 100, 0.1, 0.4 }, { size / 2, 0.05, 0.0 } };

    // Builds input and expectation from the same components: a gain of 1 for every bin gives the
    // input, the reference gains give what the filter should leave.
    const auto signalOf = [&] (auto&& gainOfBin) {
        std::vector<float> signal (size);
        for (int n = 0; n < size; ++n)
        {
            double sum = 0.0;
            for (const auto& c : components)
                sum += gainOfBin (c.bin) * c.amplitude * std::cos (twoPi * c.bin * n / size + c.phase);
            signal[static_cast<size_t> (n)] = static_cast<float> (sum);
        }
        return signal;
    };

    struct Gains
    {
        float low, high;
    };

    for (const auto& [low, high] : { Gains { -12.0f, 9.0f }, Gains { 18.0f, -24.0f }, Gains { 0.0f, 0.0f } })
    {
        const ReferenceShelves reference (manager.getSetup(), low, high);
        // The Nyquist component has bin number 256, one past the last reference bin, and takes the
        // gain of bin 255.
        const auto topBin = size / 2 - 1;
        const auto expected = signalOf ([&] (int bin) { return reference.gain (std::min (bin, topBin)); });

        // The transform and the filter are built outside the allocation guard; only the per-frame
        // calls run inside it.
        fd::RealFFT fft (size);
        CPXFilter filter (manager.getSetup());
        filter.setNumChannels (1);
        filter.update();

        juce::AudioBuffer<float> spectrum (1, size);
        const auto input = signalOf ([] (int) { return 1.0; });

        velqo::test::withoutAllocations ([&] {
            filter.setGains (low, high);
            fft.forward (input.data(), spectrum.getWritePointer (0));
            filter.process (spectrum);
            fft.inverse (spectrum.getWritePointer (0));
        });

        // Forward and inverse transform together scale the signal by the frame size, hence the
        // division. The 0 dB pair checks this round trip without any filtering.
        for (int n = 0; n < size; ++n)
            ASSERT_NEAR (spectrum.getSample (0, n) / static_cast<float> (size), expected[static_cast<size_t> (n)], 1.0e-5f)
                << "low " << low << " dB, high " << high << " dB, sample " << n;
    }
}

TEST (SpectralFilterSignal, NyquistFollowsTheHighShelf)
{
    // A low-shelf boost must not raise the highest frequency, nor a high cut spare it.
    constexpr int size = 1024;
    fd::SpectralProcessingManager manager;
    manager.prepare (44100.0, 512, 2, false);
    ASSERT_EQ (manager.getSetup().frameSize, size);

    fd::RealFFT fft (size);
    CPXFilter filter (manager.getSetup());
    filter.setNumChannels (1);
    filter.update();

    juce::AudioBuffer<float> buffer (1, size);
    // Alternating 1 and -1 is a cosine at exactly Nyquist, so the whole signal sits in packed
    // element 1, next to DC.
    for (int n = 0; n < size; ++n)
        buffer.setSample (0, n, (n % 2) == 0 ? 1.0f : -1.0f);

    velqo::test::withoutAllocations ([&] {
        filter.setGains (24.0f, -24.0f);
        fft.forward (buffer.getWritePointer (0));
        filter.process (buffer);
        fft.inverse (buffer.getWritePointer (0));
    });

    // About 0.063. Had element 1 taken the gain of bin 0 beside it, the samples would come out
    // near 15.8 instead.
    const auto cut = std::pow (10.0f, -24.0f / 20.0f);
    for (int n = 0; n < size; ++n)
        ASSERT_NEAR (buffer.getSample (0, n) / static_cast<float> (size), (n % 2) == 0 ? cut : -cut, 1.0e-5f) << "sample " << n;
}
} // namespace
