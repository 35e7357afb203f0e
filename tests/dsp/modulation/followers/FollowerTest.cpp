/*
 * Tests how a Follower turns a measured feature into its three outputs. A scripted subclass
 * returns the feature a test has set; for each active block the base class clamps it to 0..1,
 * moves an envelope towards it at the attack or release rate, and maps the envelope through an
 * input and an output range to -1..1. Settings come through setters, which act at once, or through
 * the modulator tree, where a change after construction needs its messages delivered.
 * Parameterised tests cover the rate curve, step response, clamping and ranges; the others cover
 * missing frames, reset, a second thread and damaged settings.
 */
#include "dsp/modulation/followers/Follower.h"

#include "FollowerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <ostream>
#include <thread>

using namespace velqo::dsp::modulation;
using velqo::test::BlockTransport;
using velqo::test::deliverPendingMessages;
using velqo::test::envelopeOf;
using velqo::test::HandMadeFrame;
using velqo::test::makeModulatorTree;
using velqo::test::processWithoutAllocations;
using velqo::test::setStoredValue;
using velqo::utilities::TransportState;

namespace
{
/** A follower whose feature the test sets, and which records what it was given. */
class ScriptedFollower : public Follower
{
public:
    // `withoutFrames` makes the base class measure even when a block brings no usable frame. By
    // default such a block is not measured.
    explicit ScriptedFollower (juce::ValueTree modulatorTree, bool withoutFrames = false)
        : Follower (std::move (modulatorTree), withoutFrames)
    {
    }

    // Called from process(), which the tests run under an allocation check, so it only stores
    // numbers.
    float extractFeature (const TransportState&, const juce::dsp::AudioBlock<const float>& view) override
    {
        ++calls;
        lastChannels = view.getNumChannels();
        lastLength = view.getNumSamples();
        // Needs a view of at least 2 channels and 8 samples. The base class turns away frames of
        // the wrong shape before it gets here.
        lastSpectrumValue = view.getSample (1, 7);
        return feature.load();
    }

    std::atomic<float> feature { 0.0f };
    std::atomic<int> calls { 0 };
    // Plain fields, unlike the atomics above: they are read only by a test that processes on its
    // own thread.
    size_t lastChannels = 0;
    size_t lastLength = 0;
    // Starts at -1, so a recorded 0 shows that a view was really read and held zeros.
    float lastSpectrumValue = -1.0f;
};

// Learning is on by default. With it off the input range stays where the test puts it, which exact
// output values depend on. The value is stored before the follower exists, so the constructor
// reads it and no message is needed.
juce::ValueTree makeTreeWithoutLearning()
{
    auto tree = makeModulatorTree();
    setStoredValue (tree, velqo::learn, 0.0);
    return tree;
}

// A block of a whole second at the fastest rates moves the envelope anywhere at once.
constexpr double instantRate = 48000.0;
// A block moves the envelope by at most rate * samples / sample rate. At the fastest rate, 4 per
// second, this one could cover the range four times, so it stops at the target.
constexpr int instantBlock = 48000;

// Uses the setters instead of the tree keys, so it works without delivering messages. Key 0 is the
// fastest rate.
void makeInstant (Follower& follower)
{
    follower.setAttack (0.0f);
    follower.setRelease (0.0f);
}

// `expected` is an output value in -1..1: an envelope of 0.75 gives 2 * 0.75 - 1 = 0.5. The three
// outputs agree while both ranges are 0..1, and also when a block has no frame and they all report
// -1.
void expectAllThree (const Follower& follower, float expected)
{
    EXPECT_FLOAT_EQ (follower.getOutput (IModulate::firstOutput), expected);
    EXPECT_FLOAT_EQ (follower.getOutput (IModulate::smoothedFeatureOutput), expected);
    EXPECT_FLOAT_EQ (follower.getOutput (IModulate::preOutputRangeOutput), expected);
}
} // namespace

//==============================================================================
struct RateCase
{
    float key;
    // Time for the envelope to travel from 0 to 1. The rate is its inverse, so 100 s means 0.01
    // per second.
    double secondsForFullRange;
};

// googletest finds this through argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failure would print the raw bytes of the case.
void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << "key " << c.key << " -> " << c.secondsForFullRange << " s";
}

class FollowerRateCurve : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (FollowerRateCurve, CrossesTheWholeRangeInTheGivenTime)
{
    const auto& c = GetParam();
    const auto seconds = 1.0 / static_cast<double> (Follower::rateFromKey (c.key));
    // The tolerance is half a percent of the expected time: 0.5 s at key 1 but only 0.00125 s at
    // key 0. One fixed tolerance could not suit both ends of the curve.
    EXPECT_NEAR (seconds, c.secondsForFullRange, c.secondsForFullRange * 0.005);
}

// The last two keys lie outside 0..1 and must give the time of the nearest end: 0.25 s for -2 and
// 100 s for 3.
INSTANTIATE_TEST_SUITE_P (Keys, FollowerRateCurve,
                          ::testing::Values (RateCase { 0.0f, 0.25 }, RateCase { 0.25f, 0.65 }, RateCase { 0.5f, 1.80 },
                                             RateCase { 0.75f, 6.06 }, RateCase { 1.0f, 100.0 },
                                             RateCase { -2.0f, 0.25 }, RateCase { 3.0f, 100.0 }));

//==============================================================================
struct StepCase
{
    double sampleRate;
    int blockSize;
    float attackKey;
    float releaseKey;
    int expectedRiseBlocks; // 0: compute from the rate
    // Follows the same rule for 0. A count written out here checks the rate curve as well, while a
    // computed one relies on the follower's own rate.
    int expectedFallBlocks;
};

void PrintTo (const StepCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, blocks of " << c.blockSize << ", attack " << c.attackKey << ", release " << c.releaseKey;
}

class FollowerStepResponse : public ::testing::TestWithParam<StepCase>
{
protected:
    // Runs blocks of a constant feature until the envelope reaches it;
    // checks that every block moves by exactly one step (the last one
    // stopping at the target) and returns the number of blocks.
    int blocksToReach (ScriptedFollower& follower, const TransportState& transport, float target, float expectedStep)
    {
        // The envelope goes on from where the last call left it, so the rise to 1 has to come
        // before the fall to 0. If it already sits at the target, no block runs and 0 is returned.
        follower.feature = target;
        const auto frame = frameData.frame();
        int blocks = 0;

        // The exact comparison works because the last step stops on the target instead of passing
        // it. The limit ends the loop if the envelope never arrives.
        while (envelopeOf (follower) != target && blocks < 100000)
        {
            const auto before = envelopeOf (follower);
            processWithoutAllocations (follower, transport, frame);
            ++blocks;

            const auto moved = std::abs (envelopeOf (follower) - before);
            const auto remaining = std::abs (target - before);

            // A full step is expected only when clearly more than one step remains. The small
            // margin covers a remainder that equals the step except for rounding, where the block
            // may already land on the target.
            if (remaining > expectedStep * 1.0001f)
                EXPECT_NEAR (moved, expectedStep, 2.0e-6f) << "block " << blocks;
            else
                EXPECT_EQ (envelopeOf (follower), target) << "block " << blocks;

            // Without learning and with the default ranges all three outputs agree.
            EXPECT_EQ (follower.getOutput (IModulate::firstOutput), follower.getOutput (IModulate::smoothedFeatureOutput));
            EXPECT_EQ (follower.getOutput (IModulate::preOutputRangeOutput), follower.getOutput (IModulate::smoothedFeatureOutput));
        }

        return blocks;
    }

    HandMadeFrame frameData;
};

TEST_P (FollowerStepResponse, RisesAndFallsAtTheKeyRates)
{
    const auto& c = GetParam();
    auto tree = makeTreeWithoutLearning();
    setStoredValue (tree, velqo::attack, static_cast<double> (c.attackKey));
    setStoredValue (tree, velqo::release, static_cast<double> (c.releaseKey));
    ScriptedFollower follower (tree);
    deliverPendingMessages();

    ASSERT_FLOAT_EQ (follower.getAttackRate(), Follower::rateFromKey (c.attackKey));
    ASSERT_FLOAT_EQ (follower.getReleaseRate(), Follower::rateFromKey (c.releaseKey));

    const BlockTransport blocks (c.sampleRate, c.blockSize);
    const auto n = static_cast<float> (c.blockSize);
    // Envelope movement per block: 480 samples at 48 kHz and a rate of 4 give 480 * 4 / 48000 =
    // 0.04, so 25 blocks cross the range.
    const auto riseStep = n * static_cast<float> (static_cast<double> (follower.getAttackRate()) / c.sampleRate);
    const auto fallStep = n * static_cast<float> (static_cast<double> (follower.getReleaseRate()) / c.sampleRate);

    const auto riseBlocks = blocksToReach (follower, blocks.transport, 1.0f, riseStep);
    // Rounded up, because a partial last step still takes a whole block. With 1024 samples at 44.1
    // kHz and a rate of 0.01, a step is about 0.000232 and 1 / step about 4306.6, so 4307 blocks
    // are expected.
    EXPECT_EQ (riseBlocks, c.expectedRiseBlocks > 0 ? c.expectedRiseBlocks : static_cast<int> (std::ceil (1.0 / riseStep)));

    const auto fallBlocks = blocksToReach (follower, blocks.transport, 0.0f, fallStep);
    EXPECT_EQ (fallBlocks, c.expectedFallBlocks > 0 ? c.expectedFallBlocks : static_cast<int> (std::ceil (1.0 / fallStep)));

    // The seconds that took, against the rate curve's promise.
    const auto blockSeconds = c.blockSize / c.sampleRate;
    // One block of tolerance, since the target can be reached partway through the last block: 181
    // blocks of 10 ms make 1.81 s, for a key that promises about 1.80 s.
    EXPECT_NEAR (riseBlocks * blockSeconds, 1.0 / follower.getAttackRate(), blockSeconds);
    EXPECT_NEAR (fallBlocks * blockSeconds, 1.0 / follower.getReleaseRate(), blockSeconds);
}

// The first row states its counts: at 100 blocks a second, 181 blocks for the 1.80 s key and 25
// for the 0.25 s key. The other rows vary sample rate, block size and keys and have their counts
// computed.
INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, FollowerStepResponse,
                          ::testing::Values (StepCase { 48000.0, 480, 0.5f, 0.0f, 181, 25 },
                                             StepCase { 44100.0, 64, 0.0f, 0.5f, 0, 0 },
                                             StepCase { 48000.0, 512, 0.25f, 0.75f, 0, 0 },
                                             StepCase { 44100.0, 441, 0.75f, 0.25f, 0, 0 },
                                             StepCase { 44100.0, 1024, 1.0f, 1.0f, 0, 0 }));

//==============================================================================
struct ClampCase
{
    const char* name;
    float feature;
    // In the envelope's own 0..1, not in the -1..1 of the outputs.
    float expectedEnvelope;
};

void PrintTo (const ClampCase& c, std::ostream* os)
{
    *os << c.name;
}

class FollowerFeatureClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P (FollowerFeatureClamp, ClampsBeforeSmoothing)
{
    const auto& c = GetParam();
    ScriptedFollower follower (makeTreeWithoutLearning());
    makeInstant (follower);
    const BlockTransport blocks (instantRate, instantBlock);
    HandMadeFrame frameData;

    // Brings the envelope to 0.5 first, so that an expected 0 shows a real fall and not an
    // envelope that never left its start.
    follower.feature = 0.5f;
    processWithoutAllocations (follower, blocks.transport, frameData.frame());
    follower.feature = c.feature;
    processWithoutAllocations (follower, blocks.transport, frameData.frame());

    EXPECT_EQ (envelopeOf (follower), c.expectedEnvelope);
    // An envelope of 1 gives 1, 0 gives -1 and 0.25 gives -0.5.
    expectAllThree (follower, 2.0f * c.expectedEnvelope - 1.0f);
}

// Infinities go to the nearer end and NaN counts as 0. The case names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Features, FollowerFeatureClamp,
                          ::testing::Values (ClampCase { "above1", 5.0f, 1.0f }, ClampCase { "below0", -3.0f, 0.0f },
                                             ClampCase { "inRange", 0.25f, 0.25f },
                                             ClampCase { "infinity", std::numeric_limits<float>::infinity(), 1.0f },
                                             ClampCase { "minusInfinity", -std::numeric_limits<float>::infinity(), 0.0f },
                                             ClampCase { "nan", std::numeric_limits<float>::quiet_NaN(), 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
class FollowerFrames : public ::testing::Test
{
protected:
    // Together with blocks of one second, this takes the envelope to the feature in a single
    // active block. Tests that want to see one small step set the slowest attack and use a shorter
    // block.
    FollowerFrames() { makeInstant (follower); }

    ScriptedFollower follower { makeTreeWithoutLearning() };
    BlockTransport blocks { instantRate, instantBlock };
    HandMadeFrame frameData;
};

TEST_F (FollowerFrames, AnInactiveFrameReportsMinusOneAndHoldsTheEnvelope)
{
    follower.feature = 0.5f;
    processWithoutAllocations (follower, blocks.transport, frameData.frame());
    ASSERT_EQ (follower.calls.load(), 1);

    // The view has the right shape and only the active flag is false. The outputs drop to -1 while
    // the envelope stays at 0.5, so the held value shows only in the next active block.
    processWithoutAllocations (follower, blocks.transport, AnalysisFrame { frameData.view(), false });
    expectAllThree (follower, -1.0f);
    EXPECT_EQ (follower.calls.load(), 1) << "no measurement without a frame";

    // The next active block continues from the held envelope (0.5), not from -1 or 0.
    follower.setAttack (1.0f);
    follower.feature = 1.0f;
    const BlockTransport slow (48000.0, 480);
    processWithoutAllocations (follower, slow.transport, frameData.frame());
    // One step at the slowest attack is 480 * 0.01 / 48000 = 0.0001, so 0.5001 is expected. A
    // start from 0 would give 0.0001.
    EXPECT_NEAR (envelopeOf (follower), 0.5f + 480.0f * 0.01f / 48000.0f, 1.0e-6f);
}

TEST_F (FollowerFrames, AFrameOfTheWrongShapeCountsAsNoFrame)
{
    juce::AudioBuffer<float> oneChannel (1, Follower::frameSize);
    juce::AudioBuffer<float> shortFrame (2, 100);
    oneChannel.clear();
    shortFrame.clear();

    // If a block were measured, 0.5 would give outputs of 0, so -1 shows that it was treated as
    // having no frame.
    follower.feature = 0.5f;
    processWithoutAllocations (follower, blocks.transport, AnalysisFrame { juce::dsp::AudioBlock<const float> (oneChannel), true });
    expectAllThree (follower, -1.0f);
    processWithoutAllocations (follower, blocks.transport, AnalysisFrame { juce::dsp::AudioBlock<const float> (shortFrame), true });
    expectAllThree (follower, -1.0f);
    processWithoutAllocations (follower, blocks.transport, AnalysisFrame {});
    expectAllThree (follower, -1.0f);

    EXPECT_EQ (follower.calls.load(), 0);
}

TEST (FollowerWithoutFrame, MeasuresAZeroedViewWhenItRunsWithoutFrames)
{
    ScriptedFollower follower (makeTreeWithoutLearning(), true);
    makeInstant (follower);
    const BlockTransport blocks (instantRate, instantBlock);

    follower.feature = 0.75f;
    // The missing frame must be replaced by zeros in the full shape of 2 channels by frameSize, so
    // that extractFeature() can index the view as usual.
    processWithoutAllocations (follower, blocks.transport, AnalysisFrame {});

    EXPECT_EQ (follower.calls.load(), 1);
    EXPECT_EQ (follower.lastChannels, 2u);
    EXPECT_EQ (follower.lastLength, static_cast<size_t> (Follower::frameSize));
    EXPECT_EQ (follower.lastSpectrumValue, 0.0f);
    expectAllThree (follower, 0.5f);
}

TEST_F (FollowerFrames, APreviousBlockOfNoSamplesKeepsTheEnvelope)
{
    follower.feature = 0.25f;
    processWithoutAllocations (follower, blocks.transport, frameData.frame());

    TransportState firstBlock; // right after preparing: no previous block
    firstBlock.prepare (48000.0, false);
    // Announces a block of 512 samples, yet the previous size is still 0. The envelope's step
    // comes from the previous block, so it is 0 here: the envelope stays at 0.25 and the outputs
    // at -0.5, although the feature asks for 1.
    firstBlock.update (nullptr, 512);
    ASSERT_EQ (firstBlock.getPreviousBlockSize(), 0);

    follower.feature = 1.0f;
    processWithoutAllocations (follower, firstBlock, frameData.frame());
    expectAllThree (follower, -0.5f);
    EXPECT_EQ (follower.calls.load(), 2) << "the feature is still measured";
}

TEST_F (FollowerFrames, ResetClearsTheEnvelopeButKeepsTheLearnedRange)
{
    follower.feature = 0.7f;
    processWithoutAllocations (follower, blocks.transport, frameData.frame());
    ASSERT_FLOAT_EQ (envelopeOf (follower), 0.7f);

    // Learning is off in this fixture, so the range is set by hand. reset() has to leave both ends
    // alone.
    follower.setInputMin (0.2f);
    follower.setInputMax (0.9f);
    follower.reset();
    // Despite its name, getOutputRange() returns the ends of the input range. getOutputRangeEnds()
    // returns those of the output range.
    EXPECT_EQ (follower.getOutputRange(), std::make_pair (0.2f, 0.9f));

    // Rising again from 0 at the slowest attack: one step above 0, not above 0.7.
    follower.setAttack (1.0f);
    const BlockTransport slow (48000.0, 480);
    processWithoutAllocations (follower, slow.transport, frameData.frame());
    // The feature is still 0.7, so without the reset the envelope would stay there. From 0, one
    // slow step gives 0.0001.
    EXPECT_NEAR (envelopeOf (follower), 480.0f * 0.01f / 48000.0f, 1.0e-7f);
}

TEST_F (FollowerFrames, ResetFromAnotherThreadWhileProcessing)
{
    follower.feature = 1.0f;
    // The two atomics steer the threads in opposite directions: the audio thread clears `running`
    // to end the reset loop, and `resets` lets the audio loop end. This thread must therefore keep
    // resetting until `running` is false.
    std::atomic<bool> running { true };
    std::atomic<int> resets { 0 };

    // The audio side keeps going until resets really came in while it ran,
    // however the two threads are scheduled.
    std::thread audio ([&] {
        const auto frame = frameData.frame();
        velqo::test::withoutAllocations ([&] {
            for (int block = 0; block < 20000 || resets.load() < 100; ++block)
                follower.process (blocks.transport, frame);
        });
        running = false;
    });

    while (running.load())
    {
        follower.reset();
        ++resets;
        // Gives the audio thread a chance to run between two resets, also on a machine with few
        // cores.
        std::this_thread::yield();
    }

    // From here on this thread is the only one using the follower, so it may call process() itself
    // again.
    audio.join();
    EXPECT_GE (resets.load(), 100);

    // Every block, reset or not, rose to the target at once.
    EXPECT_EQ (envelopeOf (follower), 1.0f);

    // A reset asked for while nothing runs takes effect with the next block.
    follower.reset();
    // The slowest attack makes the reset visible. At the instant rate the envelope would be back
    // at 1 by the end of the block.
    follower.setAttack (1.0f);
    const BlockTransport slow (48000.0, 480);
    processWithoutAllocations (follower, slow.transport, frameData.frame());
    EXPECT_NEAR (envelopeOf (follower), 480.0f * 0.01f / 48000.0f, 1.0e-7f);
}

//==============================================================================
struct RangeCase
{
    const char* name;
    // Ends of both ranges in 0..1. The input range is applied to the envelope first, and the
    // output range to that result.
    float inputMin, inputMax, outputMin, outputMax;
    float envelope;
    float expectedPreOutputRange; // value 4
    float expectedOutput;         // value 0
};

void PrintTo (const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FollowerRanges : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P (FollowerRanges, MapThroughTheInputThenTheOutputRange)
{
    const auto& c = GetParam();
    auto tree = makeTreeWithoutLearning();
    ScriptedFollower follower (tree);
    makeInstant (follower);

    // Through the keys, as the editor sets them.
    setStoredValue (tree, velqo::inputRangeMin, static_cast<double> (c.inputMin));
    setStoredValue (tree, velqo::inputRangeMax, static_cast<double> (c.inputMax));
    setStoredValue (tree, velqo::outputRangeMin, static_cast<double> (c.outputMin));
    setStoredValue (tree, velqo::outputRangeMax, static_cast<double> (c.outputMax));
    deliverPendingMessages();
    // Confirms that the keys have arrived before the block runs, so a wrong output below points to
    // the mapping and not to the settings.
    ASSERT_EQ (follower.getOutputRange(), std::make_pair (c.inputMin, c.inputMax));
    ASSERT_EQ (follower.getOutputRangeEnds(), std::make_pair (c.outputMin, c.outputMax));

    const BlockTransport blocks (instantRate, instantBlock);
    HandMadeFrame frameData;
    follower.feature = c.envelope;
    processWithoutAllocations (follower, blocks.transport, frameData.frame());

    // This output passes by both ranges, so it depends on the envelope alone in each case.
    EXPECT_FLOAT_EQ (follower.getOutput (IModulate::smoothedFeatureOutput), 2.0f * c.envelope - 1.0f);
    EXPECT_NEAR (follower.getOutput (IModulate::preOutputRangeOutput), c.expectedPreOutputRange, 1.0e-6f);
    EXPECT_NEAR (follower.getOutput (IModulate::firstOutput), c.expectedOutput, 1.0e-6f);
}

// A window maps its span to -1..1 and clamps outside it: 0.4 is halfway through 0.2..0.6 and gives
// 0, while 0.9 lies above and gives 1. An empty or reversed input range is passed over: 0.7 gives
// 2 * 0.7 - 1 = 0.4. Equal output ends at 0.3 give 2 * 0.3 - 1 = -0.4 for both envelopes. Reversed
// output ends, 0.8 to 0.2, switch at the first: 0.5 gives -1 and 0.85 gives 1.
INSTANTIATE_TEST_SUITE_P (
    Ranges, FollowerRanges,
    ::testing::Values (RangeCase { "defaults", 0.0f, 1.0f, 0.0f, 1.0f, 0.25f, -0.5f, -0.5f },
                       RangeCase { "inputWindowMiddle", 0.2f, 0.6f, 0.0f, 1.0f, 0.4f, 0.0f, 0.0f },
                       RangeCase { "inputWindowBelow", 0.2f, 0.6f, 0.0f, 1.0f, 0.1f, -1.0f, -1.0f },
                       RangeCase { "inputWindowAbove", 0.2f, 0.6f, 0.0f, 1.0f, 0.9f, 1.0f, 1.0f },
                       RangeCase { "emptyInputRangePasses", 0.3f, 0.3f, 0.0f, 1.0f, 0.7f, 0.4f, 0.4f },
                       RangeCase { "reversedInputRangePasses", 0.6f, 0.2f, 0.0f, 1.0f, 0.7f, 0.4f, 0.4f },
                       RangeCase { "equalOutputEndsAbove", 0.0f, 1.0f, 0.3f, 0.3f, 0.9f, 0.8f, -0.4f },
                       RangeCase { "equalOutputEndsBelow", 0.0f, 1.0f, 0.3f, 0.3f, 0.1f, -0.8f, -0.4f },
                       RangeCase { "reversedOutputBelowItsStart", 0.0f, 1.0f, 0.8f, 0.2f, 0.5f, 0.0f, -1.0f },
                       RangeCase { "reversedOutputFromItsStart", 0.0f, 1.0f, 0.8f, 0.2f, 0.85f, 0.7f, 1.0f },
                       RangeCase { "outputWindowMiddle", 0.0f, 1.0f, 0.25f, 0.75f, 0.5f, 0.0f, 0.0f },
                       RangeCase { "outputWindowBelow", 0.0f, 1.0f, 0.25f, 0.75f, 0.1f, -0.8f, -1.0f },
                       RangeCase { "outputWindowAbove", 0.0f, 1.0f, 0.25f, 0.75f, 0.9f, 0.8f, 1.0f },
                       RangeCase { "bothWindows", 0.2f, 0.6f, 0.25f, 0.75f, 0.4f, 0.0f, 0.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (FollowerSettings, ReadsTheKeysAtConstructionAndFollowsThem)
{
    auto tree = makeModulatorTree();
    setStoredValue (tree, velqo::attack, 0.25);
    setStoredValue (tree, velqo::release, 0.75);
    setStoredValue (tree, velqo::learn, 0.0);
    ScriptedFollower follower (tree);

    // No messages have been delivered yet, so these values must come from the constructor.
    EXPECT_FLOAT_EQ (follower.getAttackRate(), Follower::rateFromKey (0.25f));
    EXPECT_FLOAT_EQ (follower.getReleaseRate(), Follower::rateFromKey (0.75f));
    EXPECT_FALSE (follower.isLearnEnabled());

    // Trees read back from XML hold text.
    setStoredValue (tree, velqo::attack, "0");
    setStoredValue (tree, velqo::learn, "1");
    deliverPendingMessages();
    // The text "0" is read as key 0, which crosses the range in 0.25 s and so has a rate of 4 per
    // second.
    EXPECT_FLOAT_EQ (follower.getAttackRate(), 4.0f);
    EXPECT_TRUE (follower.isLearnEnabled());
}

TEST (FollowerSettings, ADamagedValueIsNotTaken)
{
    auto tree = makeModulatorTree();
    ScriptedFollower follower (tree);
    const auto defaultRate = Follower::rateFromKey (0.5f);
    ASSERT_FLOAT_EQ (follower.getAttackRate(), defaultRate);

    // JUCE's plain conversion turns such text into 0, which would give the fastest attack, 4 per
    // second. Finding the default rate below shows that the value was refused, not converted.
    setStoredValue (tree, velqo::attack, "fast");
    setStoredValue (tree, velqo::inputRangeMin, juce::var());
    setStoredValue (tree, velqo::outputRangeMax, "[0.5]");
    deliverPendingMessages();

    EXPECT_FLOAT_EQ (follower.getAttackRate(), defaultRate);
    EXPECT_EQ (follower.getOutputRange().first, 0.0f);
    EXPECT_EQ (follower.getOutputRangeEnds().second, 1.0f);

    // The setters refuse values that are not finite as well, and the earlier value stays in place.
    follower.setInputMax (std::numeric_limits<float>::quiet_NaN());
    follower.setAttack (std::numeric_limits<float>::infinity());
    EXPECT_EQ (follower.getOutputRange().second, 1.0f);
    EXPECT_FLOAT_EQ (follower.getAttackRate(), defaultRate);
}

TEST (FollowerSettings, AModulatorWithoutSettingsUsesTheDefaults)
{
    // A bare element with no properties or children, so each setting has to fall back to its
    // default without a tree to read from.
    ScriptedFollower follower (juce::ValueTree (velqo::modulator));

    EXPECT_FLOAT_EQ (follower.getAttackRate(), Follower::rateFromKey (0.5f));
    EXPECT_FLOAT_EQ (follower.getReleaseRate(), Follower::rateFromKey (0.5f));
    EXPECT_TRUE (follower.isLearnEnabled());
    EXPECT_EQ (follower.getOutputRange(), std::make_pair (0.0f, 1.0f));
    EXPECT_EQ (follower.getOutputRangeEnds(), std::make_pair (0.0f, 1.0f));

    const BlockTransport blocks (48000.0, 480);
    HandMadeFrame frameData;
    follower.feature = 1.0f;
    processWithoutAllocations (follower, blocks.transport, frameData.frame());
    // Only movement is checked. At the default attack one 10 ms block raises the envelope by about
    // 0.0056, enough to show that the follower runs without stored settings.
    EXPECT_GT (envelopeOf (follower), 0.0f);
}
