/*
 * Feeds magnitude spectra to a spectral filter that turns the level difference between a side
 * chain and an input into one gain per bin, and compares the result with values worked out
 * independently. The fixture prepares the set-up, then the filter, then the buffers. A test sets
 * its parameters, fills both spectra and calls process, which overwrites the input in place, so
 * originals needed later are copied first. Parameter and table tests read the filter's getters
 * instead, and the last test drives the box smoother without the filter.
 */
#include "AdaptiveFilter.h"

#include "dsp/functions/OnePoleCoefficient.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using velqo::dsp::fd::SpectralProcessingManager;
using velqo::dsp::fd::fx::AdaptiveFilter;

/** A filter on a set-up by size, with two channels of magnitudes to feed it. */
class AdaptiveFilterTest : public ::testing::Test
{
protected:
    // The manager has to be prepared first, because the filter and the buffers take their sizes
    // from its set-up. The default FFT size of 2048 gives 1024 bins. It ends with an amount of 1
    // throughout, so a test that sets no amount gets the full effect.
    void prepare (double sampleRate = 48000.0, int fftSize = 2048)
    {
        manager.prepareBySize (sampleRate, 512, fftSize, 16);
        filter.prepare (2);
        bins = manager.getSetup().fftBins;
        // Rows have the set-up's maximum size, not the current bin count, so that process can also
        // pass on more bins than are in use.
        input.setSize (2, manager.getSetup().maxFftBins);
        sideChain.setSize (2, manager.getSetup().maxFftBins);
        table.setSize (2, 4096);
        setAmount (1.0f);
    }

    /** Detail 1, Smooth 0, no formant shift: every bin on its own. */
    void setPlain()
    {
        filter.setDetail (1.0f);
        // Each neutral setting switches one stage off: Detail 1 gives a smoothing width of 0,
        // Smooth 0 a coefficient of exactly 1, and a shift of 0 a compensation of 1.
        filter.setSmoothing (0.0f);
        filter.setFormantShift (0.0f);
    }

    // Gives the whole table one value, so the amount per bin does not depend on which table points
    // the filter reads. clearState sets the filter's amounts to 0, so a test that processes
    // afterwards has to call this again.
    void setAmount (float amount)
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (table.getWritePointer (channel), amount, table.getNumSamples());
        filter.setCurveAmounts (juce::dsp::AudioBlock<float> (table));
    }

    // Writes the full capacity, including bins beyond those in use. Values are requested channel
    // by channel in rising bin order, so a generator with a fixed seed gives the same spectrum on
    // every run.
    template <typename Function>
    void fill (juce::AudioBuffer<float>& buffer, Function&& valueAt)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int k = 0; k < buffer.getNumSamples(); ++k)
                buffer.setSample (channel, k, valueAt (channel, k));
    }

    /** `wholeCapacity` hands the filter the magnitude rows at their full
        capacity, as a spectral frame's planes are. */
    void process (bool wholeCapacity = false)
    {
        const auto length = static_cast<size_t> (wholeCapacity ? input.getNumSamples() : bins);
        // Only the filter's own work belongs inside this guarded call; the tests allocate their
        // copies and expected values outside it.
        velqo::test::withoutAllocations ([&] {
            filter.process (juce::dsp::AudioBlock<float> (input).getSubBlock (0, length),
                            juce::dsp::AudioBlock<float> (sideChain).getSubBlock (0, length));
        });
    }

    // Members are constructed in declaration order, and the filter's initialiser asks the manager
    // for its set-up, so the manager must stay above the filter.
    SpectralProcessingManager manager;
    AdaptiveFilter filter { manager.getSetup() };
    juce::AudioBuffer<float> input, sideChain, table;
    // Stays 0 until prepare has run; a loop over the bins before that would check nothing.
    int bins = 0;
};

// One row of the gain table, with magnitudes and gain as linear factors. The amount scales the
// difference in dB, not the gain: from 0.01 to 1.0 is 40 dB, half of that is 20 dB, and the
// expected gain is 10.
struct GainCase
{
    const char* what;
    float input;
    float sideChain;
    float amount;
    float expectedGain;
};

class AdaptiveFilterGains : public AdaptiveFilterTest, public ::testing::WithParamInterface<GainCase>
{
};

// GoogleTest prints a parameter through this operator, so a failing row is reported by its
// description. It has to share the namespace of GainCase to be found.
std::ostream& operator<< (std::ostream& stream, const GainCase& c) { return stream << c.what; }

/** The moving average of 2n + 1 bins, edges repeated, written out plainly. */
std::vector<double> boxAverage (const std::vector<double>& values, int n)
{
    const auto size = static_cast<int> (values.size());
    std::vector<double> out (values.size());

    for (int k = 0; k < size; ++k)
    {
        double sum = 0.0;
        // Indices outside the vector are clamped to its ends, so the divisor stays 2n + 1
        // everywhere. With four values and n = 1, bin 0 averages values 0, 0 and 1. Summing each
        // window afresh is slow, but leaves no running sum that could drift.
        for (int j = k - n; j <= k + n; ++j)
            sum += values[static_cast<size_t> (juce::jlimit (0, size - 1, j))];
        out[static_cast<size_t> (k)] = sum / (2 * n + 1);
    }

    return out;
}
} // namespace

TEST_P (AdaptiveFilterGains, TheLimitedDifferenceBecomesTheGain)
{
    const auto& c = GetParam();
    prepare();
    setPlain();
    setAmount (c.amount);
    // Both spectra are flat, so every bin from 1 up must receive the same gain and a single
    // expected value serves them all.
    fill (input, [&] (int, int) { return c.input; });
    fill (sideChain, [&] (int, int) { return c.sideChain; });

    process();

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_FLOAT_EQ (input.getSample (channel, 0), c.input) << "bin 0 always passes";
        // A step of 97 moves on by one place modulo four, so bins 1, 98, 195 and 292 cover all
        // four positions within a group of four. The tolerance grows with the input and with gains
        // above 1, but does not shrink for a muted bin, where a relative one would be zero.
        for (int k = 1; k < bins; k += 97)
            EXPECT_NEAR (input.getSample (channel, k), c.input * c.expectedGain, 1.0e-4f * c.input * std::max (1.0f, c.expectedGain))
                << "channel " << channel << " bin " << k;
    }
}

// The rows surround both limits. 0.316 over 0.0001 is 70 dB, held at 60 dB, which is a factor of
// 1000. Downwards the limit itself already mutes: 1 against 1000 is exactly -60 dB and gives 0,
// while -59 dB still gives 10^(-59/20), about 0.00112.
INSTANTIATE_TEST_SUITE_P (Table, AdaptiveFilterGains,
                          ::testing::Values (GainCase { "equal spectra pass unchanged", 0.25f, 0.25f, 1.0f, 1.0f },
                                             GainCase { "30 dB above lifts by 30 dB", 0.001f, 0.0316227766f, 1.0f, 31.6227766f },
                                             GainCase { "70 dB above is limited to +60 dB", 0.0001f, 0.316227766f, 1.0f, 1000.0f },
                                             GainCase { "70 dB below is muted", 1.0f, 0.000316227766f, 1.0f, 0.0f },
                                             GainCase { "exactly 60 dB below is muted", 1000.0f, 1.0f, 1.0f, 0.0f },
                                             GainCase { "59 dB below is kept", 1.0f, 0.00112201845f, 1.0f, 0.00112201845f },
                                             GainCase { "amount 0 leaves the input alone", 0.5f, 0.0005f, 0.0f, 1.0f },
                                             GainCase { "half the amount, half the difference in dB", 0.01f, 1.0f, 0.5f, 10.0f }));

// The level differences and gains are worked out four bins at a time by a
// vector logarithm and exponential, not by log10f and powf: within 1e-4 dB
// of the exact gain over every level, including the floor of -120 dB, the
// limits of +-60 dB and the mute, and at every position of a bin in a vector.
TEST_F (AdaptiveFilterTest, EveryBinsGainIsTheExactLimitedDifferenceWithinATenThousandthOfADecibel)
{
    prepare();
    setPlain();
    juce::Random random (11);
    const auto decibelsToMagnitude = [] (double decibels) { return static_cast<float> (std::pow (10.0, decibels / 20.0)); };
    // Levels run from -140 to +80 dB, so some fall below the floor of -120 dB and many differences
    // exceed the limits in either direction.
    fill (input, [&] (int, int) { return decibelsToMagnitude (-140.0 + 220.0 * random.nextDouble()); });
    fill (sideChain, [&] (int, int) { return decibelsToMagnitude (-140.0 + 220.0 * random.nextDouble()); });
    // A zero on each side covers the logarithm of zero: it has to count as -120 dB and must not
    // yield an infinity or a NaN.
    input.setSample (0, 7, 0.0f);
    sideChain.setSample (1, 9, 0.0f);
    // process overwrites the input, and the side chain is handed over as a writable block too, so
    // the expected values are computed from copies.
    const auto original = input;
    const auto target = sideChain;

    process();

    int checked = 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 1; k < bins; ++k)
        {
            const auto level = [] (float magnitude) {
                return magnitude > 0.0f ? std::max (20.0 * std::log10 (static_cast<double> (magnitude)), -120.0) : -120.0;
            };
            const auto limited = std::clamp (level (target.getSample (channel, k)) - level (original.getSample (channel, k)), -60.0, 60.0);
            const auto gain = static_cast<double> (filter.getGains().getSample (channel, k));
            // Exact equality ties the output to the published gain, so checking the gain below
            // also covers the magnitude that was written.
            ASSERT_EQ (input.getSample (channel, k), original.getSample (channel, k) * static_cast<float> (gain));

            // The mute's edge is a matter of the last digit either way.
            if (std::abs (limited + 60.0) < 1.0e-3)
                continue;

            if (limited < -60.0)
            {
                ASSERT_EQ (gain, 0.0) << "channel " << channel << " bin " << k;
                continue;
            }

            // Comparing in dB applies the same relative precision to a gain near 0.001 as to one
            // near 1000.
            ASSERT_NEAR (20.0 * std::log10 (gain), limited, 1.0e-4) << "channel " << channel << " bin " << k;
            ++checked;
        }

    // Guards against a run in which most bins were skipped: of the 2046 bins visited, more than
    // 1024 must have reached the comparison.
    EXPECT_GT (checked, bins);
}

TEST_F (AdaptiveFilterTest, EqualSpectraWithVaryingLevelsPassUnchanged)
{
    prepare();
    setPlain();
    juce::Random random (7);
    // The offset of 0.001 keeps every magnitude above zero and above the -120 dB floor, so each
    // bin has a real level to compare.
    fill (input, [&] (int, int) { return 0.001f + random.nextFloat(); });
    sideChain.makeCopyOf (input);
    const auto original = input;

    process();

    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < bins; ++k)
            ASSERT_NEAR (input.getSample (channel, k), original.getSample (channel, k), 1.0e-5f) << "bin " << k;
}

TEST_F (AdaptiveFilterTest, DetailSetsTheFrequencyWidth)
{
    prepare();
    ASSERT_EQ (bins, 1024);
    // 358.4 is 0.35 times the 1024 bins, which is why the bin count is asserted first.
    EXPECT_FLOAT_EQ (filter.getDetailBase(), 358.4f);

    filter.setDetail (0.0f);
    EXPECT_FLOAT_EQ (filter.getFrequencySmoother().getWidth(), 358.4f);
    filter.setDetail (0.5f);
    EXPECT_FLOAT_EQ (filter.getFrequencySmoother().getWidth(), 89.6f);
    filter.setDetail (1.0f);
    EXPECT_FLOAT_EQ (filter.getFrequencySmoother().getWidth(), 0.0f);
    filter.setDetail (0.75f);
    // From Detail 0.5 upwards the tested points fit a quarter of the base times 1 - sqrt(2d - 1):
    // 0.5 gives 89.6, 0.75 about 26.2 and 1 gives 0.
    EXPECT_NEAR (filter.getFrequencySmoother().getWidth(), 0.25f * 358.4f * (1.0f - std::sqrt (0.5f)), 1.0e-4f);
}

TEST_F (AdaptiveFilterTest, DetailZeroAt1024BinsMatchesTwoPlainBoxPassesBlended)
{
    prepare();
    filter.setDetail (0.0f);
    filter.setSmoothing (0.0f);
    filter.setFormantShift (0.0f);

    // Differences of -50..+50 dB, so that the smoothed ones stay inside the limits.
    juce::Random random (3);
    // An input of 1 is 0 dB, so the side chain's level is itself the difference, and the output
    // can be read directly as the gain.
    fill (input, [] (int, int) { return 1.0f; });
    fill (sideChain, [&] (int, int) { return std::pow (10.0f, (random.nextFloat() * 100.0f - 50.0f) / 20.0f); });

    std::vector<std::vector<double>> differences (2);
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int k = 0; k < bins; ++k)
            differences[static_cast<size_t> (channel)].push_back (20.0 * std::log10 (static_cast<double> (sideChain.getSample (channel, k))));
        // Bin 0 takes no part in the filtering, yet lies inside the averaging windows of the bins
        // near it. The reference gives it the difference of bin 1, as if the edge began there.
        differences[static_cast<size_t> (channel)][0] = differences[static_cast<size_t> (channel)][1];
    }

    process();

    const auto& smoother = filter.getFrequencySmoother();
    // Half of the width 358.4 is 179.2, which lies between the whole half-widths 179 and 180. The
    // fraction 0.2 is the share of the wider one.
    EXPECT_EQ (smoother.getLowerHalfWidth(), 179);
    EXPECT_EQ (smoother.getUpperHalfWidth(), 180);
    EXPECT_NEAR (smoother.getBlend(), 0.2f, 1.0e-4f);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& d = differences[static_cast<size_t> (channel)];
        const auto narrow = boxAverage (boxAverage (d, 179), 179);
        const auto wide = boxAverage (boxAverage (d, 180), 180);

        EXPECT_FLOAT_EQ (input.getSample (channel, 0), 1.0f);
        for (int k = 1; k < bins; ++k)
        {
            // The blend is made in dB, before the conversion to a gain; mixing the two linear
            // gains would give other values.
            const auto expectedDb = 0.8 * narrow[static_cast<size_t> (k)] + 0.2 * wide[static_cast<size_t> (k)];
            ASSERT_NEAR (20.0 * std::log10 (static_cast<double> (input.getSample (channel, k))), expectedDb, 1.0e-3)
                << "channel " << channel << " bin " << k;
        }
    }
}

TEST_F (AdaptiveFilterTest, AFormantShiftOfOneOctaveUpReadsEachBinAtHalfItsIndex)
{
    prepare();
    setPlain();
    filter.setFormantShift (1.0f);
    fill (input, [] (int, int) { return 1.0f; });
    // A straight ramp makes linear interpolation exact: bin 201 reads position 100.5, between 1.01
    // and 1.02, and must find 1.015. Bin k holds 0.01 times k + 1, hence the 101 expected for bin
    // 100.
    fill (sideChain, [] (int, int k) { return 0.01f * static_cast<float> (k + 1); });

    process();

    const auto compensation = filter.getFormantCompensation();
    // Positions are stored as fractions of the last bin index, 1023, not of the bin count.
    EXPECT_NEAR (filter.getFormantPosition().getSample (0, 200), 100.0f / 1023.0f, 1.0e-6f);
    EXPECT_NEAR (input.getSample (0, 200), 0.01f * 101.0f * compensation.getSample (0, 200), 1.0e-4f) << "bin 200 takes bin 100";
    EXPECT_NEAR (input.getSample (1, 201), 0.01f * 101.5f * compensation.getSample (1, 201), 1.0e-4f) << "between bins 100 and 101";
}

TEST_F (AdaptiveFilterTest, AFormantShiftOfOneOctaveDownReadsAtTwiceTheIndexAndOnlyTheFilledBins)
{
    prepare();
    setPlain();
    filter.setFormantShift (-1.0f);
    fill (input, [] (int, int) { return 1.0f; });

    // Beyond the 1024 bins in use the buffer holds loud leftovers of a larger set-up.
    fill (sideChain, [this] (int, int k) { return k < bins ? 0.01f * static_cast<float> (k + 1) : 100.0f; });

    // The full rows are passed so that a read limited by the block's length instead of the bins in
    // use would pick up the loud values and fail below.
    process (true);

    const auto compensation = filter.getFormantCompensation();
    EXPECT_NEAR (input.getSample (0, 200), 0.01f * 401.0f * compensation.getSample (0, 200), 1.0e-3f) << "bin 200 takes bin 400";
    // Bin 511 still reads bin 1022, but bin 512 would need bin 1024, one past the last. Silence
    // counts as -120 dB against an input of 0 dB, so the difference passes the lower limit and the
    // gain is exactly 0.
    for (int k = 512; k < bins; ++k)
        ASSERT_EQ (input.getSample (0, k), 0.0f) << "bin " << k << " reads past the last bin: silence";
}

TEST_F (AdaptiveFilterTest, FormantCompensationFollowsTheLoudnessContour)
{
    prepare();
    filter.setFormantShift (0.0f);
    const auto unshifted = filter.getFormantCompensation();
    for (int k = 0; k < bins; k += 50)
        ASSERT_FLOAT_EQ (unshifted.getSample (0, k), 1.0f);

    filter.setFormantShift (1.0f);
    const auto compensation = filter.getFormantCompensation();
    const auto loudness = filter.getLoudnessAtBin();
    const auto nyquist = manager.getSetup().nyquist;

    for (const auto k : { 10, 100, 300, 700 })
    {
        const auto x = static_cast<float> (k) / static_cast<float> (bins - 1);
        // The compensation in dB is the contour at twice the bin's position minus the contour at
        // the bin itself. The doubled position is capped at Nyquist: bin 700 lies at 0.684, which
        // doubles to 1.37 and is held at 1.
        const auto expected = AdaptiveFilter::loudnessOffset (std::min (1.0f, 2.0f * x), nyquist) - loudness.getSample (0, k);
        // The floor of -200 dB keeps the conversion from cutting off a small gain at its default
        // of -100 dB.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (compensation.getSample (0, k), -200.0f), expected, 0.05f) << "bin " << k;
    }
}

TEST_F (AdaptiveFilterTest, TheLoudnessOffsetIsZeroAt1kHzAndFromSixteenKilohertz)
{
    // The first argument is a fraction of the Nyquist frequency given second, so each frequency in
    // Hz is divided by 24000.
    EXPECT_NEAR (AdaptiveFilter::loudnessOffset (1000.0f / 24000.0f, 24000.0), 0.0f, 0.2f);
    EXPECT_FLOAT_EQ (AdaptiveFilter::loudnessOffset (16000.0f / 24000.0f, 24000.0), 0.0f);
    EXPECT_FLOAT_EQ (AdaptiveFilter::loudnessOffset (1.0f, 24000.0), 0.0f);
    EXPECT_FLOAT_EQ (AdaptiveFilter::loudnessOffset (0.0f, 24000.0), AdaptiveFilter::loudnessOffset (120.0f / 24000.0f, 24000.0))
        << "raised to 120 Hz";
    EXPECT_GT (AdaptiveFilter::loudnessOffset (100.0f / 24000.0f, 24000.0), 5.0f) << "low frequencies need more level";
}

TEST_F (AdaptiveFilterTest, ANewSampleRateRebuildsTheLoudnessTable)
{
    prepare (48000.0, 2048);
    // The same filter is prepared twice with nothing in between, so a table kept from the first
    // rate would show up here.
    prepare (96000.0, 4096);
    ASSERT_EQ (bins, 2048);

    // 16 kHz at 96 kHz lies at a third of the range; the old table put 8 kHz there.
    const auto k = 683;
    // Bin 683 of 2047 lies at about 16015 Hz, just above the 16 kHz from which the offset is zero.
    // Bin 682 would be at about 15992 Hz, still below it.
    EXPECT_NEAR (filter.getLoudnessAtBin().getSample (0, k), 0.0f, 1.0e-3f);
}

TEST_F (AdaptiveFilterTest, NoSmoothingHasACoefficientOfExactlyOne)
{
    EXPECT_EQ (velqo::dsp::utilities::functions::lookupOnePoleCoefficient (1.0f), 1.0f) << "the table's end";
    EXPECT_EQ (velqo::dsp::utilities::functions::lookupOnePoleCoefficient (0.0f), 0.0f);

    prepare();
    filter.setSmoothing (0.0f);
    // Exact equality matters: with anything below 1, a part of the previous state would remain in
    // every frame.
    EXPECT_EQ (filter.getTimeSmoother().getCoefficient(), 1.0f);

    // After clearState the smoother holds 1; with a coefficient of 1 it is forgotten at once.
    setPlain();
    fill (input, [] (int, int) { return 0.5f; });
    fill (sideChain, [] (int, int) { return 0.05f; });
    process();
    // The gain is 0.05 / 0.5 = 0.1, so the output equals the side chain. A remainder of the
    // initial state of 1 would raise it.
    EXPECT_NEAR (input.getSample (0, 100), 0.05f, 1.0e-5f);
}

TEST_F (AdaptiveFilterTest, SmoothingStartsFromZeroDecibelsAfterClearState)
{
    prepare();
    setPlain();
    // Has to follow setPlain, which sets the smoothing to 0.
    filter.setSmoothing (1.0f);
    const auto a = filter.getTimeSmoother().getCoefficient();
    const auto frameRate = manager.getSetup().frameRate;
    // Full smoothing corresponds to half a second counted in frames. The tolerance allows for the
    // filter reading its coefficient from a table where this line computes it.
    EXPECT_NEAR (a, velqo::dsp::utilities::functions::onePoleCoefficient (1.0f / (frameRate * 0.5f)), 1.0e-4f);
    ASSERT_GT (a, 0.0f);
    // A coefficient below 0.1 keeps the expected output, 1 - 0.9a, above 0.91, far from the
    // unsmoothed 0.1.
    ASSERT_LT (a, 0.1f);

    filter.clearState();
    setAmount (1.0f);
    fill (input, [] (int, int) { return 1.0f; });
    fill (sideChain, [] (int, int) { return 0.1f; });
    process();

    // One step of the one-pole from the initial state 1 towards 0.1. It acts on the linear
    // side-chain magnitude, and as the input is 1, the output equals the smoothed value.
    const auto expected = a * 0.1f + (1.0f - a) * 1.0f;
    EXPECT_NEAR (input.getSample (0, 300), expected, 1.0e-4f) << "the side chain falls from 1";
    EXPECT_NEAR (filter.getTimeSmoother().getState (1, 300), expected, 1.0e-5f);
}

TEST_F (AdaptiveFilterTest, ClearStateRestoresUnityGainsAndDropsTheCurve)
{
    prepare();
    setPlain();
    fill (input, [] (int, int) { return 1.0f; });
    fill (sideChain, [] (int, int) { return 0.1f; });
    process();
    // Shows that the gains have left 1; without this, the check after clearState could pass on a
    // filter that had done nothing.
    ASSERT_NEAR (filter.getGains().getSample (0, 5), 0.1f, 1.0e-5f);

    filter.clearState();
    EXPECT_EQ (filter.getGains().getSample (0, 5), 1.0f);
    // prepare had set this amount to 1. At 0 the filter passes its input unchanged until a curve
    // is handed over again.
    EXPECT_EQ (filter.getCurveAmounts().getSample (1, 5), 0.0f);
}

TEST_F (AdaptiveFilterTest, TheCurveTableIsReadEveryFourthPointAt1024Bins)
{
    prepare();
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4096; ++i)
            table.setSample (channel, i, static_cast<float> (i) + 10000.0f * static_cast<float> (channel));

    filter.setCurveAmounts (juce::dsp::AudioBlock<float> (table));
    const auto amounts = filter.getCurveAmounts();
    ASSERT_EQ (amounts.getNumSamples(), 1024u);
    EXPECT_EQ (amounts.getSample (0, 0), 0.0f);
    EXPECT_EQ (amounts.getSample (0, 10), 40.0f);
    // 4096 points over 1024 bins is a stride of 4, so the last bin reads point 4092 and the three
    // points after it go unused.
    EXPECT_EQ (amounts.getSample (1, 1023), 10000.0f + 4092.0f) << "channel 1 from the spread";
}

TEST (FrequencyBoxSmoother, APassIsTheCentredAverageWithRepeatedEdges)
{
    SpectralProcessingManager manager;
    // An FFT size of 256 gives the 128 bins that the buffer below is sized for.
    manager.prepareBySize (48000.0, 512, 256, 16);
    velqo::dsp::fd::fx::FrequencyBoxSmoother smoother (manager.getSetup(), 2 * 4096 + 1);
    smoother.prepare (1);

    // The windows span 3, 7, 81 and 401 bins. The last is wider than the whole spectrum, so every
    // bin's window runs past both ends and relies on the repeated edges.
    for (const auto n : { 1, 3, 40, 200 })
    {
        std::vector<double> values;
        juce::AudioBuffer<float> buffer (1, 128);
        for (int k = 0; k < 128; ++k)
        {
            // Gives whole numbers from 0 to 10 in a fixed, jumpy order, so neighbouring bins
            // differ and a window shifted by one bin is noticed. The values are saved first
            // because the pass works in place.
            buffer.setSample (0, k, static_cast<float> ((k * 37) % 11));
            values.push_back (buffer.getSample (0, k));
        }

        smoother.boxPass (juce::dsp::AudioBlock<float> (buffer), n);
        const auto expected = boxAverage (values, n);
        for (int k = 0; k < 128; ++k)
            ASSERT_NEAR (buffer.getSample (0, k), expected[static_cast<size_t> (k)], 1.0e-4) << "n " << n << " bin " << k;
    }
}
