/*
 * Checks how SpectralFeedback turns a knob position into gains, which bands it mixes back, and how
 * it behaves in a loop with SpectralDelay. The gain tests call setFeedback alone, while the mix
 * tests store one frame and mix it into another. The loop tests run mix, then the delay, then
 * store on one shared frame per hop, so a stored frame is heard again on a later hop. Processing
 * calls run inside withoutAllocations where the test itself has no need to allocate, with
 * prepare() done beforehand.
 */
#include "QuillotTestSupport.h"

#include "quillot/SpectralDelay.h"
#include "quillot/SpectralFeedback.h"
#include "support/AllocationGuard.h"

#include "dsp/phasevocoder/SinusoidalSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using velqo::dsp::fd::fx::FeedbackType;
using velqo::dsp::fd::fx::SpectralDelay;
using velqo::dsp::fd::fx::SpectralFeedback;
using velqo::test::FakeMemoryServices;
using velqo::test::SpectralRig;

namespace
{
constexpr double sampleRate = 8000.0;
// A hop of 64 samples lasts 0.008 s at this rate. Delays written as multiples of it land on whole
// hops, so echoes can be counted by hop number.
constexpr float hopSeconds = 64.0f / 8000.0f;

/** Delay times for both channels of 128 bands. */
struct Times
{
    explicit Times (float seconds) : left (128, seconds), right (128, seconds) {}

    // The block only views this object's vectors, so the Times must outlive its use. Later writes
    // to left or right show through it.
    juce::dsp::AudioBlock<const float> block() const noexcept { return { pointers, 2, 128 }; }

    std::vector<float> left, right;
    // Declared after the vectors because members are initialised in declaration order and data()
    // needs them built. A copied Times would still point at the vectors of the one it was copied
    // from.
    const float* pointers[2] { left.data(), right.data() };
};

//==============================================================================
struct GainCase
{
    const char* name;
    FeedbackType type;
    float knob;
    // Selects the extended knob range, where 0.75 is the point of unity and positions above it
    // make the loop grow.
    bool over;
    /** Percent: the gain; RT24: the decay in dB per second. */
    float expectedRule;
    /** The gain of a band delayed by `delay` seconds. */
    float delay;
    // For percent this equals the rule, whatever the delay. For RT24 it is 10^(decay * delay /
    // 20), except that knob 0 expects exactly 0 and not the -30 dB that -60 dB per second over 0.5
    // s would give.
    float expectedGain;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// in place of its raw bytes.
void PrintTo (const GainCase& c, std::ostream* os) { *os << c.name; }

class FeedbackGains : public ::testing::TestWithParam<GainCase>
{
};

// Checks the static rule and the gain that results from it separately, so a failure tells a wrong
// knob curve from a wrong use of the delay times.
TEST_P (FeedbackGains, FollowTheKnobRule)
{
    const auto& param = GetParam();
    SpectralRig rig { sampleRate, 0, false };
    SpectralFeedback feedback { rig.setup() };
    feedback.prepare();

    Times times (param.delay);
    times.right[7] = 0.5f * hopSeconds; // shorter than one hop: never fed back per band

    velqo::test::withoutAllocations ([&] {
        feedback.setFeedback (param.knob, param.type, param.over, times.block());
    });

    // Percent yields one gain for the whole frame, so the band and bin checks below apply to RT24
    // alone.
    if (param.type == FeedbackType::percent)
    {
        EXPECT_NEAR (SpectralFeedback::percentGain (param.knob, param.over), param.expectedRule, 1.0e-5f);
        EXPECT_FALSE (feedback.isPerBand());
        EXPECT_NEAR (feedback.getGain(), param.expectedGain, 1.0e-5f);
        return;
    }

    EXPECT_NEAR (SpectralFeedback::rt24Decay (param.knob, param.over), param.expectedRule, 1.0e-4f);
    EXPECT_TRUE (feedback.isPerBand());

    for (int channel = 0; channel < 2; ++channel)
    {
        // Band 7 of the right channel was given the short delay, so the right channel is checked
        // at band 8. Checking band 7 on the left shows that the cut is made per channel.
        const auto band = channel == 0 ? 7 : 8;
        EXPECT_NEAR (feedback.getBandGain (channel, band), param.expectedGain, 1.0e-4f);

        // The band's 32 fine bins share its gain.
        for (int bin = band * 32; bin < band * 32 + 32; ++bin)
            EXPECT_EQ (feedback.getBinGain (channel, bin), feedback.getBandGain (channel, band));
    }

    // Holds even in the cases with a decay of 0 dB or growth, where the formula alone would give a
    // gain of 1 or more.
    EXPECT_EQ (feedback.getBandGain (1, 7), 0.0f);
}

// With over set, the percent knob is divided by 0.75 up to unity: 0.375 / 0.75 = 0.5. From there
// it climbs to 1.4 at full. The names become part of the test names, so they must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    SpectralFeedback, FeedbackGains,
    ::testing::Values (GainCase { "PercentHalf", FeedbackType::percent, 0.5f, false, 0.5f, 0.5f, 0.5f },
                       GainCase { "PercentFull", FeedbackType::percent, 1.0f, false, 1.0f, 0.5f, 1.0f },
                       GainCase { "PercentOverAtThreeQuartersIsUnity", FeedbackType::percent, 0.75f, true, 1.0f, 0.5f, 1.0f },
                       GainCase { "PercentOverBelowThreeQuarters", FeedbackType::percent, 0.375f, true, 0.5f, 0.5f, 0.5f },
                       GainCase { "PercentOverFullIsOnePointFour", FeedbackType::percent, 1.0f, true, 1.4f, 0.5f, 1.4f },
                       GainCase { "RT24ZeroIsSilent", FeedbackType::rt24, 0.0f, false, -60.0f, 0.5f, 0.0f },
                       GainCase { "RT24ZeroOverIsSilent", FeedbackType::rt24, 0.0f, true, -60.0f, 0.5f, 0.0f },
                       // -30 dB per second: a band of 0.5 s is fed back at -15 dB.
                       GainCase { "RT24Half", FeedbackType::rt24, 0.5f, false, -30.0f, 0.5f, 0.17782794f },
                       GainCase { "RT24FullHoldsItsLevel", FeedbackType::rt24, 1.0f, false, 0.0f, 0.5f, 1.0f },
                       GainCase { "RT24OverAtThreeQuartersHolds", FeedbackType::rt24, 0.75f, true, 0.0f, 0.25f, 1.0f },
                       // +6 dB per second over 0.25 s: +1.5 dB per pass.
                       GainCase { "RT24OverFullGrows", FeedbackType::rt24, 1.0f, true, 6.0f, 0.25f, 1.18850223f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class FeedbackMix : public ::testing::Test
{
protected:
    // Unity gain lets the edge test compare mixed values with the stored ones exactly.
    void SetUp() override
    {
        feedback.prepare();
        feedback.setGain (1.0f);
    }

    /** Stores a frame with a partial in every band of channel 0, then mixes it into an empty frame. */
    void feedEveryBand()
    {
        rig.emptyFrame();
        for (int band = 0; band < 128; ++band)
            rig.putPartial (0, band * 32 + 3, 0.5f, 0.1f, 0.2f);

        feedback.store (rig.frame);
        // The same frame object serves as source and target. Emptying it after store() means that
        // whatever mix() leaves there came from the store.
        rig.emptyFrame();

        velqo::test::withoutAllocations ([&] { feedback.mix (rig.frame); });
    }

    SpectralRig rig { sampleRate, 0, false };
    SpectralFeedback feedback { rig.setup() };
};

TEST_F (FeedbackMix, ReachesOnlyTheBandsBetweenTheEdges)
{
    struct Case
    {
        float upper, lower;
        // Both ends are inclusive. Upper 0.25 ends at band 31 (0.244) because band 32 is at 0.252;
        // upper 0.75 ends at 95 (0.748). With upper below lower no band qualifies.
        int firstFed, lastFed; // -1: none
    };

    // Band b sits at p = b / 127: with lower 0.5 the first band fed is 64 (0.504), not 63 (0.496).
    for (const auto& c : { Case { 1.0f, 0.0f, 0, 127 }, Case { 1.0f, 0.5f, 64, 127 }, Case { 0.25f, 0.0f, 0, 31 },
                           Case { 0.75f, 0.25f, 32, 95 }, Case { 0.2f, 0.8f, -1, -1 } })
    {
        feedback.setBand (c.upper, c.lower);
        feedEveryBand();

        for (int band = 0; band < 128; ++band)
        {
            const auto fed = c.firstFed >= 0 && band >= c.firstFed && band <= c.lastFed;
            EXPECT_EQ (rig.amplitude (0, band * 32 + 3), fed ? 0.5f : 0.0f) << "band " << band << " lower " << c.lower;
            EXPECT_EQ (rig.residual (0, band), fed ? 0.2f : 0.0f) << "band " << band << " lower " << c.lower;
        }
    }
}

// Bin 100 is occupied in both frames: 0.3 + 0.5 * 0.5 = 0.55. Bin 200 is filled only in the stored
// one: 0.5 * 0.5 = 0.25. The residual of band 3, which holds bin 100, becomes 0.1 + 0.5 * 0.2 =
// 0.2.
TEST_F (FeedbackMix, AddsToWhatIsThereAndFillsWhatIsEmpty)
{
    rig.emptyFrame();
    rig.putPartial (0, 100, 0.5f, 0.1f, 0.2f);
    rig.putPartial (0, 200, 0.5f, 0.1f, 0.0f);
    feedback.setGain (0.5f);
    feedback.store (rig.frame);

    rig.emptyFrame();
    rig.putPartial (0, 100, 0.3f, 2.0f, 0.1f);
    feedback.mix (rig.frame);

    EXPECT_FLOAT_EQ (rig.amplitude (0, 100), 0.55f);                      // adds, keeps its own phase
    EXPECT_EQ (rig.frame.getPeakPhases().getSample (0, 100), 2.0f);
    EXPECT_FLOAT_EQ (rig.amplitude (0, 200), 0.25f);                      // empty bin takes the source's
    EXPECT_EQ (rig.frame.getPeakPhases().getSample (0, 200), 0.1f);
    EXPECT_FLOAT_EQ (rig.residual (0, 100 / 32), 0.2f);

    // What falls to the floor (-80 dB) after scaling is dropped.
    feedback.setGain (1.0e-5f);
    // The scaled amplitude is 0.5 * 0.00001 = 0.000005 and the residual 0.000002, both under the
    // floor of 0.0001.
    rig.emptyFrame();
    rig.putPartial (0, 100, 0.5f, 0.1f, 0.2f);
    feedback.store (rig.frame);
    rig.emptyFrame();
    feedback.mix (rig.frame);
    EXPECT_EQ (rig.amplitude (0, 100), 0.0f);
    EXPECT_EQ (rig.residual (0, 100 / 32), 0.0f);
}

//==============================================================================
/** Delay and feedback around each other as the processor runs them. */
class FeedbackLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no loop runs on a delay
        // without memory.
        ASSERT_GT (delay.setLength (0.5f, abort), 0.0f);
        feedback.prepare();
        feedback.setGain (1.0f);

        for (int channel = 0; channel < 2; ++channel)
            std::fill_n (delay.getDelayTimes (channel), 128, 3.0f * hopSeconds);
    }

    // The order sets the timing: store() comes last, so what leaves the delay in this hop can
    // re-enter no earlier than the next one.
    void runHop() noexcept
    {
        feedback.mix (rig.frame);
        delay.process (rig.frame);
        feedback.store (rig.frame);
    }

    SpectralRig rig { sampleRate, 0, false };
    // Declared before the delay, which is constructed with it, and so also destroyed after it.
    FakeMemoryServices services;
    SpectralDelay delay { rig.setup(), services };
    SpectralFeedback feedback { rig.setup() };
    std::atomic<bool> abort { false };
};

// The partial enters left at hop 0, leaves the delay at hop 3, is stored, re-enters at hop 4 and
// leaves at hop 7. With cross feed that second echo is on the right, the third at hop 11 on the
// left again.
TEST_F (FeedbackLoop, CrossFeedAlternatesTheChannels)
{
    for (const auto crossFeed : { false, true })
    {
        // Both parts still hold frames from the previous pass of this loop, which would otherwise
        // sound in the second string.
        delay.clear();
        feedback.clearStores();
        feedback.setCrossFeed (crossFeed);

        std::string heard;
        // Reserved up front because the 24 characters are appended inside the allocation guard.
        heard.reserve (64);

        velqo::test::withoutAllocations ([&] {
            for (int hop = 0; hop < 24; ++hop)
            {
                rig.emptyFrame();

                if (hop == 0)
                    rig.putPartial (0, 500, 0.5f, 0.1f, 0.2f);

                runHop();

                const auto left = rig.amplitude (0, 500) > 0.0f;
                const auto right = rig.amplitude (1, 500) > 0.0f;
                heard += left && right ? 'B' : left ? 'L' : right ? 'R' : '.';
            }
        });

        // Three hops of delay plus the hop the store holds the frame: an echo every fourth hop.
        EXPECT_EQ (heard, crossFeed ? "...L...R...L...R...L...R" : "...L...L...L...L...L...L") << crossFeed;
    }
}

TEST_F (FeedbackLoop, ZeroLatencyFeedsBackFramesAsOldAsTheReadOffset)
{
    // The rig was built with the last argument false. Switching it changes the setup the two parts
    // work from, so both are brought up to date before the loop runs.
    rig.manager.setupByResolution (sampleRate, 0, true);
    delay.prepare();
    feedback.clear();
    feedback.setGain (1.0f);
    ASSERT_TRUE (feedback.isRing());
    ASSERT_EQ (feedback.getRingLength(), 16);

    // At the minimum (one FFT length) a band comes out in its own frame; the
    // ring brings it back 16 frames later.
    for (int channel = 0; channel < 2; ++channel)
        std::fill_n (delay.getDelayTimes (channel), 128, delay.getMinimumDelay());

    std::vector<int> heardAt;

    // Fifty hops cover three returns, at 16, 32 and 48. There is no allocation guard here because
    // heardAt grows as it goes.
    for (int hop = 0; hop < 50; ++hop)
    {
        rig.emptyFrame();

        if (hop == 0)
            rig.putPartial (0, 500, 0.5f, 0.1f, 0.2f);

        runHop();

        if (rig.amplitude (0, 500) > 0.0f)
            heardAt.push_back (hop);
    }

    EXPECT_EQ (heardAt, (std::vector<int> { 0, 16, 32, 48 }));
}

//==============================================================================
struct OverFeedbackCase
{
    const char* name;
    FeedbackType type;
};

void PrintTo (const OverFeedbackCase& c, std::ostream* os) { *os << c.name; }

class MaximumOverFeedback : public ::testing::TestWithParam<OverFeedbackCase>
{
};

TEST_P (MaximumOverFeedback, StaysFiniteForAMinute)
{
    // 44.1 kHz at the finest resolution: hop 64, so a minute is some 41000 passes.
    SpectralRig rig { 44100.0, 0, false };
    FakeMemoryServices services;
    SpectralDelay delay { rig.setup(), services };
    SpectralFeedback feedback { rig.setup() };
    velqo::dsp::fd::SinusoidalSynthesis synthesis { rig.setup() };
    std::atomic<bool> abort { false };

    ASSERT_GT (delay.setLength (0.01f, abort), 0.0f);
    feedback.prepare();
    synthesis.prepare();
    // A fixed seed makes each run of the test repeat the same synthesis.
    synthesis.setRandomSeed (1);

    const auto hop = delay.getMinimumDelay();
    Times times (hop);
    for (int channel = 0; channel < 2; ++channel)
        std::fill_n (delay.getDelayTimes (channel), 128, hop);

    // 60 * 44100 / 64 is 41343.75, cut to 41343 hops.
    const auto hops = static_cast<int> (60.0 * 44100.0 / 64.0);
    auto finite = true;
    auto largest = 0.0f;

    velqo::test::withoutAllocations ([&] {
        for (int i = 0; i < hops; ++i)
        {
            feedback.setFeedback (1.0f, GetParam().type, true, times.block());
            rig.emptyFrame();

            // Only the first four hops bring input, alternating between the channels in 16 bands.
            // Everything later is the loop feeding itself.
            if (i < 4)
                for (int band = 0; band < 128; band += 8)
                    rig.putPartial (i % 2, band * 32 + 7, 0.9f, 0.0f, 0.3f);

            feedback.mix (rig.frame);
            delay.process (rig.frame);
            synthesis.synthesize (rig.frame);
            feedback.store (rig.frame);

            // Scanning the frame at intervals keeps the test quick. The last hop is included so
            // that the final state is always seen.
            if (i % 1000 == 0 || i == hops - 1)
            {
                const auto spectrum = rig.frame.getFrameSpectrum();
                for (size_t channel = 0; channel < spectrum.getNumChannels(); ++channel)
                    for (size_t k = 0; k < spectrum.getNumSamples(); ++k)
                        finite = finite && std::isfinite (spectrum.getSample (static_cast<int> (channel), static_cast<int> (k)));

                for (int channel = 0; channel < 2; ++channel)
                    for (int k = 0; k < 4096; ++k)
                    {
                        const auto a = rig.amplitude (channel, k);
                        finite = finite && std::isfinite (a);
                        // jmax keeps the old value when a is NaN, so the separate finite flag is
                        // what catches one.
                        largest = juce::jmax (largest, a);
                    }
            }
        }
    });

    EXPECT_TRUE (finite);
    EXPECT_LE (largest, SpectralFeedback::magnitudeCeiling);
    // Inputs peak at 0.9, so passing 10 proves that the loop gained level and that the ceiling
    // check above was not met by a loop that died away.
    EXPECT_GT (largest, 10.0f); // it did grow
}

INSTANTIATE_TEST_SUITE_P (SpectralFeedback, MaximumOverFeedback,
                          ::testing::Values (OverFeedbackCase { "Percent", FeedbackType::percent },
                                             OverFeedbackCase { "RT24", FeedbackType::rt24 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
