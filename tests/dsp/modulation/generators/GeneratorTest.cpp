/*
 * Checks the clock that generators share: its settings, its rate curve and its resets. PhaseProbe
 * exposes the phase as its output, so a test can run blocks on a ScriptedHost and read where the
 * clock stands. Settings are read from the tree at construction, and later changes arrive when
 * pending messages are delivered. A tempo value outside its enumeration throws during construction
 * but is dropped when it arrives later. A reset is a request that takes effect in the next
 * processed block.
 */
#include "GeneratorTestSupport.h"

#include "dsp/modulation/generators/Generator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

using namespace velqo::dsp::modulation;
using velqo::test::deliverPendingMessages;
using velqo::test::ScriptedHost;
using velqo::test::setStoredValue;
using velqo::test::storedEnum;
using velqo::utilities::BPMDivision;
using velqo::utilities::BPMType;
using velqo::utilities::numBPMDivisions;
using velqo::utilities::numBPMTypes;
using velqo::utilities::TransportState;

namespace
{
/** The smallest clocked kind: publishes its phase. */
class PhaseProbe final : public Generator
{
public:
    using Generator::Generator;

    // The output is the phase at the start of the block: a block that restarts publishes the
    // locked phase itself, and the block's length shows in the next one.
    void process (const TransportState& transport, const AnalysisFrame&) override
    {
        advance (transport);
        setOutput (firstOutput, static_cast<float> (getPhase()));
    }
};

// Fails if nothing is thrown or if the message differs. An exception that is not a
// std::runtime_error passes through and is reported by the test framework.
void expectBadEnumIndex (const std::function<void()>& construct, const char* what)
{
    try
    {
        construct();
        ADD_FAILURE() << what << ": no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ (std::string (error.what()), "Bad enum index") << what;
    }
}

struct GeneratorFixture : public ::testing::Test
{
    juce::ValueTree modulatorTree = velqo::test::makeDefaultModulatorTree();
};
} // namespace

//==============================================================================
TEST (GeneratorRateCurve, KnobCurveOfBase40From1mHzTo4Hz)
{
    struct Case
    {
        float normalised;
        float hz;
        float tolerance;
    };

    // The expected rates fit 0.001 + 3.999 * (40^x - 1) / 39. For x = 0.5, 40^x is 6.3246, so the
    // rate is 0.001 + 3.999 * 0.13653 = 0.5470 Hz.
    const Case cases[] = {
        { 0.0f, 0.001f, 1.0e-7f },
        { 0.25f, 0.1563f, 1.0e-4f },
        { 0.5f, 0.5470f, 1.0e-4f },
        { 0.75f, 1.529f, 1.0e-3f },
        { 1.0f, 4.0f, 1.0e-6f },
        // Clamped: the rate is always positive.
        { -1.0f, 0.001f, 1.0e-7f },
        { 2.0f, 4.0f, 1.0e-6f },
        { std::numeric_limits<float>::quiet_NaN(), 0.001f, 1.0e-7f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (Generator::rateFromNormalised (c.normalised), c.hz, c.tolerance) << c.normalised;

        // The round trip holds inside 0..1 only: 2.0 is clamped to 4 Hz, which maps back to 1.0.
        // NaN fails both comparisons and is skipped too.
        if (c.normalised >= 0.0f && c.normalised <= 1.0f)
        {
            EXPECT_NEAR (Generator::normalisedFromRate (Generator::rateFromNormalised (c.normalised)), c.normalised, 1.0e-5f) << c.normalised;
        }
    }

    // The inverse clamps as well: rates below the range and NaN give 0, rates above it give 1.
    EXPECT_EQ (Generator::normalisedFromRate (0.0f), 0.0f);
    EXPECT_EQ (Generator::normalisedFromRate (-3.0f), 0.0f);
    EXPECT_EQ (Generator::normalisedFromRate (100.0f), 1.0f);
    EXPECT_EQ (Generator::normalisedFromRate (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST_F (GeneratorFixture, DefaultTreeGivesTheDefaultClock)
{
    const PhaseProbe probe (modulatorTree);

    EXPECT_TRUE (probe.isUsingBPM());
    EXPECT_FLOAT_EQ (probe.getFrequency(), Generator::rateFromNormalised (0.5f));
    EXPECT_EQ (probe.getBPMType(), static_cast<int> (BPMType::Regular));
    EXPECT_EQ (probe.getBPMDivision(), static_cast<int> (BPMDivision::OneBar));
    EXPECT_TRUE (probe.isSynced());
    EXPECT_TRUE (probe.isResetRequested()) << "the first block after construction restarts";
}

TEST_F (GeneratorFixture, ConstructionReadsTheStoredClock)
{
    // Every value is the stored, normalised one: 1.0 for the frequency means the top of the knob,
    // 4 Hz. Each setting differs from its default, so a key that was not read would show.
    setStoredValue (modulatorTree, velqo::genUseBPM, 0.0);
    setStoredValue (modulatorTree, velqo::genFrequency, 1.0);
    setStoredValue (modulatorTree, velqo::genBPMType, storedEnum (static_cast<int> (BPMType::Triplet), numBPMTypes));
    setStoredValue (modulatorTree, velqo::genBPMDivision, storedEnum (static_cast<int> (BPMDivision::ThirtySecond), numBPMDivisions));
    setStoredValue (modulatorTree, velqo::sync, 0.0);

    const PhaseProbe probe (modulatorTree);

    EXPECT_FALSE (probe.isUsingBPM());
    EXPECT_FLOAT_EQ (probe.getFrequency(), 4.0f);
    EXPECT_EQ (probe.getBPMType(), static_cast<int> (BPMType::Triplet));
    EXPECT_EQ (probe.getBPMDivision(), static_cast<int> (BPMDivision::ThirtySecond));
    EXPECT_FALSE (probe.isSynced());
}

TEST_F (GeneratorFixture, ConstructionRefusesAStoredTempoValueOutsideItsEnumeration)
{
    // createCopy makes a separate tree. A plain ValueTree copy would share its data, and the bad
    // type would still be there when the division is tested.
    auto badType = modulatorTree.createCopy();
    setStoredValue (badType, velqo::genBPMType, 2.0);
    expectBadEnumIndex ([&] { PhaseProbe probe (badType); }, "type 2.0");

    auto badDivision = modulatorTree.createCopy();
    setStoredValue (badDivision, velqo::genBPMDivision, "not a number");
    expectBadEnumIndex ([&] { PhaseProbe probe (badDivision); }, "division text");
}

TEST_F (GeneratorFixture, LaterChangesArriveThroughTheAttachmentsAndBadValuesAreNotTaken)
{
    PhaseProbe probe (modulatorTree);

    // None of these is the default, so the checks after the damaged values can tell a kept setting
    // from one that fell back.
    setStoredValue (modulatorTree, velqo::genUseBPM, 0.0);
    setStoredValue (modulatorTree, velqo::genFrequency, 0.0);
    setStoredValue (modulatorTree, velqo::genBPMType, storedEnum (static_cast<int> (BPMType::Dotted), numBPMTypes));
    setStoredValue (modulatorTree, velqo::genBPMDivision, storedEnum (static_cast<int> (BPMDivision::FourBars), numBPMDivisions));
    setStoredValue (modulatorTree, velqo::sync, 0.0);
    // The listeners run here; before this the probe still has the settings from its construction.
    deliverPendingMessages();

    EXPECT_FALSE (probe.isUsingBPM());
    EXPECT_FLOAT_EQ (probe.getFrequency(), 0.001f);
    EXPECT_EQ (probe.getBPMType(), static_cast<int> (BPMType::Dotted));
    EXPECT_EQ (probe.getBPMDivision(), static_cast<int> (BPMDivision::FourBars));
    EXPECT_FALSE (probe.isSynced());

    // A damaged preset: every bad value is dropped inside the listener.
    setStoredValue (modulatorTree, velqo::genFrequency, "fast");
    setStoredValue (modulatorTree, velqo::genBPMType, 5.0);
    setStoredValue (modulatorTree, velqo::genBPMDivision, -3.0);
    EXPECT_NO_THROW (deliverPendingMessages());

    EXPECT_FLOAT_EQ (probe.getFrequency(), 0.001f);
    EXPECT_EQ (probe.getBPMType(), static_cast<int> (BPMType::Dotted));
    EXPECT_EQ (probe.getBPMDivision(), static_cast<int> (BPMDivision::FourBars));
}

TEST (Generator, MissingKeysKeepTheirDefaults)
{
    // An element with no children at all, so each setting has to come from the generator itself.
    juce::ValueTree bare (velqo::modulator);
    PhaseProbe probe (bare);

    EXPECT_TRUE (probe.isUsingBPM());
    EXPECT_FLOAT_EQ (probe.getFrequency(), Generator::rateFromNormalised (0.5f));
    EXPECT_EQ (probe.getBPMDivision(), static_cast<int> (BPMDivision::OneBar));

    ScriptedHost host;
    host.runBlock (probe, 512);
    // The first block restarts the clock at phase 0, so a second one is needed to see it move.
    host.runBlock (probe, 512);
    EXPECT_GT (probe.getOutput (0), 0.0f);
}

TEST_F (GeneratorFixture, ResetIsARequestTheAudioThreadHonoursAtItsNextBlock)
{
    PhaseProbe probe (modulatorTree);
    ScriptedHost host;

    // One bar at 120 BPM, quarter note 6: the locked phase is 0.5.
    host.setPosition (120.0, 6.0, 144000, false);
    host.runBlock (probe, 512);
    // The host is stopped, yet the phase runs on: 512 samples at 120 BPM are 0.02133 quarter
    // notes, or 0.00533 of a bar, so the output is about 0.5053.
    host.runBlock (probe, 512);
    EXPECT_FALSE (probe.isResetRequested());
    EXPECT_GT (probe.getOutput (0), 0.5f);

    probe.reset();
    EXPECT_TRUE (probe.isResetRequested());
    EXPECT_GT (probe.getOutput (0), 0.5f) << "nothing moves before the next block";

    host.runBlock (probe, 512);
    EXPECT_FALSE (probe.isResetRequested());
    // The restart locks to the unmoved host position again: quarter note 6 is 1.5 bars, which
    // leaves 0.5.
    EXPECT_FLOAT_EQ (probe.getOutput (0), 0.5f);
}

TEST_F (GeneratorFixture, ResetFromAnotherThreadWhileProcessingIsSafe)
{
    PhaseProbe probe (modulatorTree);
    ScriptedHost host;
    host.setPosition (120.0, 0.0, 0, true);

    // Atomic because the test thread clears it while the other thread polls it.
    std::atomic<bool> running { true };
    std::thread messageThread ([&] {
        while (running.load())
        {
            probe.reset();
            std::this_thread::yield();
        }
    });

    // Resets land at arbitrary points between and during these blocks, so no exact phase can be
    // expected, only that it stays in 0..1 with 1 excluded.
    for (int i = 0; i < 20000; ++i)
    {
        host.runBlock (probe, 64);
        const auto phase = probe.getPhase();
        ASSERT_TRUE (phase >= 0.0 && phase < 1.0) << phase;
    }

    running.store (false);
    messageThread.join();

    // With the other thread joined the result is predictable again: one reset at quarter note 2 of
    // a four-quarter bar gives 0.5.
    probe.reset();
    host.moveTo (2.0);
    host.runBlock (probe, 64);
    EXPECT_FLOAT_EQ (probe.getOutput (0), 0.5f);
}
