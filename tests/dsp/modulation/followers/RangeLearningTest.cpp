/*
 * Checks how a follower learns its input range from recent envelope values, and how that range
 * interacts with the stored range settings. A fake clock replaces real time, so that scripts of
 * timed values can test the margin, the two-second memory, the limit on stored values and the
 * pause between refreshes. The first tests call learnRange directly; the fixture tests go through
 * process and change settings in the value tree, which take effect once the pending messages are
 * delivered.
 */
#include "dsp/modulation/followers/Follower.h"

#include "FollowerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <vector>

using namespace velqo::dsp::modulation;
using velqo::test::BlockTransport;
using velqo::test::deliverPendingMessages;
using velqo::test::HandMadeFrame;
using velqo::test::makeModulatorTree;
using velqo::test::processWithoutAllocations;
using velqo::test::setStoredValue;
using velqo::utilities::TransportState;

namespace
{
// Shared by all followers of this file, because the clock is a plain function and cannot carry
// state. Each test sets it before the follower reads it.
std::atomic<juce::int64> fakeNow { 0 };

juce::int64 fakeClock() noexcept
{
    return fakeNow.load();
}

// A follower whose feature is set by the test. Transport and frame are ignored, so the range
// depends on the given values and times alone.
class LearningFollower : public Follower
{
public:
    explicit LearningFollower (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
    {
        setClock (&fakeClock);
    }

    float extractFeature (const TransportState&, const juce::dsp::AudioBlock<const float>&) override { return feature; }

    float feature = 0.0f;
};

struct Sample
{
    float value;
    juce::int64 timeMs;
};

using Script = std::vector<Sample>;

/** `count` values every `spacingMs` from `startMs`, value i from the function. */
Script series (int count, juce::int64 startMs, juce::int64 spacingMs, const std::function<float (int)>& valueAt)
{
    Script script;

    for (int i = 0; i < count; ++i)
        script.push_back ({ valueAt (i), startMs + i * spacingMs });

    return script;
}

// Appends without shifting times, so the second script has to start after the end of the first.
Script operator+ (Script first, const Script& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

void learn (Follower& follower, const Script& script)
{
    for (const auto& sample : script)
    {
        // The time has to be set before learnRange, which takes it from the clock and not from an
        // argument.
        fakeNow = sample.timeMs;
        velqo::test::withoutAllocations ([&] { follower.learnRange (sample.value); });
    }
}

struct LearnCase
{
    const char* name;
    // A function, so that the script is built when its test runs and not while the cases are
    // registered.
    std::function<Script()> script;
    float expectedMin;
    float expectedMax;
};

void PrintTo (const LearnCase& c, std::ostream* os)
{
    *os << c.name;
}

// Gives a value function for series that returns v at every index.
const auto constant = [] (float v) { return [v] (int) { return v; }; };

void expectRange (std::pair<float, float> range, float expectedMin, float expectedMax)
{
    EXPECT_NEAR (range.first, expectedMin, 1.0e-6f);
    EXPECT_NEAR (range.second, expectedMax, 1.0e-6f);
}
} // namespace

//==============================================================================
class RangeLearning : public ::testing::TestWithParam<LearnCase>
{
};

TEST_P (RangeLearning, CoversTheRecentEnvelopeWithAMargin)
{
    const auto& c = GetParam();
    LearningFollower follower (makeModulatorTree());

    learn (follower, c.script());

    expectRange (follower.getOutputRange(), c.expectedMin, c.expectedMax);
}

INSTANTIATE_TEST_SUITE_P (
    Histories, RangeLearning,
    ::testing::Values (
        LearnCase { "steady", [] { return series (100, 0, 10, constant (0.5f)); }, 0.475f, 0.525f },
        LearnCase { "moving", [] { return series (100, 0, 10, [] (int i) { return i % 2 == 0 ? 0.2f : 0.6f; }); }, 0.08f, 0.72f },
        LearnCase { "clippedAtTheTop", [] { return series (100, 0, 10, constant (0.99f)); }, 0.965f, 1.0f },
        LearnCase { "clippedAtTheBottom", [] { return series (100, 0, 10, constant (0.01f)); }, 0.0f, 0.035f },
        LearnCase { "forgetsAfterTwoSeconds",
                    [] {
                        return series (100, 0, 10, [] (int i) { return i % 2 == 0 ? 0.2f : 0.6f; })
                               + series (250, 1000, 10, constant (0.9f));
                    },
                    0.875f, 0.925f },
        LearnCase { "keepsAtMost512Values",
                    [] { return series (88, 0, 1, constant (0.1f)) + series (512, 88, 1, constant (0.5f)) + Script { { 0.5f, 700 } }; },
                    0.475f, 0.525f },
        LearnCase { "firstValueAtTimeZero", [] { return Script { { 0.3f, 0 } }; }, 0.275f, 0.325f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (RangeLearningTiming, RefreshesAtMostEvery101Milliseconds)
{
    LearningFollower follower (makeModulatorTree());
    const auto rangeAt = [&] (juce::int64 timeMs, float value) {
        learn (follower, { { value, timeMs } });
        return follower.getOutputRange();
    };

    const auto first = rangeAt (5000, 0.5f);
    expectRange (first, 0.475f, 0.525f);
    // 50 and 100 ms after the first refresh the range is still the same pair, so it is compared
    // exactly.
    EXPECT_EQ (rangeAt (5050, 0.9f), first);
    EXPECT_EQ (rangeAt (5100, 0.9f), first);

    const auto refreshed = rangeAt (5101, 0.9f);
    // The values now span 0.5 to 0.9, which gives a margin of 0.12; the upper end would be 1.02
    // and is cut to 1.
    EXPECT_NEAR (refreshed.first, 0.5f - 0.12f, 1.0e-6f);
    EXPECT_EQ (refreshed.second, 1.0f);

    // The next refresh counts from 5101, not from the first one.
    EXPECT_EQ (rangeAt (5201, 0.1f), refreshed);
    // 101 ms after the second refresh. The span of 0.8 gives a margin of 0.24, and 0.1 - 0.24 is
    // cut to 0.
    EXPECT_NEAR (rangeAt (5202, 0.1f).first, 0.0f, 1.0e-6f);
}

//==============================================================================
class LearningThroughProcess : public ::testing::Test
{
protected:
    LearningThroughProcess()
    {
        follower.setAttack (0.0f);
        follower.setRelease (0.0f);
    }

    void runBlock (float feature, juce::int64 timeMs)
    {
        fakeNow = timeMs;
        follower.feature = feature;
        processWithoutAllocations (follower, blocks.transport, frameData.frame());
    }

    // Declared before the follower, which is built from it. Copies of a ValueTree refer to the
    // same data, so writing here reaches the follower's settings.
    juce::ValueTree tree { makeModulatorTree() };
    LearningFollower follower { tree };
    BlockTransport blocks { 48000.0, 48000 }; // a second per block: the envelope jumps to the feature
    HandMadeFrame frameData;
};

TEST_F (LearningThroughProcess, LearnsTheInputRangeWithoutTouchingTheKeys)
{
    ASSERT_TRUE (follower.isLearnEnabled()) << "learning is on by default";

    runBlock (0.5f, 1000);
    expectRange (follower.getOutputRange(), 0.475f, 0.525f);
    EXPECT_NEAR (follower.getOutput (IModulate::preOutputRangeOutput), 0.0f, 1.0e-5f);

    runBlock (0.52f, 1200);
    expectRange (follower.getOutputRange(), 0.475f, 0.545f);
    // The envelope 0.52 lies 0.045 above the minimum of a range 0.07 wide, so 0.643 of the way up,
    // or 0.286 on the output's -1 to 1 scale.
    EXPECT_NEAR (follower.getOutput (IModulate::firstOutput), 2.0f * (0.045f / 0.07f) - 1.0f, 1.0e-4f);

    EXPECT_EQ (static_cast<double> (tree.getChildWithName (velqo::inputRangeMin)[velqo::value]), 0.0);
    EXPECT_EQ (static_cast<double> (tree.getChildWithName (velqo::inputRangeMax)[velqo::value]), 1.0);
}

TEST_F (LearningThroughProcess, SwitchingLearningOffKeepsTheLearnedRangeUntilTheKeysChange)
{
    runBlock (0.5f, 1000);
    const auto learned = follower.getOutputRange();

    setStoredValue (tree, velqo::learn, 0.0);
    deliverPendingMessages();
    ASSERT_FALSE (follower.isLearnEnabled());

    runBlock (0.9f, 3000);
    EXPECT_EQ (follower.getOutputRange(), learned) << "no learning while off";
    // 0.9 is above the learned maximum of 0.525 and is held at the top of the output.
    EXPECT_EQ (follower.getOutput (IModulate::preOutputRangeOutput), 1.0f);

    // The editor commits the range into the keys; then they rule.
    setStoredValue (tree, velqo::inputRangeMin, 0.25);
    setStoredValue (tree, velqo::inputRangeMax, 0.75);
    deliverPendingMessages();
    EXPECT_EQ (follower.getOutputRange(), std::make_pair (0.25f, 0.75f));

    runBlock (0.5f, 3200);
    EXPECT_NEAR (follower.getOutput (IModulate::preOutputRangeOutput), 0.0f, 1.0e-6f);

    // On again: the history left over (0.5 at 1000 ms is too old by now) and the new envelope.
    setStoredValue (tree, velqo::learn, 1.0);
    deliverPendingMessages();
    runBlock (0.6f, 3300);
    // Only 0.6 counts. Had the blocks at 3000 and 3200 ms been recorded while learning was off,
    // 0.9 and 0.5 would have widened the range.
    expectRange (follower.getOutputRange(), 0.575f, 0.625f);
}
