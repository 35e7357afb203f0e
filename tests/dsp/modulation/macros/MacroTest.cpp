/*
 * Checks a macro modulator from its two sides: settings arrive from a state tree or a bound host
 * parameter, and audio blocks publish the smoothed and skewed output. A setting written after
 * construction reaches the macro through a listener, so tests deliver pending messages before they
 * expect it. Each block is a transport update followed by a process call, since a glide step is
 * timed by the transport's previous block length. The audio calls run under an allocation guard,
 * and the last test runs both sides on separate threads.
 */
#include "dsp/modulation/macros/Macro.h"

#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/MessageLoop.h"
#include "core/parameters/TestProcessor.h"
#include "dsp/modulation/ModulationCurves.h"
#include "dsp/modulation/macros/MacroTestHelpers.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace velqo::dsp::modulation;
using velqo::test::deliverPendingMessages;
using velqo::test::getStoredValue;
using velqo::test::makeDefaultModulatorTree;
using velqo::test::setStoredValue;
using velqo::test::storedSigned;
using velqo::utilities::NormalisedAudioParameter;
using velqo::utilities::TransportState;
using velqo::utilities::ValueRange;

namespace
{
// Every test gets its own tree and transport. The transport starts unprepared, so a test that
// expects a glide must first call prepare with a sample rate. The macro is left to the test,
// because its constructor reads the keys written before it.
struct MacroFixture : public ::testing::Test
{
    juce::ValueTree modulatorTree = makeDefaultModulatorTree();
    TransportState transport;

    /** Runs blocks of one length, each after its transport update, under the
        allocation guard; returns the last output. */
    float runBlocks (Macro& macro, int numBlocks, juce::int64 blockSize)
    {
        velqo::test::withoutAllocations ([&] {
            for (int i = 0; i < numBlocks; ++i)
            {
                // The length given here times the following block, not this one: an update makes
                // the earlier length the previous one. The first block after prepare therefore has
                // no elapsed time to glide with.
                transport.update (nullptr, blockSize);
                macro.process (transport, {});
            }
        });

        return macro.getOutput (IModulate::firstOutput);
    }

    /** Sets the knob, skew and smoothing keys and lets the macro follow. */
    void setKnob (double plainValue, double smoothKey, double skewKey = 0.5)
    {
        // The tree stores 0..1, so a plain -0.5 is written as 0.25. A call without skewKey also
        // puts the skew back to 0.5, the straight line.
        setStoredValue (modulatorTree, velqo::macroValue, storedSigned (plainValue));
        setStoredValue (modulatorTree, velqo::smoothMacro, smoothKey);
        setStoredValue (modulatorTree, velqo::skewMacro, skewKey);
        // One delivery after all three writes lets the macro see the new settings together, before
        // the next block runs.
        deliverPendingMessages();
    }
};

// Copies of a juce::Value share one source, so a test keeps its own handle and writes through it
// to act as the host.
NormalisedAudioParameter makeMacroParameter (juce::Value value)
{
    return { "Macro_1", "Macro 1", ValueRange (0.5f, "Macro 1", {}, { 0.0f, 1.0f }), std::move (value) };
}

//==============================================================================
TEST_F (MacroFixture, NewMacroReadsItsKeys)
{
    // Written before construction, so no delivery is needed: the constructor reads the keys
    // itself. A stored 0.75 reads as 2 x 0.75 - 1 = 0.5.
    setStoredValue (modulatorTree, velqo::macroValue, 0.75);
    setStoredValue (modulatorTree, velqo::skewMacro, 0.8);
    setStoredValue (modulatorTree, velqo::smoothMacro, 0.5);

    const Macro macro (modulatorTree);

    EXPECT_FLOAT_EQ (macro.getMacroValue(), 0.5f);
    EXPECT_FLOAT_EQ (macro.getSkewMacro(), 0.8f) << "the skew is taken unconverted";
    EXPECT_NEAR (macro.getSmoothAmount(), 0.1365, 1.0e-4) << "the smoothing goes through the knob curve";
    EXPECT_EQ (macro.getNumOutputs(), 1);
    // The knob already reads 0.5 here, so -1 shows that construction alone publishes no output.
    EXPECT_EQ (macro.getOutput (IModulate::firstOutput), -1.0f) << "nothing is published before the first block";
    EXPECT_FALSE (macro.isAttachedToNAP());
}

TEST_F (MacroFixture, SmoothingCurveOfTheKey)
{
    // The expected amounts follow (40^key - 1) / 39. For key 0.25 that is (2.5149 - 1) / 39 =
    // 0.0388, so the lower half of the knob gives fine control.
    const std::pair<double, float> cases[] = { { 0.0, 0.0f }, { 0.25, 0.0388f }, { 0.5, 0.1365f }, { 1.0, 1.0f } };
    Macro macro (modulatorTree);

    for (const auto& [key, expected] : cases)
    {
        setStoredValue (modulatorTree, velqo::smoothMacro, key);
        deliverPendingMessages();
        EXPECT_NEAR (macro.getSmoothAmount(), expected, 1.0e-4f) << "key " << key;
    }

    // Relies on the last case having left the key at 1.0; the end of the curve must be exact, not
    // merely close.
    EXPECT_EQ (macro.getSmoothAmount(), 1.0f);
    // The rate falls in a straight line from 4 per second at amount 0 to 0.01 at amount 1, that is
    // 4 - 3.99 x amount. Amount 0.1365 gives about 3.455 per second, the 0.0345526 per 10 ms block
    // used further down.
    EXPECT_NEAR (Macro::getMaximumRatePerSecond (1.0f), 0.01, 1.0e-12);
    EXPECT_DOUBLE_EQ (Macro::getMaximumRatePerSecond (0.0f), 4.0);
}

//==============================================================================
TEST_F (MacroFixture, WithoutSmoothingTheOutputFollowsTheKnobWithinTheNextBlock)
{
    transport.prepare (48000.0, false);
    Macro macro (modulatorTree);

    struct Case
    {
        double knob;
        juce::int64 previousBlockSize;
    };

    // Block size 0 included: without smoothing there is nothing to time.
    const Case cases[] = { { 0.5, 480 }, { -1.0, 1 }, { 1.0, 4096 }, { -0.25, 0 }, { 0.0, 64 } };

    // The cases share one macro, so each starts from the knob before it. Going from 0.5 to -1
    // after a block of one sample shows that key 0 bypasses the rate: 4 per second would move only
    // 0.00008.
    for (const auto& c : cases)
    {
        setKnob (c.knob, 0.0);
        // This extra update makes the case's own length the previous one when runBlocks updates
        // again; otherwise the length left by the preceding case would count.
        transport.update (nullptr, c.previousBlockSize);
        EXPECT_FLOAT_EQ (runBlocks (macro, 1, c.previousBlockSize), static_cast<float> (c.knob))
            << "knob " << c.knob << ", blocks of " << c.previousBlockSize;
    }
}

// The expected step is (4 - 3.99 x amount) x blockSize / sampleRate, and the arrival is 2 / step
// rounded up. For key 0.01 at 44100 Hz with 4096 samples: 3.99616 x 0.09288 = 0.371162, and 2 /
// 0.371162 = 5.4, so 6 blocks.
struct GlideCase
{
    double smoothKey;
    double sampleRate;
    int blockSize;
    double expectedStepPerBlock;
    // Compared with a margin of 1 + count / 1000 in integer arithmetic: 1 block for 58, but 21 for
    // 20000, where float rounding has many steps to add up.
    int expectedBlocksToArrive;
};

class MacroGlide : public MacroFixture, public ::testing::WithParamInterface<GlideCase>
{
};

TEST_P (MacroGlide, FullSwingRisesAtTheSmoothingRate)
{
    const auto c = GetParam();
    transport.prepare (c.sampleRate, false);
    // Only the knob is written before construction, so the macro is still unsmoothed and can jump
    // to -1 in one block. Writing the smoothing key here as well would make it glide from its
    // starting value of 0.
    setStoredValue (modulatorTree, velqo::macroValue, storedSigned (-1.0));
    Macro macro (modulatorTree);
    ASSERT_FLOAT_EQ (runBlocks (macro, 1, c.blockSize), -1.0f) << "starts unsmoothed at -1";

    setKnob (1.0, c.smoothKey);
    // The unsmoothed block above has already given the transport a previous length, so this block
    // moves a full step. The distance from -1 is that step.
    const auto first = runBlocks (macro, 1, c.blockSize);
    // Near -1 a float resolves about 6e-8.
    EXPECT_NEAR (first + 1.0f, c.expectedStepPerBlock, c.expectedStepPerBlock * 1.0e-4 + 1.0e-7) << "the first step";

    // Count the blocks until arrival, on the audio side only.
    int blocks = 1;
    float value = first;
    float highest = first;
    bool fell = false;

    velqo::test::withoutAllocations ([&] {
        // Arrival means within 1e-6 of the target. The cap ends the loop if the glide stalls; the
        // longest case needs about 20000 blocks, well below it.
        while (value < 1.0f - 1.0e-6f && blocks < 100000)
        {
            transport.update (nullptr, c.blockSize);
            macro.process (transport, {});
            const auto next = macro.getOutput (IModulate::firstOutput);
            // Latches any backward move, which a look at the final value alone would miss.
            fell = fell || next < value;
            value = next;
            highest = std::max (highest, next);
            ++blocks;
        }
    });

    // The value adds one float step per block: allow its rounding over long glides.
    EXPECT_NEAR (blocks, c.expectedBlocksToArrive, 1 + c.expectedBlocksToArrive / 1000);
    EXPECT_FALSE (fell) << "the glide never turns back";
    EXPECT_LE (highest, 1.0f) << "and never overshoots";

    // Further blocks at the target must neither step past it nor drift away.
    EXPECT_FLOAT_EQ (runBlocks (macro, 3, c.blockSize), 1.0f) << "and stays";
}

// 48 kHz, 480 samples: 0.0001 per block at full smoothing (200 s from -1 to 1),
// 0.0346 at half (58 blocks, 0.58 s).
INSTANTIATE_TEST_SUITE_P (SmoothingAndBlockSizes,
                          MacroGlide,
                          ::testing::Values (GlideCase { 1.0, 48000.0, 480, 1.0e-4, 20000 },
                                             GlideCase { 0.5, 48000.0, 480, 0.0345526, 58 },
                                             GlideCase { 0.25, 44100.0, 64, 0.00558007, 359 },
                                             GlideCase { 0.5, 96000.0, 1024, 0.0368561, 55 },
                                             GlideCase { 0.01, 44100.0, 4096, 0.371162, 6 },
                                             GlideCase { 0.75, 48000.0, 16, 8.25020e-4, 2425 }));

TEST_F (MacroFixture, GlideDownwardsIsLimitedAlike)
{
    transport.prepare (48000.0, false);
    setStoredValue (modulatorTree, velqo::macroValue, storedSigned (1.0));
    Macro macro (modulatorTree);
    // Moves the unsmoothed value from 0 to 1 and supplies the previous length that the first glide
    // step needs.
    runBlocks (macro, 1, 480);

    setKnob (-1.0, 0.5);
    EXPECT_NEAR (runBlocks (macro, 1, 480), 1.0f - 0.0345526f, 1.0e-5f);
    // Nine more blocks make ten steps in all: 1 - 10 x 0.0345526 = 0.6545.
    EXPECT_NEAR (runBlocks (macro, 9, 480), 1.0f - 10.0f * 0.0345526f, 1.0e-4f);
}

TEST_F (MacroFixture, ChangingTheSmoothingMidGlideKeepsTheValue)
{
    transport.prepare (48000.0, false);
    setStoredValue (modulatorTree, velqo::macroValue, storedSigned (-1.0));
    Macro macro (modulatorTree);
    runBlocks (macro, 1, 480);

    setKnob (1.0, 0.5);
    // Ten steps up from -1 end near -0.6545, far from both ends, so a jump on the next change of
    // smoothing would show.
    const auto midway = runBlocks (macro, 10, 480);
    EXPECT_NEAR (midway, -1.0f + 10.0f * 0.0345526f, 1.0e-4f);

    // The knob is repeated and only the smoothing changes. At full smoothing a 10 ms block moves
    // 0.01 x 0.01 = 0.0001.
    setKnob (1.0, 1.0);
    EXPECT_NEAR (runBlocks (macro, 1, 480), midway + 1.0e-4f, 1.0e-6f) << "slower from where it was, no jump";

    setKnob (1.0, 0.0);
    // Compared exactly, because without smoothing the value is the target itself and not a sum of
    // steps.
    EXPECT_EQ (runBlocks (macro, 1, 480), 1.0f) << "no smoothing: at the target in the next block";
}

TEST_F (MacroFixture, WithoutTimingTheSmoothedValueHoldsButIsPublished)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        juce::int64 previousBlockSize;
    };

    // Each case takes away one part of the elapsed time, which is previous length / sample rate:
    // first the length is 0, then the rate is.
    const Case cases[] = { { "first block after preparing", 48000.0, 0 }, { "no sample rate yet", 0.0, 480 } };

    for (const auto& c : cases)
    {
        juce::ValueTree tree = makeDefaultModulatorTree();
        setStoredValue (tree, velqo::macroValue, storedSigned (1.0));
        setStoredValue (tree, velqo::smoothMacro, 0.5);
        Macro macro (tree);
        TransportState blockTransport;
        blockTransport.prepare (c.sampleRate, false);
        // Two updates are needed: this one supplies the previous length and the next one starts
        // the block that is processed.
        blockTransport.update (nullptr, c.previousBlockSize);
        blockTransport.update (nullptr, 480);

        velqo::test::withoutAllocations ([&] { macro.process (blockTransport, {}); });

        const auto output = macro.getOutput (IModulate::firstOutput);
        // The starting 0 is told apart from the -1 of a macro that has published nothing, so this
        // also proves that the block wrote its output.
        EXPECT_EQ (output, 0.0f) << c.name << ": the value starts at 0 and does not move";
        EXPECT_FALSE (std::isnan (output)) << c.name;
    }
}

//==============================================================================
struct SkewCase
{
    double knob;
    // 0.5 is the straight line; 0 bends a half down to 0.1365 and 1 bends it up to 0.8188.
    double skewKey;
    bool unipolar;
    float expected;
};

TEST_F (MacroFixture, SkewBendsTheOutput)
{
    const float straightHalf = 0.5f;
    const float upHalf = 0.8187920f;     // ln (1 + 39 x 0.5) / ln 40
    const float downHalf = 0.1365284f;   // (40^0.5 - 1) / 39

    // The unipolar case at knob 0 shows the difference between the modes: 0 lies at 0.5 of the
    // full range, is bent to 0.8188 and returns as 0.6376. In bipolar mode the magnitude is 0, so
    // it stays 0.
    const SkewCase cases[] = {
        { 0.5, 0.5, false, straightHalf },
        { 0.5, 0.5, true, straightHalf },
        { 0.5, 1.0, false, upHalf },
        { -0.5, 1.0, false, -upHalf },             // bipolar: the magnitude is bent, the sign kept
        { 0.5, 0.0, false, downHalf },
        { -0.5, 0.0, false, -downHalf },
        { 0.0, 1.0, true, 2.0f * upHalf - 1.0f },  // unipolar: -1..1 bent as one 0..1 range
        { -1.0, 1.0, true, -1.0f },
        { 1.0, 0.0, true, 1.0f },
        { 0.0, 1.0, false, 0.0f },
        { 1.0, 1.0, false, 1.0f },
    };

    transport.prepare (48000.0, false);
    Macro macro (modulatorTree);

    for (const auto& c : cases)
    {
        // Written before setKnob so that the delivery inside it covers this change too.
        setStoredValue (modulatorTree, velqo::unipolar, c.unipolar ? 1.0 : 0.0);
        setKnob (c.knob, 0.0, c.skewKey);

        const auto output = runBlocks (macro, 1, 256);
        const auto where = testing::Message() << "knob " << c.knob << ", skew " << c.skewKey << (c.unipolar ? ", unipolar" : ", bipolar");
        EXPECT_NEAR (output, c.expected, 1.0e-5f) << where;
        // Exact equality ties the macro to the shared curve function: a formula of its own could
        // round differently.
        EXPECT_EQ (output, applySkew (static_cast<float> (c.knob), static_cast<float> (c.skewKey), c.unipolar)) << where;
        // Mapping happens on reading and only when unipolar: an output of 0.5 reads as 0.75, while
        // a bipolar 0.5 stays 0.5.
        EXPECT_FLOAT_EQ (macro.getOutput (IModulate::firstOutput, true), c.unipolar ? 0.5f * output + 0.5f : output)
            << where << ": mapped reading";
    }
}

TEST_F (MacroFixture, SkewActsOnTheSmoothedValue)
{
    transport.prepare (48000.0, false);
    setStoredValue (modulatorTree, velqo::macroValue, storedSigned (-1.0));
    Macro macro (modulatorTree);
    runBlocks (macro, 1, 480);

    setKnob (1.0, 0.5, 1.0);
    // Twenty steps from -1 give -0.3089, which the skew bends to about -0.696. Skewing the target
    // instead would leave 1 at 1 and publish -0.3089, so the order of the two stages shows.
    const auto smoothed = -1.0f + 20.0f * 0.0345526f;
    EXPECT_NEAR (runBlocks (macro, 20, 480), applySkew (smoothed, 1.0f, false), 1.0e-4f);
}

//==============================================================================
TEST_F (MacroFixture, StoredValuesThatAreNotNumbersAreNotTaken)
{
    setStoredValue (modulatorTree, velqo::macroValue, 0.75);
    setStoredValue (modulatorTree, velqo::skewMacro, 0.8);
    setStoredValue (modulatorTree, velqo::smoothMacro, 0.5);
    Macro macro (modulatorTree);

    // Covers a missing value, text without a number, text with a number and a tail, and the two
    // kinds of non-finite double.
    const juce::var badValues[] = { juce::var(), juce::var ("abc"), juce::var ("0.5x"),
                                    juce::var (std::numeric_limits<double>::quiet_NaN()),
                                    juce::var (std::numeric_limits<double>::infinity()) };

    // The good values are written once, before the loop, so every round also shows that the
    // earlier bad ones left them in place.
    for (const auto& bad : badValues)
    {
        setStoredValue (modulatorTree, velqo::macroValue, bad);
        setStoredValue (modulatorTree, velqo::skewMacro, bad);
        setStoredValue (modulatorTree, velqo::smoothMacro, bad);
        EXPECT_NO_THROW (deliverPendingMessages());

        EXPECT_FLOAT_EQ (macro.getMacroValue(), 0.5f) << bad.toString();
        EXPECT_FLOAT_EQ (macro.getSkewMacro(), 0.8f) << bad.toString();
        EXPECT_NEAR (macro.getSmoothAmount(), 0.1365f, 1.0e-4f) << bad.toString();
    }

    // Text read back from XML is taken; values outside the range are clamped.
    setStoredValue (modulatorTree, velqo::macroValue, "0.25");
    setStoredValue (modulatorTree, velqo::skewMacro, 7.0);
    setStoredValue (modulatorTree, velqo::smoothMacro, -3.0);
    deliverPendingMessages();
    // "0.25" is 2 x 0.25 - 1 = -0.5. The 7.0 stops at the top of the range and the -3.0 at the
    // bottom, so finite numbers are limited rather than refused.
    EXPECT_FLOAT_EQ (macro.getMacroValue(), -0.5f);
    EXPECT_EQ (macro.getSkewMacro(), 1.0f);
    EXPECT_EQ (macro.getSmoothAmount(), 0.0f);
}

TEST (Macro, MissingKeysReadTheirDefaults)
{
    struct Case
    {
        const char* name;
        juce::ValueTree tree;
    };

    // The second tree is invalid, so the macro has no element at all to read or listen to.
    Case cases[] = { { "empty modulator element", juce::ValueTree (velqo::modulator) }, { "no element at all", juce::ValueTree() } };

    for (auto& c : cases)
    {
        Macro macro (c.tree);
        EXPECT_EQ (macro.getMacroValue(), 0.0f) << c.name;
        EXPECT_EQ (macro.getSkewMacro(), 0.5f) << c.name;
        EXPECT_EQ (macro.getSmoothAmount(), 0.0f) << c.name;

        TransportState transport;
        transport.prepare (44100.0, false);
        transport.update (nullptr, 128);
        velqo::test::withoutAllocations ([&] { macro.process (transport, {}); });
        // The default knob of 0 is published, not the -1 of an unwritten output.
        EXPECT_EQ (macro.getOutput (IModulate::firstOutput), 0.0f) << c.name;

        // The host still drives a macro whose state lacks the key.
        juce::Value hostValue (0.5);
        auto parameter = makeMacroParameter (hostValue);
        macro.attachToNAP (parameter);
        // 0.75 becomes 0.5 although there is no key to store it in, so the host's value cannot be
        // reaching the macro by way of the tree alone.
        hostValue.setValue (0.75);
        deliverPendingMessages();
        EXPECT_FLOAT_EQ (macro.getMacroValue(), 0.5f) << c.name;
    }
}

//==============================================================================
struct HostCase
{
    // A var, so that a case can hold text as well as a number.
    juce::var hostValue;
    float expectedMacroValue;
    // The key holds the normalised value after limiting: a host value of 1.5 is stored as 1.0 and
    // -2.0 as 0.0.
    double expectedStoredValue;
};

TEST_F (MacroFixture, HostParameterDrivesTheMacroAndTheKey)
{
    const HostCase cases[] = {
        { 0.75, 0.5f, 0.75 },  // "Macro 1" at 0.75 by automation
        { 0.0, -1.0f, 0.0 },
        { 1.0, 1.0f, 1.0 },
        { 0.25, -0.5f, 0.25 },
        { "0.625", 0.25f, 0.625 },  // a value read back from XML is text
        { 1.5, 1.0f, 1.0 },
        { -2.0, -1.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree = makeDefaultModulatorTree();
        // 0.5 is the middle of the parameter and plain 0 for the macro, so both sides start in
        // agreement.
        juce::Value hostValue (0.5);
        auto parameter = makeMacroParameter (hostValue);
        Macro macro (tree);
        macro.attachToNAP (parameter);
        EXPECT_TRUE (macro.isAttachedToNAP());

        hostValue.setValue (c.hostValue);
        EXPECT_EQ (macro.getMacroValue(), 0.0f) << "the change arrives on the message thread, later";
        deliverPendingMessages();

        EXPECT_FLOAT_EQ (macro.getMacroValue(), c.expectedMacroValue) << c.hostValue.toString();
        EXPECT_DOUBLE_EQ (static_cast<double> (getStoredValue (tree, velqo::macroValue)), c.expectedStoredValue) << c.hostValue.toString();
    }
}

TEST_F (MacroFixture, HostValuesThatAreNotNumbersAreIgnored)
{
    juce::Value hostValue (0.5);
    auto parameter = makeMacroParameter (hostValue);
    Macro macro (modulatorTree);
    macro.attachToNAP (parameter);
    // A valid change comes first and moves the macro off its default; a bad value that reset it to
    // 0 would then be noticed.
    hostValue.setValue (0.75);
    deliverPendingMessages();

    for (const auto& bad : { juce::var(), juce::var ("Macro"), juce::var (std::numeric_limits<double>::quiet_NaN()) })
    {
        hostValue.setValue (bad);
        EXPECT_NO_THROW (deliverPendingMessages());
        EXPECT_FLOAT_EQ (macro.getMacroValue(), 0.5f) << bad.toString();
        EXPECT_DOUBLE_EQ (static_cast<double> (getStoredValue (modulatorTree, velqo::macroValue)), 0.75) << bad.toString();
    }
}

TEST_F (MacroFixture, BindingSetsNothingUntilTheParameterChanges)
{
    setStoredValue (modulatorTree, velqo::macroValue, storedSigned (-0.5));
    // Differs from the key on purpose: had binding pushed the host's 0.9, the macro would read 0.8
    // instead of -0.5.
    juce::Value hostValue (0.9);
    auto parameter = makeMacroParameter (hostValue);
    Macro macro (modulatorTree);

    macro.attachToNAP (parameter);
    deliverPendingMessages();
    EXPECT_FLOAT_EQ (macro.getMacroValue(), -0.5f);
    EXPECT_DOUBLE_EQ (static_cast<double> (getStoredValue (modulatorTree, velqo::macroValue)), 0.25);

    // The key alone still moves the macro; the host's next change takes over.
    setKnob (0.5, 0.0);
    EXPECT_FLOAT_EQ (macro.getMacroValue(), 0.5f);
    hostValue.setValue (0.0);
    deliverPendingMessages();
    EXPECT_FLOAT_EQ (macro.getMacroValue(), -1.0f);
}

TEST_F (MacroFixture, BindingAgainReplacesTheFirstParameter)
{
    juce::Value firstValue (0.5), secondValue (0.5);
    auto first = makeMacroParameter (firstValue);
    auto second = makeMacroParameter (secondValue);
    Macro macro (modulatorTree);

    macro.attachToNAP (first);
    macro.attachToNAP (second);
    // Would give a macro value of 1 if the first binding were still listening.
    firstValue.setValue (1.0);
    deliverPendingMessages();
    EXPECT_EQ (macro.getMacroValue(), 0.0f) << "the first binding is gone";

    secondValue.setValue (0.0);
    deliverPendingMessages();
    EXPECT_EQ (macro.getMacroValue(), -1.0f);
}

TEST_F (MacroFixture, WithoutAHostParameterOnlyTheKeyDrivesTheMacro)
{
    // A slot without a macro parameter stays unbound; a parameter the manager
    // found no state element for keeps an empty value, which never changes.
    NormalisedAudioParameter parameter ("Macro_2", "Macro 2", ValueRange (0.0f, "Macro 2", {}, { 0.0f, 1.0f }));
    Macro unbound (modulatorTree);
    Macro boundToEmpty (modulatorTree);
    // This parameter was built without a juce::Value, so binding to it is allowed but brings no
    // changes.
    boundToEmpty.attachToNAP (parameter);

    parameter.setValue (0.75f);
    deliverPendingMessages();
    EXPECT_EQ (boundToEmpty.getMacroValue(), 0.0f);
    // 0.5 is the stored form of plain 0, so the parameter's 0.75 has not reached the key either.
    EXPECT_DOUBLE_EQ (static_cast<double> (getStoredValue (modulatorTree, velqo::macroValue)), 0.5);

    setKnob (-0.75, 0.0);
    EXPECT_FLOAT_EQ (unbound.getMacroValue(), -0.75f);
    EXPECT_FLOAT_EQ (boundToEmpty.getMacroValue(), -0.75f);
    EXPECT_FALSE (unbound.isAttachedToNAP());
}

TEST (Macro, HostAutomationThroughTheParameterContainer)
{
    velqo::test::TestProcessor processor;
    velqo::utilities::AudioParameterLayout layout;
    velqo::utilities::addFloatParameter (layout, "Macro_1", "Macro 1", { 0.0f, 1.0f }, 0.5f);
    velqo::utilities::AudioParameterValueTree parameters (processor, nullptr, "parameters", std::move (layout));

    auto* parameter = parameters.getParameter ("Macro_1");
    ASSERT_NE (parameter, nullptr);
    // Ties the parameter to the value property of its own state element. The macro hears the host
    // through that property, so this has to be in place before it is attached.
    parameter->bindValueObject (parameters.getState().getChildWithProperty ("id", "Macro_1").getPropertyAsValue (velqo::value, nullptr));

    auto modulatorTree = makeDefaultModulatorTree();
    Macro macro (modulatorTree);
    macro.attachToNAP (*parameter);

    // From the host: the value itself, then the container's flush into the state.
    parameter->setValueNotifyingHost (0.75f);

    // The flush comes some time after the host call, so this polls in turns of 20 ms, up to 100 of
    // them, and stops as soon as the macro leaves 0.
    for (int waited = 0; waited < 2000 && macro.getMacroValue() == 0.0f; waited += 20)
        deliverPendingMessages (20);

    EXPECT_FLOAT_EQ (macro.getMacroValue(), 0.5f);
    // Lets anything still queued behind the macro's change arrive before the key is read.
    deliverPendingMessages();
    EXPECT_DOUBLE_EQ (static_cast<double> (getStoredValue (modulatorTree, velqo::macroValue)), 0.75);
}

//==============================================================================
TEST_F (MacroFixture, MessageThreadChangesAndResetsWhileTheAudioThreadRuns)
{
    transport.prepare (48000.0, false);
    juce::Value hostValue (0.5);
    auto parameter = makeMacroParameter (hostValue);
    Macro macro (modulatorTree);
    macro.attachToNAP (parameter);

    std::atomic<bool> running { true };
    std::atomic<bool> outOfRange { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        // The thread has a transport of its own, so the macro is the only object both threads work
        // on, apart from the atomics.
        TransportState audioTransport;
        audioTransport.prepare (48000.0, false);
        velqo::test::withoutAllocations ([&] {
            while (running.load())
            {
                audioTransport.update (nullptr, 64);
                macro.process (audioTransport, {});
                const auto output = macro.getOutput (IModulate::firstOutput, true);

                // Written as a negated range test so that NaN, which fails both comparisons,
                // counts as out of range.
                if (!(output >= -1.0f && output <= 1.0f))
                    outOfRange.store (true);

                blocks.fetch_add (1);
            }
        });
    });

    // The settings cycle with periods 5, 3, 4 and 2, which line up again only after 60 turns, so
    // the 40 turns never repeat a combination.
    for (int i = 0; i < 40; ++i)
    {
        hostValue.setValue ((i % 5) / 4.0);
        setStoredValue (modulatorTree, velqo::smoothMacro, (i % 3) / 2.0);
        setStoredValue (modulatorTree, velqo::skewMacro, (i % 4) / 3.0);
        setStoredValue (modulatorTree, velqo::unipolar, static_cast<double> (i % 2));
        // Called from this thread while the other one may be in the middle of a block.
        macro.reset();
        deliverPendingMessages (2);
    }

    // The audio thread gets to run at least once after the last change.
    const auto blocksBefore = blocks.load();
    while (blocks.load() < blocksBefore + 10)
        std::this_thread::yield();

    // Must come before the join, which would otherwise wait forever on the running loop.
    running.store (false);
    audio.join();

    EXPECT_FALSE (outOfRange.load());
    EXPECT_GT (blocks.load(), 0);
}
} // namespace
