/*
 * Drives the spectral blur frame by frame and compares its output with values worked out by hand
 * or by a plain reference model. A table of blur times sets, for each bin, a dry mask and a clock
 * rate; when a bin's clock triggers, the bin latches the incoming residual and peaks, and between
 * triggers the output glides between the last two latched frames. Each frame is filled, processed
 * in place and then read back, so input has to be entered anew before every call. Resets and
 * transport events force a latch, which makes them visible under a blur time that otherwise holds
 * forever.
 */
#include "vismeran/SpectralBlur.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;
using fd::fx::BlurClock;
using fd::fx::SpectralBlur;

// 32768 Hz with the smallest resolution: frames of 256, hop 64 (2^-9 s),
// 128 bins of 32 peak slots each. A blur of four hops advances every phase by
// exactly 0.25 per frame.
constexpr double sampleRate = 32768.0;
constexpr float hopSeconds = 1.0f / 512.0f;
constexpr float fourHops = 4.0f * hopSeconds;
// The top of the blur range: a time at or above it stops the clock, so a bin keeps what it holds.
constexpr float maxBlur = 5.0f;
constexpr int numBins = 128;
constexpr int slotsPerBin = 32;
// With 128 bins this gives 32 table points a bin. That it equals the slots per bin is a
// coincidence of the sizes; the two are not related.
constexpr int samplerLength = 4096;

class SpectralBlurTest : public ::testing::Test
{
protected:
    // The manager goes first because the frame and the blur take their sizes from its setup. The
    // asserts stop a test early if the setup no longer matches the constants that all expected
    // values rest on.
    void SetUp() override
    {
        manager.prepare (sampleRate, 512, 0, false);
        ASSERT_EQ (manager.getSetup().frameBins, numBins);
        ASSERT_EQ (manager.getSetup().hopSize, 64);
        frame.prepare();
        blur.prepare();
        times.setSize (2, samplerLength);
    }

    /** The same blur time everywhere. */
    void setTimes (float seconds)
    {
        // Some tests shrink the table to one value per bin; this restores the full length and
        // reuses the memory already there.
        times.setSize (2, samplerLength, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (times.getWritePointer (channel), seconds, samplerLength);
        applyTimes();
    }

    // Blur times must be settable without allocating, so every change of the table in these tests
    // goes through the guard.
    void applyTimes()
    {
        velqo::test::withoutAllocations ([&] { blur.setBlurTimes (juce::dsp::AudioBlock<const float> (times), maxBlur); });
    }

    /** One analysed frame: the residual everywhere and at most one peak per channel. */
    void analyse (float residual, int slot = -1, float amplitude = 0.0f, float frequency = 0.0f)
    {
        // The last output still stands in this frame, so its peaks have to go before new ones are
        // entered; otherwise the blur would take its own output as input.
        frame.clearPeaks();
        for (int channel = 0; channel < 2; ++channel)
        {
            juce::FloatVectorOperations::fill (frame.getResidual().getChannelPointer (static_cast<size_t> (channel)),
                                               residual, numBins);
            if (slot >= 0 && amplitude > 0.0f)
                frame.enterPeak (channel, slot, amplitude, frequency);
        }
    }

    // Replaces the frame's residual and peaks with the blurred ones, under the allocation guard.
    void process()
    {
        velqo::test::withoutAllocations ([&] { blur.process (frame); });
    }

    // These read the frame as it stands: the blur's output after process(), but the plain input if
    // called between analyse() and process().
    float residualOut (int bin, int channel = 0) { return frame.getResidual().getSample (channel, bin); }
    float amplitudeOut (int slot, int channel = 0) { return frame.getPartialAmplitudes (channel)[slot]; }
    float frequencyOut (int slot, int channel = 0) { return frame.getPartialFrequencies (channel)[slot]; }

    int countPeaks (int channel)
    {
        auto count = 0;
        const auto* amplitudes = frame.getPartialAmplitudes (channel);
        for (int s = 0; s < frame.getNumPeakSlots(); ++s)
            count += amplitudes[s] > 0.0f ? 1 : 0;
        return count;
    }

    // The order of these members matters: the frame and the blur are initialised from the
    // manager's setup, and members are built in the order they are declared.
    fd::SpectralProcessingManager manager;
    fd::PhaseVocoder frame { manager.getSetup() };
    SpectralBlur blur { manager.getSetup() };
    juce::AudioBuffer<float> times;
};

//==============================================================================
TEST_F (SpectralBlurTest, BlurTimesGiveTheDryMaskAndTheClockRates)
{
    struct Case
    {
        float seconds;
        float mask;
        float rate; // < 0: the hop rate
    };

    // The rate is one over the blur time: two hops are 1/256 s and give 256. A time of one hop or
    // less is dry, as is NaN, and runs at the hop rate; the maximum and anything above it give
    // rate 0, a hold that is still wet.
    const Case cases[] {
        { 0.0f, 0.0f, -1.0f },
        { hopSeconds, 0.0f, -1.0f },
        { 2.0f * hopSeconds, 1.0f, 256.0f },
        { 1.0f, 1.0f, 1.0f },
        { 0.25f, 1.0f, 4.0f },
        { maxBlur, 1.0f, 0.0f },
        { 7.0f, 1.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f },
    };

    const auto hopRate = blur.getClock().getHopRate();
    // 32768 samples a second over a hop of 64.
    EXPECT_EQ (hopRate, 512.0f);

    for (const auto& c : cases)
    {
        setTimes (c.seconds);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (const auto bin : { 0, 77, numBins - 1 })
            {
                EXPECT_EQ (blur.getDryMask (channel)[bin], c.mask) << c.seconds;
                EXPECT_FLOAT_EQ (blur.getClock().getRates (channel)[bin], c.rate < 0.0f ? hopRate : c.rate) << c.seconds;
            }
        }
    }
}

TEST_F (SpectralBlurTest, EveryBinReadsItsShareOfTheTimeTable)
{
    // The sampler's 4096 points over 128 bins: bin k reads point 32 k.
    for (int i = 0; i < samplerLength; ++i)
    {
        // The steps at points 2048 and 1024 fall on bins 64 and 32, so the two channels must
        // switch at different bins; a table shared between channels would show.
        times.setSample (0, i, i >= 2048 ? 1.0f : 0.0f);
        times.setSample (1, i, i >= 1024 ? 1.0f : 0.0f);
    }
    applyTimes();

    for (int k = 0; k < numBins; ++k)
    {
        EXPECT_EQ (blur.getDryMask (0)[k], k >= 64 ? 1.0f : 0.0f) << k;
        EXPECT_EQ (blur.getDryMask (1)[k], k >= 32 ? 1.0f : 0.0f) << k;
    }

    // A table of exactly one value per bin is read one to one.
    times.setSize (2, numBins);
    for (int k = 0; k < numBins; ++k)
        for (int channel = 0; channel < 2; ++channel)
            times.setSample (channel, k, k == 5 ? 1.0f : 0.0f);
    applyTimes();

    for (int k = 0; k < numBins; ++k)
        EXPECT_EQ (blur.getDryMask (0)[k], k == 5 ? 1.0f : 0.0f) << k;
}

TEST_F (SpectralBlurTest, TheDefaultCurveIsSilent)
{
    setTimes (0.0f);

    for (int n = 0; n < 4; ++n)
    {
        // Residual and peak are entered in every pass, so that silence in the output is the dry
        // mask at work and not an empty input.
        analyse (3.0f, 5 * slotsPerBin + 1, 1.0f, 0.04f);
        process();

        for (int k = 0; k < numBins; ++k)
            ASSERT_EQ (residualOut (k), 0.0f) << k;

        EXPECT_EQ (countPeaks (0), 0);
        EXPECT_EQ (countPeaks (1), 0);

        // Dry bins latch in every frame.
        EXPECT_EQ (blur.getClock().getTriggers (0)[5], 1.0f);
    }
}

//==============================================================================
struct GlideCase
{
    const char* name;
    // True glides from the older held frame to the newer one, false the other way round.
    bool direction;
    bool freeze;
    std::vector<float> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// object's raw bytes.
void PrintTo (const GlideCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpectralBlurGlide : public SpectralBlurTest, public ::testing::WithParamInterface<GlideCase>
{
};

TEST_P (SpectralBlurGlide, ResidualGlidesBetweenTheHeldFrames)
{
    // Input 10, 20, 30 ...; the bins latch in frames 1, 4, 8 (phase 0.25, 0.5, 0.75, 0 ...).
    setTimes (fourHops);
    blur.setDirection (GetParam().direction);
    blur.setFreeze (GetParam().freeze);

    const auto& expected = GetParam().expected;
    // The first frame latches because the blur is fresh; from there the phase, stepping by 0.25,
    // wraps in frames 4 and 8. These hold for every direction and for Freeze, which alter the
    // reading and not the clock.
    const std::vector<float> latches { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f };

    for (size_t n = 0; n < expected.size(); ++n)
    {
        analyse (10.0f * static_cast<float> (n + 1));
        process();

        EXPECT_EQ (blur.getClock().getTriggers (0)[0], latches[n]) << "frame " << n + 1;
        for (const auto bin : { 0, 64, numBins - 1 })
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_FLOAT_EQ (residualOut (bin, channel), expected[n]) << "frame " << n + 1 << ", bin " << bin;
    }
}

// Both held frames start at zero. From older to newer, frame 1 gives 0.25 of 10; frame 4 latches
// 40 and at phase 0 gives the older 10; frame 5 gives 10 + 0.25 * 30 = 17.5. In the other
// direction frame 1 gives 0.75 of 10 and frame 4 jumps to 40. Freeze reads the newer frame alone,
// so its direction makes no difference.
INSTANTIATE_TEST_SUITE_P (
    DirectionAndFreeze, SpectralBlurGlide,
    ::testing::Values (GlideCase { "OlderToNewer", true, false, { 2.5f, 5.0f, 7.5f, 10.0f, 17.5f, 25.0f, 32.5f, 40.0f } },
                       GlideCase { "NewerToOlder", false, false, { 7.5f, 5.0f, 2.5f, 40.0f, 32.5f, 25.0f, 17.5f, 80.0f } },
                       GlideCase { "Frozen", true, true, { 10.0f, 10.0f, 10.0f, 40.0f, 40.0f, 40.0f, 40.0f, 80.0f } },
                       GlideCase { "FrozenEitherWay", false, true, { 10.0f, 10.0f, 10.0f, 40.0f, 40.0f, 40.0f, 40.0f, 80.0f } }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST_F (SpectralBlurTest, AResidualGlidingAsAnalysedKeepsItsPhasesAndOneChangingTakesNew)
{
    // The same analysed residual in every frame: once both held frames hold
    // it, the glide is the analysis, and each bin goes out as analysed.
    setTimes (fourHops);
    const auto first = manager.getSetup().frameBin20;
    const auto value = [] (int k) { return std::polar (0.5f + 0.01f * static_cast<float> (k), 0.37f * static_cast<float> (k)); };

    // The magnitude and the complex parts have to describe the same residual, so all three are
    // written from one value.
    const auto analyseResidual = [&] (float scale) {
        analyse (0.0f);
        for (int channel = 0; channel < 2; ++channel)
            for (int k = 0; k < numBins; ++k)
            {
                const auto z = scale * value (k);
                frame.getResidual().setSample (channel, k, std::abs (z));
                frame.getResidualReal().setSample (channel, k, z.real());
                frame.getResidualImag().setSample (channel, k, z.imag());
            }
    };

    // Latches fall in frames 1, 4 and 8, so from frame 4 on both held frames hold this residual;
    // nine frames end at phase 0.25, well inside a glide.
    for (int n = 0; n < 9; ++n)
    {
        analyseResidual (1.0f);
        process();
    }

    ASSERT_TRUE (frame.hasCoherentResidual());
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < numBins; ++k)
        {
            // Bins below the first one used are expected to go out as zero, whatever was analysed
            // there.
            const auto expected = k < first ? std::complex<float>() : value (k);
            EXPECT_NEAR (frame.getResidualReal().getSample (channel, k), expected.real(), 1.0e-5f) << "bin " << k;
            EXPECT_NEAR (frame.getResidualImag().getSample (channel, k), expected.imag(), 1.0e-5f) << "bin " << k;
        }

    // Louder from now: until the next latch the held frames stand still and
    // each bin goes on from its phase; once the glide moves away from both
    // held frames and the analysis, each bin keeps the glided magnitude on
    // another phase, with the gain of frames that add up by power (the
    // square root of the overlap, 2).
    for (int n = 0; n < 3; ++n)
    {
        analyseResidual (3.0f);
        process();
        const std::complex<float> out (frame.getResidualReal().getSample (0, 10), frame.getResidualImag().getSample (0, 10));
        EXPECT_NEAR (std::abs (out), std::abs (value (10)), 1.0e-5f) << "held, frame " << n;
    }

    // Frames 13 and 14 reach phase 0.5, where the glide is at twice the first level: neither of
    // the held levels, 1 and 3, nor the analysed 3.
    for (int n = 0; n < 2; ++n)
    {
        analyseResidual (3.0f);
        process();
    }

    auto samePhase = 0;
    for (int k = first; k < numBins; ++k)
    {
        const std::complex<float> out (frame.getResidualReal().getSample (0, k), frame.getResidualImag().getSample (0, k));
        EXPECT_NEAR (std::abs (out), 2.0f * residualOut (k), 1.0e-4f) << "bin " << k;
        // Dividing by the analysed value leaves the difference in phase. A few bins may land near
        // zero by chance, hence the small allowance in the check below.
        samePhase += std::abs (std::arg (out / value (k))) < 0.01f ? 1 : 0;
    }
    EXPECT_LT (samePhase, 5);

    // Where a later stage gives new phases, the residual goes as magnitudes.
    blur.setPhasesKept (false);
    analyseResidual (1.0f);
    process();
    EXPECT_FALSE (frame.hasCoherentResidual());
    EXPECT_FALSE (frame.isAsAnalysed());
}

TEST_F (SpectralBlurTest, ABinBeatingAsBeforeGoesOnAsAnalysedUnlessHeldOrFrozen)
{
    // A residual whose power beats between two values from frame to frame
    // (two partials in one bin), its phase turning: a glide between two held
    // frames would sample the beat; once two blur periods agree, each frame
    // goes on as analysed. A hold or Freeze keeps the level it holds.
    const auto first = manager.getSetup().frameBin20;
    const auto analysed = [] (int n, int k) {
        // Even frames have the full level and odd ones 0.6 of it, while the phase moves on by 1.1
        // radians a frame.
        return std::polar ((n % 2 == 0 ? 1.0f : 0.6f) * (0.5f + 0.01f * static_cast<float> (k)), 0.37f * static_cast<float> (k) + 1.1f * static_cast<float> (n));
    };

    std::vector<float> heldLevels (numBins);

    for (const auto mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (mode == 0 ? "glide" : (mode == 1 ? "hold" : "freeze"));
        // Each mode starts from a fresh latch, so that no held frame or history of the mode before
        // it takes part.
        blur.reset();
        setTimes (mode == 1 ? maxBlur : fourHops);
        blur.setFreeze (mode == 2);

        for (int n = 0; n < 24; ++n)
        {
            analyse (0.0f);
            for (int channel = 0; channel < 2; ++channel)
                for (int k = 0; k < numBins; ++k)
                {
                    const auto z = analysed (n, k);
                    frame.getResidual().setSample (channel, k, std::abs (z));
                    frame.getResidualReal().setSample (channel, k, z.real());
                    frame.getResidualImag().setSample (channel, k, z.imag());
                }
            process();

            // Twelve frames cover the latches at n = 0, 3, 7 and 11, which gives the blur the
            // periods it has to compare before the beat can count as steady.
            if (n < 12)
                continue;

            for (int k = first; k < numBins; k += 7)
            {
                const std::complex<float> out (frame.getResidualReal().getSample (1, k), frame.getResidualImag().getSample (1, k));
                // The glide is compared as a complex number, so magnitude and phase both have to
                // be the analysed ones. For a hold or Freeze the magnitude alone is compared,
                // against the one seen at n = 12. Under Freeze it can stay constant because the
                // latches at n = 11, 15, 19 and 23 all fall on odd frames, with the same level of
                // 0.6.
                if (mode == 0)
                    EXPECT_LT (std::abs (out - analysed (n, k)), 1.0e-5f) << "frame " << n << " bin " << k;
                else if (n == 12)
                    heldLevels[static_cast<size_t> (k)] = std::abs (out);
                else // the level of the frame it holds, in every frame
                    EXPECT_NEAR (std::abs (out), heldLevels[static_cast<size_t> (k)], 1.0e-4f) << "frame " << n << " bin " << k;
            }
        }
    }
}

TEST_F (SpectralBlurTest, PeaksStartWithoutAGlideAndFadeAtTheirLastFrequency)
{
    setTimes (fourHops);
    // Slot 5 within bin 3; the single peak enters at this same slot throughout, so no glide
    // between neighbouring slots takes part.
    const auto slot = 3 * slotsPerBin + 5;

    struct Step
    {
        float amplitudeIn, frequencyIn, amplitudeOut, frequencyOut;
    };

    // A peak in one held frame only comes and goes by power (the square
    // root of the phase); one in both glides linearly.
    const Step steps[] {
        { 1.0f, 0.1f, 0.5f, 0.1f },       // 1: latch, a new peak at its own frequency
        { 0.9f, 0.3f, 0.70711f, 0.1f },   // 2: the analysis between latches is not heard
        { 0.0f, 0.0f, 0.86603f, 0.1f },   // 3
        { 0.0f, 0.0f, 1.0f, 0.1f },       // 4: latch, the peak has gone
        { 0.0f, 0.0f, 0.86603f, 0.1f },   // 5: it fades at its last frequency
        { 0.0f, 0.0f, 0.70711f, 0.1f },   // 6
        { 0.0f, 0.0f, 0.5f, 0.1f },       // 7
        { 2.0f, 0.2f, 0.0f, 0.0f },       // 8: latch, a new peak, silent at phase 0
        { 0.0f, 0.0f, 1.0f, 0.2f },       // 9: no glide from the old frequency
        { 0.0f, 0.0f, 1.41421f, 0.2f },   // 10
        { 0.0f, 0.0f, 1.73205f, 0.2f },   // 11
        { 1.0f, 0.25f, 2.0f, 0.2f },      // 12: latch, the peak moves
        { 0.0f, 0.0f, 1.75f, 0.2125f },   // 13: amplitude and frequency glide together
    };

    auto n = 0;
    for (const auto& step : steps)
    {
        ++n;
        analyse (0.0f, slot, step.amplitudeIn, step.frequencyIn);
        process();

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (amplitudeOut (slot, channel), step.amplitudeOut, 1.0e-5f) << "frame " << n;
            // A silent slot has no frequency worth checking, and the count of peaks below shows
            // that it is silent.
            if (step.amplitudeOut > 0.0f)
            {
                EXPECT_FLOAT_EQ (frequencyOut (slot, channel), step.frequencyOut) << "frame " << n;
            }

            EXPECT_EQ (countPeaks (channel), step.amplitudeOut > 0.0f ? 1 : 0) << "frame " << n;
        }

        // The frame's own list of partials agrees with its rows.
        int count = 0;
        // The list is checked as well as the rows, since a slot that is written but not listed, or
        // the reverse, would leave the two in disagreement.
        const auto* slots = frame.getPartialSlots (0, count);
        auto listed = 0;
        for (int i = 0; i < count; ++i)
            listed += amplitudeOut (slots[i]) > 0.0f ? 1 : 0;
        EXPECT_EQ (listed, countPeaks (0)) << "frame " << n;
    }
}

/** The latch and the render one slot at a time over every slot, from the
    clock's phases and triggers of the frame: what the blur must give, value
    for value and in the same order of entry. */
struct EverySlotBlur
{
    // Everything held starts at zero, as after a reset. Each plane stores channel 0 and then
    // channel 1 in one vector.
    EverySlotBlur()
    {
        for (auto* plane : { &olderResidual, &newerResidual })
            plane->assign (2 * numBins, 0.0f);
        for (auto* plane : { &olderAmplitude, &newerAmplitude, &olderFrequency, &newerFrequency })
            plane->assign (2 * numBins * slotsPerBin, 0.0f);
    }

    struct Frame
    {
        std::vector<float> residual, amplitudes, frequencies;
        // The slots in the order in which their peaks were entered, which is not always ascending
        // by the slot they were found at.
        std::vector<int> order;
    };

    // Latches the triggered bins first and then renders all bins. The clock is read and not
    // advanced here, so this has to follow the blur's own process() for the same frame, once per
    // channel; an earlier call would use the triggers and phases of the frame before.
    Frame process (const Frame& in, const SpectralBlur& blur, int channel)
    {
        const auto* const trigger = blur.getClock().getTriggers (channel);
        const auto* const phase = blur.getClock().getPhases (channel);
        const auto* const mask = blur.getDryMask (channel);
        const auto bins = static_cast<size_t> (channel * numBins);
        const auto slots = static_cast<size_t> (channel * numBins * slotsPerBin);

        for (int k = 0; k < numBins; ++k)
        {
            if (! (trigger[k] > 0.0f))
                continue;

            const auto b = bins + static_cast<size_t> (k);
            // The newer value moves to the older plane before the input overwrites it; in the
            // other order both planes would hold the same frame.
            olderResidual[b] = newerResidual[b];
            newerResidual[b] = in.residual[static_cast<size_t> (k)];

            for (int j = k * slotsPerBin; j < (k + 1) * slotsPerBin; ++j)
            {
                const auto i = slots + static_cast<size_t> (j);
                const auto held = newerAmplitude[i], current = in.amplitudes[static_cast<size_t> (j)];
                olderAmplitude[i] = held;
                newerAmplitude[i] = current;

                // A slot that was silent takes the new frequency in both planes, so a new peak
                // starts at its own pitch and does not sweep up from an old one.
                if (held <= 0.0f)
                {
                    if (current > 0.0f)
                        olderFrequency[i] = newerFrequency[i] = in.frequencies[static_cast<size_t> (j)];
                }
                else
                {
                    // If the peak has gone, the newer frequency is left alone and both planes
                    // agree, so the peak fades at its last frequency.
                    olderFrequency[i] = newerFrequency[i];
                    if (current > 0.0f)
                        newerFrequency[i] = in.frequencies[static_cast<size_t> (j)];
                }
            }
        }

        Frame out { std::vector<float> (numBins), std::vector<float> (numBins * slotsPerBin), std::vector<float> (numBins * slotsPerBin), {} };
        // Freeze counts as forwards, which makes the newer frame the end of the glide; the lines
        // below make it the start too. With both ends equal the phase has no effect on the mix.
        const auto forwards = blur.getDirection() || blur.getFreeze();
        const auto& fromResidual = blur.getFreeze() ? newerResidual : (forwards ? olderResidual : newerResidual);
        const auto& toResidual = forwards ? newerResidual : olderResidual;
        const auto& fromAmplitude = blur.getFreeze() ? newerAmplitude : (forwards ? olderAmplitude : newerAmplitude);
        const auto& toAmplitude = forwards ? newerAmplitude : olderAmplitude;
        const auto& fromFrequency = blur.getFreeze() ? newerFrequency : (forwards ? olderFrequency : newerFrequency);
        const auto& toFrequency = forwards ? newerFrequency : olderFrequency;

        const auto used = numBins * slotsPerBin;
        // The upper slot of a pair already rendered as one partial, or -1 for none yet; without it
        // that slot would be entered a second time.
        auto joined = -1;

        for (int k = 0; k < numBins; ++k)
        {
            const auto p = phase[k];
            const auto b = bins + static_cast<size_t> (k);
            // An envelope of 0 means no shaping and is replaced by a factor of 1. A dry bin gets
            // level 0 through its mask.
            const auto level = blur.getGain() * mask[k] * (blur.getEnvelope() != 0.0f ? SpectralBlur::envelopeAt (blur.getEnvelope(), p) : 1.0f);
            out.residual[static_cast<size_t> (k)] = (fromResidual[b] * (1.0f - p) + toResidual[b] * p) * level;

            // The residual has been written by now, as zero where the level is zero; only the
            // peaks of a silent bin are skipped.
            if (! (mask[k] > 0.0f) || ! (level > 0.0f))
                continue;

            for (int j = k * slotsPerBin; j < (k + 1) * slotsPerBin; ++j)
            {
                const auto i = slots + static_cast<size_t> (j);
                const auto a = fromAmplitude[i], c = toAmplitude[i];

                if (j == joined)
                    continue;

                // A peak in one held frame that the other has one slot
                // higher glides as one partial, in the slot it goes to.
                if (j + 1 < used && (a > 0.0f) != (c > 0.0f) && (fromAmplitude[i + 1] > 0.0f) == (c > 0.0f)
                    && (toAmplitude[i + 1] > 0.0f) == (a > 0.0f) && mask[(j + 1) / slotsPerBin] > 0.0f)
                {
                    // If the start frame has slot 100 and the end frame slot 101, the partial goes
                    // out in slot 101; with the two swapped it goes out in slot 100. Slot 101 is
                    // skipped in both cases. The bound in the condition keeps j + 1 within this
                    // channel, and the mask is looked up for that slot because it may belong to
                    // the next bin.
                    joined = j + 1;
                    const auto start = a > 0.0f ? a : fromAmplitude[i + 1];
                    const auto end = a > 0.0f ? toAmplitude[i + 1] : c;
                    const auto startFrequency = a > 0.0f ? fromFrequency[i] : fromFrequency[i + 1];
                    const auto endFrequency = a > 0.0f ? toFrequency[i + 1] : toFrequency[i];
                    // Phase and level are those of the lower slot's bin, also when the pair lies
                    // across two bins.
                    const auto amplitude = (start + (end - start) * p) * level;
                    const auto slot = a > 0.0f ? j + 1 : j;

                    if (amplitude > 0.0f)
                    {
                        out.amplitudes[static_cast<size_t> (slot)] = amplitude;
                        out.frequencies[static_cast<size_t> (slot)] = startFrequency + (endFrequency - startFrequency) * p;
                        out.order.push_back (slot);
                    }

                    continue;
                }
                // A peak alone in one held frame, with none within a slot
                // of it in the other, comes and goes by power.
                const auto& other = a > 0.0f ? toAmplitude : fromAmplitude;
                auto alone = (a > 0.0f) != (c > 0.0f);
                // The search covers the slot and its neighbours on either side, cut at the ends of
                // the channel so that slot 0 does not look into the other channel's part of the
                // plane.
                for (auto n = juce::jmax (0, j - 1); n <= juce::jmin (numBins * slotsPerBin - 1, j + 1); ++n)
                    alone = alone && ! (other[slots + static_cast<size_t> (n)] > 0.0f);
                // Halfway, a lone peak of 1 is at 0.707 and has half its power; a peak in both
                // frames, going from 2 to 1, is at 1.5.
                const auto glide = alone ? (a > 0.0f ? a * std::sqrt (1.0f - p) : c * std::sqrt (p)) : a + (c - a) * p;
                const auto amplitude = glide * level;

                // Silent slots keep amplitude and frequency at zero and stay out of the order, and
                // the blur's own rows are compared with exactly that.
                if ((a > 0.0f || c > 0.0f) && amplitude > 0.0f)
                {
                    out.amplitudes[static_cast<size_t> (j)] = amplitude;
                    out.frequencies[static_cast<size_t> (j)] = fromFrequency[i] + (toFrequency[i] - fromFrequency[i]) * p;
                    out.order.push_back (j);
                }
            }
        }

        return out;
    }

    // What is held from frame to frame, for both channels; a bin's part changes only when that bin
    // triggers.
    std::vector<float> olderResidual, newerResidual, olderAmplitude, newerAmplitude, olderFrequency, newerFrequency;
};

TEST_F (SpectralBlurTest, LatchAndRenderAreThoseOfEverySlotInTurn)
{
    // Dry, held, short, long and equal blur times side by side, both channels apart.
    for (int i = 0; i < samplerLength; ++i)
    {
        // 256 points are 8 bins, so there are 16 bands, and steady, dry and gliding bins meet at
        // many borders. Band 3 in channel 0, for example, gets 0.013 + 0.003 = 0.016 s.
        const auto band = i / 256;
        times.setSample (0, i, band % 5 == 0 ? 0.0f : (band % 5 == 1 ? maxBlur : (band % 5 == 2 ? fourHops : 0.013f + 0.001f * static_cast<float> (band))));
        times.setSample (1, i, band % 3 == 0 ? 3.0f * hopSeconds : 0.05f);
    }
    applyTimes();

    juce::Random random (11);
    EverySlotBlur reference;

    for (int n = 0; n < 120; ++n)
    {
        SCOPED_TRACE ("frame " + std::to_string (n));
        // The settings change at different intervals, so that many of their combinations come up:
        // the envelope is off, rising and falling for 40 frames each, the direction turns for 20
        // of every 50, and Freeze is on for the last six of every 37. Frame 60 alone is silenced
        // by its gain, and the held frames must come through that unharmed.
        blur.setEnvelope (n < 40 ? 0.0f : (n < 80 ? 0.5f : -0.9f));
        blur.setDirection (n % 50 < 30);
        blur.setFreeze (n % 37 > 30);
        blur.setGain (n == 60 ? -120.0f : -3.0f);

        if (n == 90)
            blur.lightReset();

        // A few peaks that come, move and go, and a residual everywhere.
        frame.clearPeaks();
        // A copy of the input for the reference, needed because the blur overwrites the frame.
        std::array<EverySlotBlur::Frame, 2> in;

        for (int channel = 0; channel < 2; ++channel)
        {
            auto& f = in[static_cast<size_t> (channel)];
            f.residual.resize (numBins);
            f.amplitudes.assign (numBins * slotsPerBin, 0.0f);
            f.frequencies.assign (numBins * slotsPerBin, 0.0f);

            for (int k = 0; k < numBins; ++k)
                frame.getResidual().setSample (channel, k, f.residual[static_cast<size_t> (k)] = random.nextFloat());

            for (int peak = 0; peak < 40; ++peak)
            {
                // The peaks lie 97 slots apart, move on by 13 slots every third frame in channel 0
                // and by 26 in channel 1, and jitter by up to two slots. The jitter often puts a
                // peak one slot beside its held one, which is the case that joins. Forty of them
                // span less than the 4096 slots, so no slot is entered twice.
                const auto slot = (peak * 97 + (n / 3) * (channel + 1) * 13 + random.nextInt (3)) % (numBins * slotsPerBin);
                // About one peak in four is left out, so that peaks also appear and vanish between
                // latches.
                if (random.nextInt (4) == 0)
                    continue;

                const auto amplitude = 0.1f + random.nextFloat(), frequency = random.nextFloat();
                frame.enterPeak (channel, slot, amplitude, frequency);
                f.amplitudes[static_cast<size_t> (slot)] = amplitude;
                f.frequencies[static_cast<size_t> (slot)] = frequency;
            }
        }

        process();

        // The light reset cleared the older amplitudes of both channels.
        if (n == 90)
            std::fill (reference.olderAmplitude.begin(), reference.olderAmplitude.end(), 0.0f);

        for (int channel = 0; channel < 2; ++channel)
        {
            // The results are compared for exact equality, so the order of the arithmetic in the
            // reference matters as much as its formulas.
            const auto expected = reference.process (in[static_cast<size_t> (channel)], blur, channel);

            for (int k = 0; k < numBins; ++k)
                ASSERT_EQ (residualOut (k, channel), expected.residual[static_cast<size_t> (k)]) << "channel " << channel << " bin " << k;

            for (int j = 0; j < numBins * slotsPerBin; ++j)
            {
                ASSERT_EQ (amplitudeOut (j, channel), expected.amplitudes[static_cast<size_t> (j)]) << "channel " << channel << " slot " << j;
                ASSERT_EQ (frequencyOut (j, channel), expected.frequencies[static_cast<size_t> (j)]) << "channel " << channel << " slot " << j;
            }

            int count = 0;
            const auto* const slots = frame.getPartialSlots (channel, count);
            ASSERT_EQ (std::vector<int> (slots, slots + count), expected.order) << "channel " << channel << ": the order of entry";
        }
    }
}

TEST_F (SpectralBlurTest, PeaksOfDryBinsAreRemoved)
{
    // Points below 2048 belong to bins 0 to 63, so bin 10 is dry and bin 100 is wet.
    for (int i = 0; i < samplerLength; ++i)
        for (int channel = 0; channel < 2; ++channel)
            times.setSample (channel, i, i < 2048 ? 0.0f : fourHops);
    applyTimes();

    const auto drySlot = 10 * slotsPerBin;
    const auto wetSlot = 100 * slotsPerBin;

    // The latch is in frame 1, and the third frame stands at phase 0.75, hence the square root of
    // 0.75 for a peak that the older held frame lacks.
    for (int n = 0; n < 3; ++n)
    {
        frame.clearPeaks();
        frame.enterPeak (0, drySlot, 1.0f, 0.02f);
        frame.enterPeak (0, wetSlot, 1.0f, 0.8f);
        process();
    }

    EXPECT_EQ (amplitudeOut (drySlot), 0.0f);
    EXPECT_FLOAT_EQ (amplitudeOut (wetSlot), std::sqrt (0.75f)) << "a new peak comes in by power";
}

//==============================================================================
TEST_F (SpectralBlurTest, TheMaximumTimeHoldsTheFirstFrameAfterAReset)
{
    // The clock stands still at this time, so only the latch of the fresh blur takes place. The
    // held frame comes out at full level at once, with no glide up from silence.
    setTimes (maxBlur);

    for (int n = 1; n <= 4; ++n)
    {
        analyse (10.0f * static_cast<float> (n), 7 * slotsPerBin, static_cast<float> (n), 0.05f);
        process();
        EXPECT_FLOAT_EQ (residualOut (7), 10.0f) << "frame " << n;
        EXPECT_FLOAT_EQ (amplitudeOut (7 * slotsPerBin), 1.0f) << "frame " << n;
        EXPECT_EQ (blur.getClock().getTriggers (0)[7], n == 1 ? 1.0f : 0.0f) << "frame " << n;
    }
}

struct TransportCase
{
    const char* name;
    // Given as position valid, started at zero and jumped, in that order.
    BlurClock::TransportEvents events;
    bool latches;
};

void PrintTo (const TransportCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpectralBlurTransport : public SpectralBlurTest, public ::testing::WithParamInterface<TransportCase>
{
};

TEST_P (SpectralBlurTransport, StartsAndJumpsLatchEveryBin)
{
    // The hold ignores the 20 of the second frame, so any change after this point comes from the
    // transport event.
    setTimes (maxBlur);
    analyse (10.0f);
    process();
    analyse (20.0f);
    process();
    ASSERT_FLOAT_EQ (residualOut (0), 10.0f);

    // The events are set once for two frames. The first takes 30 and the second must still give
    // 30, not 40, so the event has to be used up by the first latch.
    velqo::test::withoutAllocations ([&] { blur.setTransport (GetParam().events); });

    // However many frames the block holds, the event latches once.
    for (const auto input : { 30.0f, 40.0f })
    {
        analyse (input);
        process();
        EXPECT_FLOAT_EQ (residualOut (0), GetParam().latches ? 30.0f : 10.0f) << input;
        EXPECT_FLOAT_EQ (residualOut (numBins - 1, 1), GetParam().latches ? 30.0f : 10.0f) << input;
    }
}

// A start or a jump latches only with a valid position: the last case has both flags set and still
// leaves the held 10.
INSTANTIATE_TEST_SUITE_P (
    Events, SpectralBlurTransport,
    ::testing::Values (TransportCase { "Started", { true, true, false }, true },
                       TransportCase { "Jumped", { true, false, true }, true },
                       TransportCase { "PlayingOn", { true, false, false }, false },
                       TransportCase { "NoPosition", { false, true, true }, false }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST_F (SpectralBlurTest, TheHostsStartReachesTheClockThroughTheTracker)
{
    // A host that starts playback at position 0 for the second block.
    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
            info.setPpqPosition (0.0);
            info.setTimeInSamples (timeInSamples);
            info.setIsPlaying (playing);
            return info;
        }

        bool playing = false;
        juce::int64 timeInSamples = 0;
    } head;

    velqo::utilities::TransportState transport;
    transport.prepare (sampleRate, false);
    // This update while stopped gives the tracker a state to compare with; the start is the change
    // from it to the next one.
    transport.update (&head, 512);
    EXPECT_FALSE (BlurClock::TransportEvents::fromTransport (transport).startedAtZero);

    head.playing = true;
    transport.update (&head, 512);
    const auto events = BlurClock::TransportEvents::fromTransport (transport);
    EXPECT_TRUE (events.positionValid);
    EXPECT_TRUE (events.startedAtZero);

    // The blur holds 10 before it is told of the start, so an output of 30 can only come from the
    // latch that the event forces.
    setTimes (maxBlur);
    analyse (10.0f);
    process();
    blur.setTransport (events);
    analyse (30.0f);
    process();
    EXPECT_FLOAT_EQ (residualOut (0), 30.0f);

    // Stopped, then started again from 10 s: what was held goes on.
    head.playing = false;
    // The stop needs an update of its own, or the tracker would see playback running on and no new
    // start.
    transport.update (&head, 512);
    head.playing = true;
    head.timeInSamples = 480000;
    transport.update (&head, 512);
    // The tracker does report a start here, but away from zero; the clock's events must neither
    // take it for a start at zero nor call the new position a jump.
    EXPECT_TRUE (transport.hasStarted());
    EXPECT_FALSE (BlurClock::TransportEvents::fromTransport (transport).startedAtZero);
    EXPECT_FALSE (BlurClock::TransportEvents::fromTransport (transport).jumped);
}

TEST_F (SpectralBlurTest, ResetsLatchEveryBinInTheNextFrame)
{
    // With the maximum time no latch would come by itself, so each new value below proves that the
    // reset forced one.
    setTimes (maxBlur);
    analyse (10.0f, 9 * slotsPerBin, 1.0f, 0.1f);
    process();

    velqo::test::withoutAllocations ([&] { blur.lightReset(); });
    analyse (30.0f, 9 * slotsPerBin, 3.0f, 0.1f);
    process();
    EXPECT_FLOAT_EQ (residualOut (4), 30.0f);
    EXPECT_FLOAT_EQ (amplitudeOut (9 * slotsPerBin), 3.0f);

    velqo::test::withoutAllocations ([&] { blur.reset(); });
    analyse (50.0f);
    process();
    EXPECT_FLOAT_EQ (residualOut (4), 50.0f);
}

TEST_F (SpectralBlurTest, AChangeOfSetupNeedsOnlyAReset)
{
    for (int i = 0; i < samplerLength; ++i)
        for (int channel = 0; channel < 2; ++channel)
            times.setSample (channel, i, i < 2048 ? 0.0f : 1.0f);
    applyTimes();

    analyse (10.0f);
    process();

    // The manager changes the setup before the frame and the blur reset to it. Neither is prepared
    // again, and the guard shows that the larger sizes fit into the memory they already have.
    velqo::test::withoutAllocations ([&] {
        manager.setupByResolution (sampleRate, 2, false);
        frame.reset();
        blur.reset();
    });

    ASSERT_EQ (blur.getNumBins(), 512);
    EXPECT_EQ (blur.getClock().getNumBins(), 512);
    // The blur times are not set again. The 4096 points now give 8 to a bin, so the step at point
    // 2048 moves from bin 64 to bin 256.
    EXPECT_EQ (blur.getDryMask (0)[255], 0.0f);
    EXPECT_EQ (blur.getDryMask (0)[256], 1.0f);
    // The hop is now 256 samples: the hop rate follows.
    EXPECT_EQ (blur.getClock().getHopRate(), 128.0f);

    // The helper analyse() fills only the 128 bins of the old setup, so the new residual is
    // written directly.
    juce::FloatVectorOperations::fill (frame.getResidual().getChannelPointer (0), 8.0f, 512);
    process();

    // Held residuals of the old bins are not heard in the new ones.
    EXPECT_EQ (residualOut (100), 0.0f);
    // Bin 300 has a blur of one second, which is 128 hops, so one frame after the reset the glide
    // has covered about 1/128 of the way from 0 to 8.
    EXPECT_GT (residualOut (300), 0.0f);
    EXPECT_LT (residualOut (300), 8.0f);
}

TEST_F (SpectralBlurTest, NothingHappensBeforePrepare)
{
    // Built from a setup that is already valid, so the missing prepare() is the one thing that
    // differs from the fixture's blur.
    SpectralBlur unprepared { manager.getSetup() };
    analyse (4.0f, 40, 1.0f, 0.01f);

    velqo::test::withoutAllocations ([&] {
        unprepared.setBlurTimes (juce::dsp::AudioBlock<const float> (times), maxBlur);
        unprepared.reset();
        unprepared.process (frame);
    });

    EXPECT_EQ (unprepared.getNumChannels(), 0);
    // The frame passes through untouched: an unprepared blur neither mutes nor clears it.
    EXPECT_EQ (residualOut (3), 4.0f);
    EXPECT_EQ (amplitudeOut (40), 1.0f);
}

//==============================================================================
TEST_F (SpectralBlurTest, BinsOfEqualRateLockTogether)
{
    // Put three bins out of step: bins 0 and 2 differ in blur time for a while.
    times.setSize (2, numBins);
    // One value per bin, so that the time of each single bin can be set.
    const auto setBins = [&] (float bin0, float bin1, float bin2, float rest)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int k = 0; k < numBins; ++k)
                times.setSample (channel, k, k == 0 ? bin0 : k == 1 ? bin1 : k == 2 ? bin2 : rest);
        applyTimes();
    };

    // After five frames bin 0 has advanced by 1.25 periods and bin 2 by 5/7, which leaves them at
    // 0.25 and about 0.71. The assert makes sure they really are apart before the locking is
    // tested.
    setBins (4.0f * hopSeconds, 0.0f, 7.0f * hopSeconds, 5.0f * hopSeconds);
    for (int n = 0; n < 5; ++n)
    {
        analyse (1.0f);
        process();
    }

    const auto& clock = blur.getClock();
    ASSERT_GT (std::abs (clock.getPhases (0)[0] - clock.getPhases (0)[2]), 0.05f);

    // The same time everywhere but for the dry bin 1, which does not break the run.
    setBins (5.0f * hopSeconds, 0.0f, 5.0f * hopSeconds, 5.0f * hopSeconds);

    // Index of the first frame in which bins 0, 2 and 3 have the same phase, or -1 while that has
    // not happened.
    auto lockedAfter = -1;
    for (int n = 0; n < 40; ++n)
    {
        analyse (1.0f);
        process();

        const auto* phase = clock.getPhases (0);
        const auto together = std::abs (phase[2] - phase[0]) < 1.0e-6f && std::abs (phase[3] - phase[0]) < 1.0e-6f;

        if (lockedAfter < 0 && together)
            lockedAfter = n;

        // From the first shared phase on, any later frame that parts the bins is a failure;
        // locking once is not enough.
        if (lockedAfter >= 0)
        {
            EXPECT_TRUE (together) << "came apart in frame " << n;
            EXPECT_EQ (clock.getTriggers (0)[2], clock.getTriggers (0)[0]) << n;
        }
    }

    EXPECT_GE (lockedAfter, 0);
    // The shared period is five hops, so the bins have to meet within seven frames, little more
    // than one period.
    EXPECT_LE (lockedAfter, 6);

    // The previous phases follow the phases.
    EXPECT_EQ (clock.getPreviousPhases (0)[2], clock.getPhases (0)[2]);
}

//==============================================================================
TEST (SpectralBlurEnvelope, ShapesEachPeriod)
{
    // The envelope's make-up gain, 3 dB times its amount in either direction.
    const auto boost = [] (float e) { return std::pow (10.0f, 3.0f * std::abs (e) / 20.0f); };

    for (const auto phase : { 0.0f, 0.25f, 0.6f, 1.0f })
    {
        // At 0.75 the shape is a straight ramp, and at 1 it is the fourth power of the ramp;
        // negative amounts mirror it, so that the level falls over the period.
        EXPECT_FLOAT_EQ (SpectralBlur::envelopeAt (0.75f, phase), phase * boost (0.75f)) << phase;
        EXPECT_FLOAT_EQ (SpectralBlur::envelopeAt (-0.75f, phase), (1.0f - phase) * boost (0.75f)) << phase;
        EXPECT_FLOAT_EQ (SpectralBlur::envelopeAt (1.0f, phase), std::pow (phase, 4.0f) * boost (1.0f)) << phase;
        EXPECT_FLOAT_EQ (SpectralBlur::envelopeAt (-1.0f, phase), std::pow (1.0f - phase, 4.0f) * boost (1.0f)) << phase;
        // Halfway to 0.75: a floor of (1 - 0.5)^2 under the ramp.
        EXPECT_FLOAT_EQ (SpectralBlur::envelopeAt (0.375f, phase), (phase + 0.25f * (1.0f - phase)) * boost (0.375f)) << phase;
        // At phase 0 this is the full boost and at phase 1 a quarter of it, so a moderate envelope
        // never reaches silence.
        EXPECT_FLOAT_EQ (SpectralBlur::envelopeAt (-0.375f, phase), (0.25f * phase + 1.0f - phase) * boost (0.375f)) << phase;
    }

    // At the end of the ramp the boost alone is left: 3 dB * 0.75 = 2.25 dB.
    EXPECT_NEAR (20.0f * std::log10 (SpectralBlur::envelopeAt (0.75f, 1.0f)), 2.25f, 1.0e-4f);
}

TEST_F (SpectralBlurTest, EnvelopeAndGainScaleTheWetFrame)
{
    setTimes (fourHops);
    const auto slot = 20 * slotsPerBin + 3;

    velqo::test::withoutAllocations ([&] {
        blur.setEnvelope (0.75f);
        // The gain is given in decibels; this value is a linear factor of 2.
        blur.setGain (20.0f * std::log10 (2.0f));
    });

    analyse (10.0f, slot, 1.0f, 0.3f);
    process(); // phase 0.25: glide 2.5, and a new peak by power 0.5
    // The ramp at phase 0.25 with its boost of about 1.296 gives 0.324, doubled by the gain to
    // about 0.648, so the residual comes out near 1.62 and the peak near 0.324.
    const auto level = blur.getGain() * SpectralBlur::envelopeAt (0.75f, 0.25f);
    EXPECT_NEAR (residualOut (20), 2.5f * level, 1.0e-5f);
    EXPECT_NEAR (amplitudeOut (slot), 0.5f * level, 1.0e-6f);

    blur.setEnvelope (0.0f);
    blur.setGain (-100.0f);
    // Exactly zero, not merely small, which is what lets the peaks vanish from the frame
    // altogether.
    EXPECT_EQ (blur.getGain(), 0.0f);
    analyse (10.0f, slot, 1.0f, 0.3f);
    process();
    EXPECT_EQ (residualOut (20), 0.0f);
    EXPECT_EQ (countPeaks (0), 0);

    // -60 dB is quiet but not silent.
    blur.setGain (-60.0f);
    EXPECT_FLOAT_EQ (blur.getGain(), 0.001f);
}
} // namespace
