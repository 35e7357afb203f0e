/*
 * Checks the spectral delay, its feedback and the kill switch by sending single-partial frames
 * through them hop by hop and noting when, and in what state, the partial comes back. Fixtures
 * build the rig first and the delay on its set-up; tests that need memory call setLength before
 * touching the delay times, since the table does not exist earlier. The delay works in place, so a
 * frame is filled, processed and read back in the same rig. The kill tests close the loop around
 * it: feedback is mixed in before the delay and stored after it.
 */
#include "QuillotTestSupport.h"

#include "quillot/SpectralDelay.h"
#include "quillot/SpectralFeedback.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using velqo::dsp::fd::fx::KillSwitch;
using velqo::dsp::fd::fx::SpectralDelay;
using velqo::dsp::fd::fx::SpectralFeedback;
using velqo::test::FakeMemoryServices;
using velqo::test::SpectralRig;

namespace
{
// 8 kHz with the smallest frame: hop 64 (8 ms), FFT 1024, 128 bands of 32 bins.
constexpr double sampleRate = 8000.0;
// In seconds. At a hop of 64 samples this is 62.5 hops, deliberately not a whole number, so the
// rounding shows in the longest delay.
constexpr float maxDelay = 0.5f;
constexpr int band = 40;
// 40 x 32 + 5 = 1285, a point inside the band rather than on its edge; putPartial's division by 32
// leads back to band 40 for the residual.
constexpr int bin = band * 32 + 5;

// Named points rather than seconds, because the shortest delay depends on the latency mode and is
// known only once the fixture has built its delay.
enum class Time
{
    minimum,
    justBelowMinimum,
    minimumPlusThreeHops,
    maximum
};

struct TimingCase
{
    const char* name;
    bool zeroLatency;
    Time time;
    /** Hops between the frame going in and the frame it comes out in; -1: never. */
    int expectedHops;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo (const TimingCase& c, std::ostream* os) { *os << c.name; }

class DelayTiming : public ::testing::TestWithParam<TimingCase>
{
protected:
    // Turns a named point into seconds for this fixture's mode. The minimum is 0.008 s in normal
    // mode and 1024 / 8000 = 0.128 s with zero latency, so three hops more give 0.032 s and 0.152
    // s.
    float timeFor (Time time) const
    {
        const auto hop = static_cast<float> (rig.setup().hopSize / sampleRate);
        const auto m = delay.getMinimumDelay();

        switch (time)
        {
            case Time::minimum:              return m;
            // The largest float below the minimum, so the test pins the threshold itself: one step
            // lower and the band must count as dry.
            case Time::justBelowMinimum:     return std::nextafter (m, 0.0f);
            case Time::minimumPlusThreeHops: return m + 3.0f * hop;
            case Time::maximum:              return maxDelay;
        }

        return 0.0f;
    }

    // The order of these members matters: the delay is constructed from the rig's set-up and the
    // memory services, so both must exist before it and outlive it.
    SpectralRig rig { sampleRate, 0, GetParam().zeroLatency };
    FakeMemoryServices services;
    SpectralDelay delay { rig.setup(), services };
    std::atomic<bool> abort { false };
};

TEST_P (DelayTiming, AnImpulseInOneBandComesOutTheRightNumberOfHopsLater)
{
    const auto& param = GetParam();
    ASSERT_EQ (delay.setLength (maxDelay, abort), maxDelay);

    // Channel 0 carries the band under test, channel 1 is dry everywhere.
    const auto t = timeFor (param.time);
    // Only this entry is written; the others keep the zero they have after setLength, which means
    // dry.
    delay.getDelayTimes (0)[band] = t;

    std::vector<int> heardAt;
    // Room is taken here because push_back runs inside withoutAllocations below.
    heardAt.reserve (8);

    velqo::test::withoutAllocations ([&] {
        // Four hops beyond a full turn of the ring, so a frame that was not overwritten in time
        // would be heard a second time and add an entry to heardAt.
        for (int hop = 0; hop < delay.getRingLength() + 4; ++hop)
        {
            // Without this the previous output would go back in as input; with it, whatever sounds
            // after hop 0 can only have come from the delay's memory.
            rig.emptyFrame();

            if (hop == 0)
            {
                rig.putPartial (0, bin, 0.8f, 0.3f, 0.25f);
                rig.putPartial (1, bin, 0.8f, 0.3f, 0.25f);
            }

            delay.process (rig.frame);

            if (rig.amplitude (0, bin) > 0.0f)
            {
                heardAt.push_back (hop);
                // Exact comparison is meant: the delay has to hand back the stored values unscaled
                // and not interpolated.
                EXPECT_EQ (rig.amplitude (0, bin), 0.8f);
                EXPECT_EQ (rig.frame.getPeakPhases().getSample (0, bin), 0.3f);
                EXPECT_EQ (rig.frame.getPeakFrequencies().getSample (0, bin), static_cast<float> (bin) / 4095.0f);
                EXPECT_EQ (rig.residual (0, band), 0.25f);
            }

            // Channel 1 got the same impulse at hop 0, yet must stay silent even in that hop: a
            // dry band is emptied in the output, not passed through.
            EXPECT_EQ (rig.amplitude (1, bin), 0.0f) << "hop " << hop;
            EXPECT_EQ (rig.residual (1, band), 0.0f) << "hop " << hop;
        }
    });

    // A dry band is expected to leave the list empty, while any other case allows exactly one
    // arrival.
    const auto expected = param.expectedHops < 0 ? std::vector<int>() : std::vector<int> { param.expectedHops };
    EXPECT_EQ (heardAt, expected);

    // The conversion must agree with what was heard, including -1 for a time below the minimum.
    EXPECT_EQ (delay.getDelayFrames (t), param.expectedHops);
}

// Normal mode: 62.5 hops to the maximum, which rounds to even: 62. Zero-latency
// mode reads 16 frames (one FFT length) nearer the present, because the wet
// path itself is one FFT length late there: its minimum comes out in the same
// frame, one FFT length after the dry signal.
INSTANTIATE_TEST_SUITE_P (SpectralDelay, DelayTiming,
                          ::testing::Values (TimingCase { "MinimumIsOneHop", false, Time::minimum, 1 },
                                             TimingCase { "JustBelowMinimumIsDry", false, Time::justBelowMinimum, -1 },
                                             TimingCase { "ThreeHopsMore", false, Time::minimumPlusThreeHops, 4 },
                                             TimingCase { "Maximum", false, Time::maximum, 62 },
                                             TimingCase { "ZeroLatencyMinimumIsOneFftLength", true, Time::minimum, 0 },
                                             TimingCase { "ZeroLatencyJustBelowMinimumIsDry", true, Time::justBelowMinimum, -1 },
                                             TimingCase { "ZeroLatencyThreeHopsMore", true, Time::minimumPlusThreeHops, 3 },
                                             TimingCase { "ZeroLatencyMaximum", true, Time::maximum, 46 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class SpectralDelayTest : public ::testing::Test
{
protected:
    SpectralRig rig { sampleRate, 0, false };
    FakeMemoryServices services;
    SpectralDelay delay { rig.setup(), services };
    std::atomic<bool> abort { false };
};

// setLength is not called here, so the delay holds no memory. Its calls must then leave the frame
// alone, unlike a dry band, which is silenced, and the table of delay times is empty with a null
// channel pointer.
TEST_F (SpectralDelayTest, WithoutMemoryTheFramePassesUntouched)
{
    rig.emptyFrame();
    rig.putPartial (0, bin, 0.8f, 0.3f, 0.25f);

    velqo::test::withoutAllocations ([&] {
        delay.prepare();
        delay.process (rig.frame);
        delay.clear();
    });

    EXPECT_EQ (rig.amplitude (0, bin), 0.8f);
    EXPECT_EQ (rig.residual (0, band), 0.25f);
    EXPECT_EQ (delay.getDelayTimes().getNumChannels(), 0u);
    EXPECT_EQ (delay.getDelayTimes (0), nullptr);
}

TEST_F (SpectralDelayTest, DelayTimesComeFromTheSampledCurvePerBand)
{
    ASSERT_EQ (delay.setLength (maxDelay, abort), maxDelay);

    std::vector<float> left (4096), right (4096);
    for (size_t k = 0; k < 4096; ++k)
    {
        // A ramp gives each point its own value, so reading a neighbouring point would show; it
        // ends at 0.4095 and thus stays below the maximum by itself.
        left[k] = static_cast<float> (k) * 1.0e-4f;
        right[k] = 0.1f;
    }
    // The three odd values sit on points 96, 160 and 4064, the very ones bands 3, 5 and 127 read;
    // anywhere between the sampled points they would go unnoticed.
    left[32 * 3] = std::nanf ("");
    left[32 * 5] = -1.0f;
    left[32 * 127] = 7.0f;
    float* channels[] = { left.data(), right.data() };

    velqo::test::withoutAllocations ([&] {
        delay.setDelayTimes (juce::dsp::AudioBlock<const float> (channels, 2, 4096));
    });

    const auto table = delay.getDelayTimes();
    ASSERT_EQ (table.getNumChannels(), 2u);
    ASSERT_EQ (table.getNumSamples(), 128u);
    EXPECT_FLOAT_EQ (table.getSample (0, 10), 320.0f * 1.0e-4f); // band b takes point 32 b
    EXPECT_EQ (table.getSample (0, 3), 0.0f);                   // not a number: dry
    EXPECT_EQ (table.getSample (0, 5), 0.0f);
    EXPECT_EQ (table.getSample (0, 127), maxDelay);             // never beyond the memory
    EXPECT_EQ (table.getSample (1, 64), 0.1f);

    // One entry per band is taken as it is.
    std::vector<float> perBand (128, 0.2f);
    float* one[] = { perBand.data() };
    // One channel only, so channel 0 is replaced and channel 1 must keep the 0.1 from the earlier
    // call.
    delay.setDelayTimes (juce::dsp::AudioBlock<const float> (one, 1, 128));
    EXPECT_EQ (delay.getDelayTimes().getSample (0, 77), 0.2f);
    EXPECT_EQ (delay.getDelayTimes().getSample (1, 64), 0.1f);
}

// The memory is sized once for the most demanding set-up, and prepare only divides it up anew.
// Both the byte count and the number of allocations are compared, since a free followed by an
// equal allocation would leave the bytes unchanged.
TEST_F (SpectralDelayTest, ChangingResolutionOrLatencyModeNeverReallocates)
{
    ASSERT_EQ (delay.setLength (maxDelay, abort), maxDelay);
    const auto bytes = delay.getAllocatedBytes();
    const auto allocations = services.allocations.load();

    // Rows for the smallest hop a set-up by resolution has at 8 kHz, 64:
    // ceil (8000 x 0.5 / 64) + 1. Per row and channel a bit per slot, room
    // for a record of three values per slot and a count per 64 slots; band
    // values for the largest bands x rows, 1024 x 9 at hop 512, each a
    // magnitude and a complex value; three tables of 4096 per channel; a
    // generation and a flag per row.
    EXPECT_EQ (delay.getCapacityFrames(), 64);
    // The 512 is 4096 bits in bytes, and the 128 is 64 counts of two bytes each. Together the
    // terms come to 6373376 + 221184 + 98304 + 320 = 6693184 bytes.
    EXPECT_EQ (bytes, 64u * 2u * (512u + 4096u * 12u + 128u) + 2u * 1024u * 9u * 12u + 3u * 2u * 4096u * 4u + 64u * 5u);
    EXPECT_EQ (SpectralDelay::getBytesFor (sampleRate, maxDelay), bytes);

    // Ring lengths follow ceil (4000 / hop) + 1: a hop of 512 gives 8 + 1 = 9, and a hop of 128
    // gives 32 + 1 = 33. The offset is one FFT length in hops, and zero in normal mode.
    for (const auto& [resolution, zeroLatency, ringLength, offset] :
         { std::tuple { 0, false, 64, 0 }, std::tuple { 3, false, 9, 0 }, std::tuple { 1, true, 33, 16 } })
    {
        velqo::test::withoutAllocations ([&] {
            // The manager has to change first: prepare takes no arguments and reads the new sizes
            // from the set-up the delay was built on.
            rig.manager.setupByResolution (sampleRate, resolution, zeroLatency);
            delay.prepare();
        });

        EXPECT_EQ (delay.getRingLength(), ringLength) << resolution;
        EXPECT_EQ (delay.getReadOffset(), offset) << resolution;
        EXPECT_EQ (delay.getNumBands(), rig.setup().frameBins) << resolution;
        EXPECT_FLOAT_EQ (delay.getMinimumDelay(),
                         static_cast<float> ((zeroLatency ? rig.setup().fftSize : rig.setup().hopSize) / sampleRate));
    }

    EXPECT_EQ (delay.getAllocatedBytes(), bytes);
    EXPECT_EQ (services.allocations.load(), allocations);
}

//==============================================================================
enum class Stored
{
    asAnalysed,
    changed
};

// One arrangement of delays and whether the last frame should come out marked as analysed. That
// needs all bands of a channel to read the same stored frame, and that frame to be unchanged since
// its analysis; the two channels may differ.
struct WholeFrameCase
{
    const char* name;
    /** Hops channel 0 and channel 1 delay every band by; channel 0's band 7 by `oddBandHops`. */
    int hops0, hops1, oddBandHops;
    Stored stored;
    bool expectAsAnalysed;
};

void PrintTo (const WholeFrameCase& c, std::ostream* os) { *os << c.name; }

class WholeFrames : public SpectralDelayTest, public ::testing::WithParamInterface<WholeFrameCase>
{
protected:
    // Has to equal frameBins at resolution 0, which the fixture's rig uses.
    static constexpr int bands = 128;

    /** An analysis with a partial and a complex residual in both channels, or an empty one. */
    void analysedFrame (bool withSound)
    {
        rig.emptyFrame();
        auto reals = rig.frame.getResidualReal();
        auto imags = rig.frame.getResidualImag();
        reals.clear();
        imags.clear();

        if (withSound)
        {
            for (int c = 0; c < 2; ++c)
            {
                rig.putPartial (c, bin, 0.8f, 0.3f, 0.25f);
                for (int b = 0; b < bands; ++b)
                {
                    // The values depend on both band and channel, so data taken from the wrong one
                    // would not match: band 9 holds 0.09 in channel 0 and 0.10 in channel 1.
                    reals.setSample (c, b, 0.01f * static_cast<float> (b + c));
                    imags.setSample (c, b, -0.02f * static_cast<float> (b + c));
                }
            }
        }

        // Comes last, after the frame's content is complete, because a change made after the mark
        // is expected to cost the frame its status.
        rig.frame.setAsAnalysed();
    }
};

TEST_P (WholeFrames, GoOnAsAnalysedWhenEveryBandReadsOneAnalysis)
{
    const auto& param = GetParam();
    ASSERT_EQ (delay.setLength (maxDelay, abort), maxDelay);
    const auto hop = static_cast<float> (rig.setup().hopSize / sampleRate);

    for (int b = 0; b < bands; ++b)
    {
        delay.getDelayTimes (0)[b] = static_cast<float> (b == 7 ? param.oddBandHops : param.hops0) * hop;
        delay.getDelayTimes (1)[b] = static_cast<float> (param.hops1) * hop;
    }

    velqo::test::withoutAllocations ([&] {
        // Ends at the longer of the two channel delays. With 4 and 2 hops, the last round is n =
        // 4: channel 0 reads the frame of hop 0 and channel 1 the empty one of hop 2.
        for (int n = 0; n <= std::max (param.hops0, param.hops1); ++n)
        {
            analysedFrame (n == 0);

            // Writes to the residual after the mark was set, so the frame enters the ring as a
            // changed one.
            if (n == 0 && param.stored == Stored::changed)
                rig.frame.getResidual().setSample (0, band, 0.5f);

            delay.process (rig.frame);

            // Until the ring holds a frame for every band, none is handed on whole.
            if (n < std::min (param.hops0, param.hops1))
            {
                EXPECT_FALSE (rig.frame.isAsAnalysed()) << "hop " << n;
            }
        }
    });

    // The last hop read hop 0's frame in the channel delayed the longest.
    const auto longest = param.hops0 >= param.hops1 ? 0 : 1;
    EXPECT_GT (rig.amplitude (longest, bin), 0.0f);
    ASSERT_EQ (rig.frame.isAsAnalysed(), param.expectAsAnalysed);

    if (! param.expectAsAnalysed)
        return;

    EXPECT_EQ (rig.frame.getAnalysedAmplitudes (longest)[bin], 0.8f);
    EXPECT_EQ (rig.frame.getAnalysedFrequencies (longest)[bin], static_cast<float> (bin) / 4095.0f);
    EXPECT_EQ (rig.frame.getPeakPhases().getSample (longest, bin), 0.3f);
    EXPECT_EQ (rig.frame.getResidualReal().getSample (longest, 9), 0.01f * static_cast<float> (9 + longest));
    EXPECT_EQ (rig.frame.getResidualImag().getSample (longest, 9), -0.02f * static_cast<float> (9 + longest));
}

INSTANTIATE_TEST_SUITE_P (SpectralDelay, WholeFrames,
                          ::testing::Values (WholeFrameCase { "OneDelayEverywhere", 3, 3, 3, Stored::asAnalysed, true },
                                             WholeFrameCase { "EachChannelItsOwnDelay", 4, 2, 4, Stored::asAnalysed, true },
                                             WholeFrameCase { "ABandOfAnotherDelay", 3, 3, 5, Stored::asAnalysed, false },
                                             WholeFrameCase { "ADryBand", 3, 3, 0, Stored::asAnalysed, false },
                                             WholeFrameCase { "AStoredFrameSomethingChanged", 3, 3, 3, Stored::changed, false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// One stored frame serves both rounds. At gain 0 the mark must survive and the amplitude is 0; at
// 0.5 the mix adds 0.8 x 0.5 = 0.4, so the frame is no longer what the analysis delivered.
TEST_F (SpectralDelayTest, FeedbackThatAddsNothingLeavesTheFrameAsAnalysed)
{
    SpectralFeedback feedback { rig.setup() };
    feedback.prepare();
    rig.emptyFrame();
    rig.putPartial (0, bin, 0.8f, 0.3f, 0.25f);
    feedback.store (rig.frame);

    for (const auto gain : { 0.0f, 0.5f })
    {
        feedback.setGain (gain);
        rig.emptyFrame();
        rig.frame.setAsAnalysed();
        feedback.mix (rig.frame);
        EXPECT_EQ (rig.frame.isAsAnalysed(), gain == 0.0f) << gain;
        EXPECT_EQ (rig.amplitude (0, bin), 0.8f * gain);
    }
}

//==============================================================================
class KillTest : public SpectralDelayTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (delay.setLength (maxDelay, abort), maxDelay);
        feedback.prepare();
        feedback.setGain (1.0f);
        // Three times the one-hop minimum, so an impulse from hop 0 returns in hop 3.
        delay.getDelayTimes (0)[band] = 3.0f * delay.getMinimumDelay();
    }

    /** Puts an impulse in, runs two hops and reports whether it came out at the third. */
    bool impulseSurvives (bool killAtSecondHop)
    {
        for (int hop = 0; hop < 4; ++hop)
        {
            rig.emptyFrame();

            if (hop == 0)
                rig.putPartial (0, bin, 0.8f, 0.3f, 0.25f);

            if (hop == 1 && killAtSecondHop)
            {
                // Switching off first guarantees that the next call is a rising edge, whatever
                // state an earlier run left the switch in.
                kill.update (false, delay, feedback);
                kill.update (true, delay, feedback);
            }

            feedback.mix (rig.frame);
            delay.process (rig.frame);
            // Read after the delay has replaced the input, so the impulse going in at hop 0 is not
            // mistaken for one coming out.
            const auto heard = rig.amplitude (0, bin) > 0.0f;
            feedback.store (rig.frame);

            if (hop == 3)
                return heard;
        }

        return false;
    }

    SpectralFeedback feedback { rig.setup() };
    KillSwitch kill;
};

TEST_F (KillTest, EmptiesTheMemoryOnlyOnItsRisingEdge)
{
    EXPECT_TRUE (impulseSurvives (false));
    EXPECT_FALSE (impulseSurvives (true));
    // The kill in hop 1 restarts the ring at slot 0 and hops 1 to 3 write three frames. Had the
    // index not been reset, the two runs of four hops would have brought it to 8.
    EXPECT_EQ (delay.getWriteIndex(), 3);
    EXPECT_EQ (feedback.getRingIndex(), 0);

    struct Step
    {
        bool on;
        bool empties;
    };

    // off, on, off, on empties twice; holding it on empties once.
    for (const auto& step : { Step { false, false }, Step { true, true }, Step { false, false }, Step { true, true },
                              Step { true, false }, Step { true, false }, Step { false, false } })
    {
        velqo::test::withoutAllocations ([&] { EXPECT_EQ (kill.update (step.on, delay, feedback), step.empties); });
        EXPECT_EQ (kill.isOn(), step.on);
    }
}

TEST_F (KillTest, HeldOnItLetsNewSoundThrough)
{
    // Spends the rising edge while the memory is still empty, before the impulse goes in.
    kill.update (true, delay, feedback);
    EXPECT_TRUE (impulseSurvives (false)); // the edge has passed; the switch stays on without effect
}
} // namespace
