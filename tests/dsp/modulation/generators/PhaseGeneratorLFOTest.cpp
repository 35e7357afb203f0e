/*
 * Drives the phase generator block by block through a scripted host and checks the phase after
 * each step. Each test chooses settings, optionally gives the host a position, runs blocks and
 * compares the phase with a value worked out by hand. Two rules run through the tests: a block
 * advances the phase by the length of the block before it, and a pending reset is carried out only
 * once the host reports a position. A synced reset sets the phase from the host and does not
 * advance in that block, while an unsynced one goes to 0 and then advances.
 */
#include "GeneratorTestSupport.h"

#include "dsp/modulation/generators/PhaseGeneratorLFO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using velqo::dsp::utilities::PhaseGeneratorLFO;
using velqo::test::ScriptedHost;
using velqo::utilities::BPMDivision;
using velqo::utilities::BPMType;
using velqo::utilities::TransportState;

namespace
{
constexpr juce::int64 blockSize = 512;
// Phases set from the host are exact; advanced phases carry the rounding of
// the single-precision rates.
constexpr double lockedTolerance = 1.0e-12;
// Wider than the locked tolerance because the error of a rounded rate is multiplied by the number
// of samples passed.
constexpr double freeTolerance = 1.0e-9;

/** The distance of two phases on the circle. */
double circularDistance (double a, double b)
{
    // Both phases must lie in 0..1. A phase of 0.999999 against an expected 0 gives a plain
    // difference of 0.999999 but a distance of 0.000001, so rounding just short of a wrap does not
    // fail a test.
    const auto d = std::abs (a - b);
    return std::min (d, 1.0 - d);
}

// The generator's setters and getters work with plain integers, so the enumerators go in and are
// compared as indices.
int index (BPMType type) { return static_cast<int> (type); }
int index (BPMDivision division) { return static_cast<int> (division); }

class PhaseGeneratorTest : public ::testing::Test
{
protected:
    void runBlock (juce::int64 numSamples = blockSize)
    {
        host.runBlock (numSamples, [this] (const TransportState& transport) { generator.advance (transport); });
    }

    /** Cycles per sample of the tempo rate at a tempo. */
    static double tempoRate (BPMType type, BPMDivision division, double bpm, double sampleRate = 48000.0)
    {
        // The division factor is the cycle's length in quarter notes. One regular bar at 120 BPM
        // is 4 quarter notes or 2 seconds, so the rate is 120 / (60 * 4 * 48000), one cycle in
        // 96000 samples.
        return bpm / (60.0 * TransportState::getDivisionFactor (type, division) * sampleRate);
    }

    // GoogleTest builds a new fixture for every test, so each one begins with a host without a
    // position and a generator whose first reset is still pending.
    ScriptedHost host;
    PhaseGeneratorLFO generator;
};
} // namespace

//==============================================================================
TEST_F (PhaseGeneratorTest, StartsAtZeroWithAPendingResetAndItsDefaults)
{
    EXPECT_EQ (generator.getPhase(), 0.0);
    EXPECT_TRUE (generator.isResetRequested());
    EXPECT_TRUE (generator.isUsingBPM());
    EXPECT_TRUE (generator.isSynced());
    EXPECT_EQ (generator.getBPMType(), index (BPMType::Regular));
    EXPECT_EQ (generator.getBPMDivision(), index (BPMDivision::Quarter));
    EXPECT_EQ (generator.getFrequency(), 1.0f);
}

// Expected values are the distance travelled modulo one cycle. At 0.3 Hz, 11 blocks of 1000
// samples advance by 10000 samples, and 10000 * 0.3 / 48000 = 0.0625. The dotted four bars last 24
// quarter notes, 12 seconds at 120 BPM, so 300 * 480 samples, or 3 seconds, give 0.25.
TEST_F (PhaseGeneratorTest, FreeRunningRatesStepByThePreviousBlock)
{
    struct Case
    {
        const char* what;
        bool useBPM;
        float hz;
        BPMType type;
        BPMDivision division;
        double hostBPM; // 0: the host gives no position, the fallback tempo holds
        juce::int64 block;
        int blocks;
        double expected;
    };

    // The first block has no previous block, so n blocks advance by n - 1 block lengths.
    const Case cases[] = {
        { "1 Hz for one second", false, 1.0f, BPMType::Regular, BPMDivision::Quarter, 0.0, 480, 101, 0.0 },
        { "0.3 Hz for 10000 samples", false, 0.3f, BPMType::Regular, BPMDivision::Quarter, 0.0, 1000, 11, 0.0625 },
        { "4 Hz, odd blocks", false, 4.0f, BPMType::Regular, BPMDivision::Quarter, 0.0, 333, 58, std::fmod (57.0 * 333.0 * 4.0 / 48000.0, 1.0) },
        { "0.001 Hz does not stall", false, 0.001f, BPMType::Regular, BPMDivision::Quarter, 0.0, 480, 1001, 0.01 },
        { "dotted four bars at the fallback 120 BPM: 12 s cycle", true, 1.0f, BPMType::Dotted, BPMDivision::FourBars, 0.0, 480, 301, 0.25 },
        { "dotted four bars, a whole 12 s cycle", true, 1.0f, BPMType::Dotted, BPMDivision::FourBars, 0.0, 480, 1201, 0.0 },
        { "quarter notes at the host's 90 BPM", true, 1.0f, BPMType::Regular, BPMDivision::Quarter, 90.0, 480, 101, 0.5 },
        { "triplet eighths at the host's 150 BPM", true, 1.0f, BPMType::Triplet, BPMDivision::Eighth, 150.0, 256, 41,
          std::fmod (40.0 * 256.0 * 150.0 / (60.0 * (2.0 / 3.0) * 0.5 * 48000.0), 1.0) },
    };

    for (const auto& c : cases)
    {
        ScriptedHost caseHost;
        PhaseGeneratorLFO caseGenerator;
        // Without sync the first reset goes to 0 whatever the host's position is, so the cases
        // with and without a host tempo start from the same phase.
        caseGenerator.setSync (false);
        caseGenerator.setUseBPM (c.useBPM);
        caseGenerator.setFrequency (c.hz);
        caseGenerator.setBPMType (index (c.type));
        caseGenerator.setBPMDivision (index (c.division));

        if (c.hostBPM > 0.0)
            caseHost.setPosition (c.hostBPM, 0.0, 0, true);

        for (int i = 0; i < c.blocks; ++i)
            caseHost.runBlock (c.block, [&] (const TransportState& transport) { caseGenerator.advance (transport); });

        EXPECT_LT (circularDistance (caseGenerator.getPhase(), c.expected), 1.0e-6) << c.what << ": " << caseGenerator.getPhase();
        // The circular distance treats 1.0 and 0.0 as the same point, so only these two checks
        // catch a phase that reached 1.0 without wrapping.
        EXPECT_GE (caseGenerator.getPhase(), 0.0) << c.what;
        EXPECT_LT (caseGenerator.getPhase(), 1.0) << c.what;
    }
}

TEST_F (PhaseGeneratorTest, SyncedStartLocksToTheHostAndDoesNotAdvanceThatBlock)
{
    struct Case
    {
        BPMType type;
        BPMDivision division;
        double ppq;
        int numerator;
        int denominator;
        double expected;
    };

    // The expected phase is the fraction left of the quarter note position divided by the cycle
    // length. A dotted quarter lasts 1.5, so 2.25 / 1.5 = 1.5 gives 0.5; a triplet half lasts 4/3,
    // so 2 / (4/3) = 1.5 gives 0.5 as well.
    const Case cases[] = {
        { BPMType::Regular, BPMDivision::Quarter, 2.5, 4, 4, 0.5 },
        { BPMType::Regular, BPMDivision::OneBar, 6.0, 4, 4, 0.5 },
        { BPMType::Regular, BPMDivision::FourBars, 20.0, 4, 4, 0.25 },   // counted from the current four bars
        { BPMType::Dotted, BPMDivision::Quarter, 2.25, 4, 4, 0.5 },
        { BPMType::Triplet, BPMDivision::Half, 2.0, 4, 4, 0.5 },
        { BPMType::Dotted, BPMDivision::FourBars, 8.0, 4, 4, 1.0 / 3.0 },
        // In 3/4 the locked phase counts quarter notes, as the free-running rate does.
        { BPMType::Regular, BPMDivision::OneBar, 3.0, 3, 4, 0.75 },
        { BPMType::Regular, BPMDivision::Half, 13.0, 3, 4, 0.5 },
    };

    for (const auto& c : cases)
    {
        ScriptedHost caseHost;
        PhaseGeneratorLFO caseGenerator;
        caseGenerator.setBPMType (index (c.type));
        caseGenerator.setBPMDivision (index (c.division));
        const auto advance = [&] (const TransportState& transport) { caseGenerator.advance (transport); };

        // Stopped: the pending reset locks to quarter note 0, then the phase runs free.
        caseHost.setPosition (120.0, 0.0, 0, false, c.numerator, c.denominator);
        // The first block uses up the pending reset and stays at 0, and the other two move the
        // phase on. The lock checked below can then only come from the start of playback.
        for (int i = 0; i < 3; ++i)
            caseHost.runBlock (blockSize, advance);

        EXPECT_FALSE (caseGenerator.isResetRequested());
        EXPECT_GT (caseGenerator.getPhase(), 0.0) << "runs free between events";

        // Going from stopped to playing is the event that locks the phase again. The tight
        // tolerance that follows would fail if the block also advanced.
        caseHost.setPosition (120.0, c.ppq, 48000, true, c.numerator, c.denominator);
        caseHost.runBlock (blockSize, advance);
        EXPECT_NEAR (caseGenerator.getPhase(), c.expected, lockedTolerance) << "ppq " << c.ppq << " in " << c.numerator << "/" << c.denominator;

        caseHost.runBlock (blockSize, advance);
        EXPECT_NEAR (caseGenerator.getPhase(), c.expected + blockSize * tempoRate (c.type, c.division, 120.0), freeTolerance)
            << "the next block continues free";
    }
}

TEST_F (PhaseGeneratorTest, SyncedJumpWhilePlayingRelocks)
{
    generator.setBPMDivision (index (BPMDivision::OneBar));
    host.setPosition (120.0, 0.0, 0, true);

    // The first block locks to 0 and the other nine advance, which gives 9 * 512 / 96000 = 0.048.
    for (int i = 0; i < 10; ++i)
        runBlock();

    const auto rate = tempoRate (BPMType::Regular, BPMDivision::OneBar, 120.0);
    EXPECT_NEAR (generator.getPhase(), 9.0 * blockSize * rate, freeTolerance);

    // Quarter note 5 is one quarter note into the second bar, so the lock must give 0.25. Carrying
    // on from the old phase would give about 0.053.
    host.moveTo (5.0);
    runBlock();
    EXPECT_NEAR (generator.getPhase(), 0.25, lockedTolerance);

    runBlock();
    EXPECT_NEAR (generator.getPhase(), 0.25 + blockSize * rate, freeTolerance);
}

TEST_F (PhaseGeneratorTest, UnsyncedRestartGoesToZeroThenAdvancesInTheSameBlock)
{
    generator.setSync (false);
    generator.setBPMDivision (index (BPMDivision::OneBar));
    const auto rate = tempoRate (BPMType::Regular, BPMDivision::OneBar, 120.0);

    // Quarter note 6 would lock a synced one-bar phase to 0.5, so a result counted from 0 shows
    // that the position was not used.
    host.setPosition (120.0, 6.0, 144000, false);
    for (int i = 0; i < 5; ++i)
        runBlock();

    EXPECT_FALSE (generator.isResetRequested());
    EXPECT_NEAR (generator.getPhase(), 4.0 * blockSize * rate, freeTolerance) << "the reset went to 0 in the first block";

    host.play (true);
    // The shorter block tells the two lengths apart: the phase must move by the 512 samples of the
    // previous block, not by its own 256.
    runBlock (256);
    EXPECT_NEAR (generator.getPhase(), blockSize * rate, freeTolerance) << "start: 0, then the previous block's length";

    // Makes the previous block 512 samples long again. Without it the jump below would advance by
    // only 256 samples and the expected value would not hold.
    runBlock();
    host.moveTo (10.0);
    runBlock();
    EXPECT_NEAR (generator.getPhase(), blockSize * rate, freeTolerance) << "jump: the same";
}

TEST_F (PhaseGeneratorTest, ResetWaitsForTheFirstBlockWithAPosition)
{
    generator.setBPMDivision (index (BPMDivision::OneBar));
    const auto rate = tempoRate (BPMType::Regular, BPMDivision::OneBar, 120.0); // the fallback tempo

    for (int i = 0; i < 4; ++i)
        runBlock();

    EXPECT_TRUE (generator.isResetRequested()) << "the construction's request waits";
    EXPECT_NEAR (generator.getPhase(), 3.0 * blockSize * rate, freeTolerance) << "and the phase runs free meanwhile";

    // A second request while one is pending must neither stop the phase nor set it back.
    generator.requestReset();
    runBlock();
    EXPECT_TRUE (generator.isResetRequested());
    EXPECT_NEAR (generator.getPhase(), 4.0 * blockSize * rate, freeTolerance);

    // The host is stopped here, so a position alone is enough to carry out the waiting reset.
    // Quarter note 6 in a four-quarter cycle gives 0.5.
    host.setPosition (120.0, 6.0, 144000, false);
    runBlock();
    EXPECT_FALSE (generator.isResetRequested());
    EXPECT_NEAR (generator.getPhase(), 0.5, lockedTolerance) << "restarted once, from the host";

    runBlock();
    EXPECT_NEAR (generator.getPhase(), 0.5 + blockSize * rate, freeTolerance) << "and only once";
}

TEST_F (PhaseGeneratorTest, HertzRateLocksToTheHostsSampleTime)
{
    struct Case
    {
        float hz;
        juce::int64 timeInSamples;
        double expected;
    };

    // With a rate in hertz the phase is the fraction left of time * rate / 48000: sample 60000 at
    // 2 Hz is 2.5 cycles, hence 0.5. The quarter note position stays 0 in every case, so a lock to
    // it would give 0.
    const Case cases[] = {
        { 1.0f, 0, 0.0 },
        { 1.0f, 12000, 0.25 },
        { 2.0f, 60000, 0.5 },
        { 0.5f, 24000, 0.25 },
    };

    for (const auto& c : cases)
    {
        ScriptedHost caseHost;
        PhaseGeneratorLFO caseGenerator;
        caseGenerator.setUseBPM (false);
        caseGenerator.setFrequency (c.hz);
        caseGenerator.requestReset();

        caseHost.setPosition (120.0, 0.0, c.timeInSamples, true);
        caseHost.runBlock (blockSize, [&] (const TransportState& transport) { caseGenerator.advance (transport); });
        EXPECT_NEAR (caseGenerator.getPhase(), c.expected, lockedTolerance) << c.hz << " Hz at sample " << c.timeInSamples;
    }
}

TEST_F (PhaseGeneratorTest, AudioSuiteIsNeverLockedToTheHost)
{
    // The generator keeps its default sync setting, so the flag given to the transport has to be
    // what turns the lock off.
    host.transport.prepare (48000.0, true);
    generator.setBPMDivision (index (BPMDivision::OneBar));
    const auto rate = tempoRate (BPMType::Regular, BPMDivision::OneBar, 120.0);

    host.setPosition (120.0, 6.0, 144000, false);
    runBlock();
    runBlock();
    host.play (true);
    runBlock();

    // A lock to quarter note 6 would give 0.5, and no restart at all would give two block lengths.
    // One block length means that the start went to 0 and then advanced.
    EXPECT_NEAR (generator.getPhase(), blockSize * rate, freeTolerance);
}

TEST_F (PhaseGeneratorTest, WithoutSampleRateThePhaseStandsStill)
{
    // A rate divided by a sample rate of 0 would be infinite or not a number, and one such step
    // would spoil the phase for good. Both kinds of rate are tried on the same generator.
    ScriptedHost unprepared (0.0);
    generator.setSync (false);

    for (const auto useBPM : { true, false })
    {
        generator.setUseBPM (useBPM);

        for (int i = 0; i < 5; ++i)
            unprepared.runBlock (blockSize, [this] (const TransportState& transport) { generator.advance (transport); });

        EXPECT_EQ (generator.getPhase(), 0.0);
    }
}

TEST_F (PhaseGeneratorTest, SettersKeepTheLastValidSetting)
{
    // The values just below and just above the valid range are both ignored rather than clamped,
    // so the triplet setting must survive them.
    generator.setBPMType (index (BPMType::Triplet));
    generator.setBPMType (-1);
    generator.setBPMType (velqo::utilities::numBPMTypes);
    EXPECT_EQ (generator.getBPMType(), index (BPMType::Triplet));

    generator.setBPMDivision (index (BPMDivision::SixtyFourth));
    generator.setBPMDivision (velqo::utilities::numBPMDivisions);
    EXPECT_EQ (generator.getBPMDivision(), index (BPMDivision::SixtyFourth));

    generator.setFrequency (2.0f);
    generator.setFrequency (std::numeric_limits<float>::quiet_NaN());
    generator.setFrequency (std::numeric_limits<float>::infinity());
    EXPECT_EQ (generator.getFrequency(), 2.0f);
}

TEST_F (PhaseGeneratorTest, PhaseStaysInItsRangeAtTheFastestRates)
{
    generator.setSync (false);
    generator.setBPMType (index (BPMType::ElevenTuplet));
    generator.setBPMDivision (index (BPMDivision::SixtyFourth));
    host.setPosition (300.0, 0.0, 0, true);

    // The mix puts very short and very long steps next to each other. Even a regular sixty-fourth
    // lasts only 600 samples at 300 BPM and 48 kHz, so a step of 4096 samples passes more than six
    // cycles, and taking off a single 1 would not bring the phase back into range.
    const juce::int64 sizes[] = { 1, 7, 64, 333, 512, 4096 };

    for (int i = 0; i < 3000; ++i)
    {
        runBlock (sizes[i % 6]);
        ASSERT_GE (generator.getPhase(), 0.0);
        ASSERT_LT (generator.getPhase(), 1.0);
    }
}
