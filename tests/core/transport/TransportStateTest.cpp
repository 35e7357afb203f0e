/*
 * Feeds a transport tracker scripted host positions, block by block, and checks the tempo, bar
 * length, phases, events and note lengths it derives. The fixture prepares the tracker at 48 kHz;
 * runBlock() then stores a position in the play head and calls update(), which reads it. The
 * tracker carries state from one block to the next, so the order of blocks and the sample times
 * given to them decide what counts as a start, a stop, a jump or a tempo change. setPosition()
 * afterwards moves within the current block.
 */
#include "core/transport/TransportState.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using velqo::utilities::BPMDivision;
using velqo::utilities::BPMType;
using velqo::utilities::TransportState;
using PositionInfo = juce::AudioPlayHead::PositionInfo;

namespace
{
// At this rate and 120 BPM one quarter note is 24000 samples, which many of the expected values
// below build on.
constexpr double testSampleRate = 48000.0;

/** A play head that answers whatever the test scripted, or nothing. */
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    // Left empty, it makes getPosition() answer with no position, which is a different case from
    // passing a null play head to update().
    juce::Optional<PositionInfo> info;
};

// Sets the four optional fields that a position needs to count as complete, plus the playing flag.
// Musical position and sample time are passed separately and need not agree, so a test can move
// one and hold the other still.
PositionInfo makePosition (double bpm, double ppq, int numerator, int denominator,
                           juce::int64 timeInSamples, bool playing)
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
    info.setTimeInSamples (timeInSamples);
    info.setIsPlaying (playing);
    return info;
}

class TransportStateTest : public ::testing::Test
{
protected:
    // Without this call the sample rate is unknown, and conversions that need it give 0.
    void SetUp() override { transport.prepare (testSampleRate, false); }

    /** One block as the processor runs it: update on the audio thread. */
    void runBlock (juce::int64 numSamples = 512)
    {
        velqo::test::withoutAllocations ([&] { transport.update (&playHead, numSamples); });
    }

    void runBlock (const PositionInfo& info, juce::int64 numSamples = 512)
    {
        // The position stays in the play head, so a later runBlock() without one repeats it until
        // the info is replaced or cleared.
        playHead.info = info;
        runBlock (numSamples);
    }

    TransportState transport;
    ScriptedPlayHead playHead;
};
} // namespace

//==============================================================================
TEST_F (TransportStateTest, WithoutPlayHeadNothingIsKnownAndTheFallbackTempoIsUsed)
{
    // The two lengths differ so that the current and previous block sizes can be told apart; they
    // are recorded even when there is no play head.
    velqo::test::withoutAllocations ([&] {
        transport.update (nullptr, 256);
        transport.update (nullptr, 512);
    });

    EXPECT_FALSE (transport.isPositionValid());
    EXPECT_DOUBLE_EQ (transport.getBPM(), 0.0);
    EXPECT_DOUBLE_EQ (transport.getLastHostBPM(), 0.0);
    // An unknown four-bar phase is -1, which no real phase can be, whereas the synced phase in the
    // next check falls back to a usable 0.
    EXPECT_DOUBLE_EQ (transport.getFourBarPhase(), -1.0);
    EXPECT_DOUBLE_EQ (transport.getSyncedPhase (BPMType::Regular, BPMDivision::Quarter), 0.0);
    EXPECT_EQ (transport.getBlockSize(), 512);
    EXPECT_EQ (transport.getPreviousBlockSize(), 256);

    // The effective tempo puts the fallback of 120 in place of the missing host tempo, while
    // getBPM() stays 0. A quarter then lasts 60 / 120 = 0.5 s, or 2 Hz.
    EXPECT_DOUBLE_EQ (transport.getEffectiveBPM(), 120.0);
    EXPECT_DOUBLE_EQ (transport.getDivisionSeconds (BPMType::Regular, BPMDivision::Quarter), 0.5);
    EXPECT_FLOAT_EQ (transport.getDivisionRateHz (BPMType::Regular, BPMDivision::Quarter), 2.0f);
}

TEST_F (TransportStateTest, IncompletePositionsLeaveTheLastRecordAndEvents)
{
    struct Case
    {
        const char* name;
        // Null stands for a host that gives no position at all; the other entries clear a single
        // field each, which shows that lacking any one of the four is enough to reject the
        // position.
        void (*strip) (PositionInfo&);
    };

    const Case cases[] = {
        { "no position", nullptr },
        { "no tempo", [] (PositionInfo& p) { p.setBpm ({}); } },
        { "no ppq position", [] (PositionInfo& p) { p.setPpqPosition ({}); } },
        { "no time signature", [] (PositionInfo& p) { p.setTimeSignature ({}); } },
        { "no time in samples", [] (PositionInfo& p) { p.setTimeInSamples ({}); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A fresh tracker never sees a tempo.
        {
            TransportState fresh;
            fresh.prepare (testSampleRate, false);
            ScriptedPlayHead head;

            if (c.strip != nullptr)
            {
                auto info = makePosition (100.0, 2.0, 4, 4, 1000, true);
                c.strip (info);
                head.info = info;
            }

            velqo::test::withoutAllocations ([&] { fresh.update (&head, 512); });
            EXPECT_FALSE (fresh.isPositionValid());
            EXPECT_DOUBLE_EQ (fresh.getBPM(), 0.0);
            EXPECT_DOUBLE_EQ (fresh.getFourBarPhase(), -1.0);
        }

        // After a complete position the record and the events stay.
        TransportState tracker;
        tracker.prepare (testSampleRate, false);
        ScriptedPlayHead head;
        head.info = makePosition (120.0, 6.0, 4, 4, 48000, true);
        velqo::test::withoutAllocations ([&] { tracker.update (&head, 512); });
        ASSERT_TRUE (tracker.isPositionValid());
        ASSERT_TRUE (tracker.hasStarted());

        if (c.strip == nullptr)
        {
            head.info = {};
        }
        else
        {
            // Tempo, position, signature, time and playing flag all differ from the first block,
            // so a field that slipped through from an incomplete position would show in the checks
            // below.
            auto info = makePosition (140.0, 9.0, 3, 4, 96000, false);
            c.strip (info);
            head.info = info;
        }

        velqo::test::withoutAllocations ([&] { tracker.update (&head, 512); });

        // Validity describes the latest block only; the values read below come from the last
        // complete one.
        EXPECT_FALSE (tracker.isPositionValid());
        EXPECT_DOUBLE_EQ (tracker.getBPM(), 120.0);
        EXPECT_DOUBLE_EQ (tracker.getPosition().ppqPosition, 6.0);
        EXPECT_EQ (tracker.getPosition().timeInSamples, 48000);
        EXPECT_TRUE (tracker.isPlaying());
        // The start event is part of what an incomplete block leaves alone, so it is still
        // reported here, one block later than it would be with a complete position.
        EXPECT_TRUE (tracker.hasStarted());
        EXPECT_DOUBLE_EQ (tracker.getFourBarLength(), 16.0);
        EXPECT_DOUBLE_EQ (tracker.getFourBarPhase(), 0.375);
        EXPECT_EQ (tracker.getPreviousBlockSize(), 512);
    }
}

TEST_F (TransportStateTest, FourFourAtPpqSixGivesTheFourBarPhase)
{
    // A 4/4 bar holds 4 quarters and four bars hold 16, so position 6 is 6 / 16 = 0.375 of the way
    // through.
    runBlock (makePosition (120.0, 6.0, 4, 4, 144000, true));

    EXPECT_TRUE (transport.isPositionValid());
    EXPECT_DOUBLE_EQ (transport.getBPM(), 120.0);
    EXPECT_DOUBLE_EQ (transport.getLastHostBPM(), 120.0);
    EXPECT_DOUBLE_EQ (transport.getFourBarLength(), 16.0);
    EXPECT_DOUBLE_EQ (transport.getFourBarPhase(), 0.375);
    // This is the bar length in quarters divided by the sample rate; the tempo plays no part in
    // it.
    EXPECT_DOUBLE_EQ (transport.getQuartersPerBarPerSample(), 4.0 / testSampleRate);
    EXPECT_TRUE (transport.isAtBlockStart());

    // The synced phase is the fractional part of the position divided by the division's length in
    // quarters: 6 / 1 gives 0, 6 / 4 = 1.5 gives 0.5 and 6 / 16 gives 0.375.
    EXPECT_NEAR (transport.getSyncedPhase (BPMType::Regular, BPMDivision::Quarter), 0.0, 1e-12);
    EXPECT_NEAR (transport.getSyncedPhase (BPMType::Regular, BPMDivision::OneBar), 0.5, 1e-12);
    EXPECT_NEAR (transport.getSyncedPhase (BPMType::Regular, BPMDivision::FourBars), 0.375, 1e-12);
    EXPECT_NEAR (transport.getSyncedPhase (BPMType::Dotted, BPMDivision::Quarter), 0.0, 1e-12); // 6 / 1.5 = 4
}

TEST_F (TransportStateTest, RecordTakesOptionalHostFieldsOrZero)
{
    // makePosition() leaves the remaining optional fields unset, and the record must show those as
    // 0 or false instead of failing on an empty value.
    auto info = makePosition (120.0, 6.0, 4, 4, 144000, true);
    runBlock (info);

    const auto& bare = transport.getPosition();
    EXPECT_DOUBLE_EQ (bare.timeInSeconds, 0.0);
    EXPECT_DOUBLE_EQ (bare.editOriginTime, 0.0);
    EXPECT_DOUBLE_EQ (bare.ppqPositionOfLastBarStart, 0.0);
    EXPECT_DOUBLE_EQ (bare.ppqLoopStart, 0.0);
    EXPECT_DOUBLE_EQ (bare.ppqLoopEnd, 0.0);
    EXPECT_EQ (bare.frameRate.getBaseRate(), 0);
    EXPECT_FALSE (bare.isRecording);
    EXPECT_FALSE (bare.isLooping);

    info.setTimeInSeconds (3.0);
    info.setEditOriginTime (1.5);
    info.setPpqPositionOfLastBarStart (4.0);
    info.setFrameRate (juce::AudioPlayHead::fps25);
    info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, 12.0 });
    info.setIsRecording (true);
    info.setIsLooping (true);
    info.setTimeInSamples (144512);
    runBlock (info);

    const auto& full = transport.getPosition();
    EXPECT_DOUBLE_EQ (full.timeInSeconds, 0.0);
    EXPECT_DOUBLE_EQ (full.editOriginTime, 1.5);
    EXPECT_DOUBLE_EQ (full.ppqPositionOfLastBarStart, 4.0);
    EXPECT_DOUBLE_EQ (full.ppqLoopStart, 4.0);
    EXPECT_DOUBLE_EQ (full.ppqLoopEnd, 12.0);
    EXPECT_EQ (full.frameRate.getBaseRate(), 25);
    EXPECT_TRUE (full.isRecording);
    EXPECT_TRUE (full.isLooping);
}

TEST_F (TransportStateTest, NinetyBpmDottedEighthIsHalfASecond)
{
    // A dotted eighth is 0.5 * 1.5 = 0.75 quarters. A quarter at 90 BPM lasts 60 / 90 = 0.667 s,
    // so the division takes 0.5 s and repeats at 2 Hz.
    runBlock (makePosition (90.0, 0.0, 4, 4, 0, true));

    EXPECT_DOUBLE_EQ (transport.getDivisionFactor (BPMType::Dotted, BPMDivision::Eighth), 0.75);
    EXPECT_DOUBLE_EQ (transport.getDivisionSeconds (BPMType::Dotted, BPMDivision::Eighth), 0.5);
    EXPECT_FLOAT_EQ (transport.getDivisionRateHz (BPMType::Dotted, BPMDivision::Eighth), 2.0f);
    EXPECT_DOUBLE_EQ (transport.getDivisionRatePerSample (BPMType::Dotted, BPMDivision::Eighth), 2.0 / testSampleRate);
}

TEST_F (TransportStateTest, TimeSignaturesSetTheBarGeometry)
{
    struct Case
    {
        int numerator, denominator;
        double fourBarLength;
    };

    // A bar is numerator * 4 / denominator quarters long: 7/8 gives 3.5, so four bars give 14,
    // while 2/2 gives 4 and thus the same 16 as 4/4.
    const Case cases[] = { { 3, 4, 12.0 }, { 4, 4, 16.0 }, { 6, 8, 12.0 }, { 7, 8, 14.0 }, { 5, 4, 20.0 }, { 2, 2, 16.0 } };

    juce::int64 time = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numerator) + "/" + juce::String (c.denominator));
        runBlock (makePosition (120.0, 1.0, c.numerator, c.denominator, time += 10000, false));

        EXPECT_DOUBLE_EQ (transport.getFourBarLength(), c.fourBarLength);
        EXPECT_DOUBLE_EQ (transport.getQuartersPerBarPerSample(), c.fourBarLength / 4.0 / testSampleRate);
        // The position is held at one quarter, so the phase is simply the inverse of the four-bar
        // length.
        EXPECT_DOUBLE_EQ (transport.getFourBarPhase(), 1.0 / c.fourBarLength);
    }
}

TEST_F (TransportStateTest, SyncedPhaseFollowsQuarterNotesInThreeFour)
{
    struct Case
    {
        double ppq;
        BPMType type;
        BPMDivision division;
        double phase;
    };

    // Divisions keep their length in quarters whatever the signature. OneBar is 4 quarters even in
    // 3/4, so position 9 gives 9 / 4 = 2.25 and phase 0.25; a bar of 3 quarters would give 0. The
    // triplet quarter is 2/3 long, so 0.5 / (2/3) = 0.75.
    const Case cases[] = {
        { 1.0, BPMType::Regular, BPMDivision::Quarter, 0.0 },
        { 1.5, BPMType::Regular, BPMDivision::Quarter, 0.5 },
        { 13.25, BPMType::Regular, BPMDivision::Quarter, 0.25 }, // past the first four bars
        { 1.0, BPMType::Regular, BPMDivision::Half, 0.5 },
        { 9.0, BPMType::Regular, BPMDivision::OneBar, 0.25 },
        { 0.5, BPMType::Triplet, BPMDivision::Quarter, 0.75 },
    };

    juce::int64 time = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ppq);
        runBlock (makePosition (120.0, c.ppq, 3, 4, time += 10000, false));
        ASSERT_DOUBLE_EQ (transport.getFourBarLength(), 12.0);
        EXPECT_NEAR (transport.getSyncedPhase (c.type, c.division), c.phase, 1e-9);
    }
}

TEST_F (TransportStateTest, StartAndStopLastOneBlock)
{
    struct Step
    {
        bool playing;
        bool started, stopped;
    };

    // An event appears in the block where the playing flag changes and is gone in the next one.
    // The first block is already stopped and reports no stop, as nothing was playing before it.
    const Step steps[] = {
        { false, false, false },
        { true, true, false },
        { true, false, false },
        { false, false, true },
        { false, false, false },
        { true, true, false },
    };

    juce::int64 time = 0;

    for (const auto& step : steps)
    {
        // The sample time moves on by one block while the musical position stays at 0. No jump may
        // be reported, so jumps are judged by sample time and not by the musical position.
        runBlock (makePosition (120.0, 0.0, 4, 4, time, step.playing));
        time += 512;

        EXPECT_EQ (transport.isPlaying(), step.playing);
        EXPECT_EQ (transport.hasStarted(), step.started);
        EXPECT_EQ (transport.hasStopped(), step.stopped);
        EXPECT_FALSE (transport.hasJumped());
    }

    // Later parts of the block no longer report the start.
    transport.setPosition (128);
    // The last step was a start, so hasStarted() was true until the offset left 0; the event
    // belongs to the first sample of the block.
    EXPECT_FALSE (transport.hasStarted());
    EXPECT_FALSE (transport.isAtBlockStart());
}

TEST_F (TransportStateTest, JumpedOnlyWhenThePositionSkips)
{
    // Starting away from 0 shows that the first block is not taken for a jump, having no earlier
    // block to be compared with.
    juce::int64 time = 1000;

    for (int block = 0; block < 20; ++block)
    {
        runBlock (makePosition (120.0, static_cast<double> (time) / 24000.0, 4, 4, time, true));
        EXPECT_FALSE (transport.hasJumped()) << "block " << block;
        time += 512;
    }

    // The host loops back.
    time = 1000;
    // After twenty blocks the expected time is 1000 + 20 * 512 = 11240, so a host that reports
    // 1000 has jumped. It was playing before and after, hence no start.
    runBlock (makePosition (120.0, static_cast<double> (time) / 24000.0, 4, 4, time, true));
    EXPECT_TRUE (transport.hasJumped());
    EXPECT_FALSE (transport.hasStarted());

    time += 512;
    runBlock (makePosition (120.0, static_cast<double> (time) / 24000.0, 4, 4, time, true));
    EXPECT_FALSE (transport.hasJumped());

    // A shorter block moves the host by its own length, which is no jump.
    time += 512;
    // The expected time is the last time plus the length of the block before, not of the current
    // one. This short block still begins 512 samples after its predecessor, and the block after it
    // begins only 100 later.
    runBlock (makePosition (120.0, static_cast<double> (time) / 24000.0, 4, 4, time, true), 100);
    EXPECT_FALSE (transport.hasJumped());
    time += 100;
    runBlock (makePosition (120.0, static_cast<double> (time) / 24000.0, 4, 4, time, true));
    EXPECT_FALSE (transport.hasJumped());
}

TEST_F (TransportStateTest, TempoChangeCallsTheListenerOnce)
{
    int calls = 0;
    transport.tempoChanged = [&calls] { ++calls; };

    const double tempos[] = { 120.0, 120.0, 140.0, 140.0, 140.0 };
    juce::int64 time = 0;

    for (auto bpm : tempos)
    {
        runBlock (makePosition (bpm, 0.0, 4, 4, time, true));
        time += 512;
    }

    // The first 120 has no earlier tempo to differ from and repeated values are ignored, which
    // leaves the step from 120 to 140 as the one change.
    EXPECT_EQ (calls, 1);
    EXPECT_DOUBLE_EQ (transport.getBPM(), 140.0);

    // Blocks without a position do not count, nor does the first tempo after a reset.
    playHead.info = {};
    // The empty block keeps 140 on record, so the same tempo coming back is no change.
    runBlock();
    runBlock (makePosition (140.0, 0.0, 4, 4, time, true));
    EXPECT_EQ (calls, 1);

    // A different sample rate clears the recorded tempo, so the 90 that follows counts as a first
    // tempo although 140 was in use before.
    transport.prepare (44100.0, false);
    runBlock (makePosition (90.0, 0.0, 4, 4, time, true));
    EXPECT_EQ (calls, 1);
    EXPECT_DOUBLE_EQ (transport.getBPM(), 90.0);
}

TEST_F (TransportStateTest, FallbackTempoRejectsValuesNotAboveZero)
{
    const struct
    {
        double given, stored;
    } cases[] = {
        { 0.0, 120.0 },
        { -5.0, 120.0 },
        { std::numeric_limits<double>::quiet_NaN(), 120.0 },
        { std::numeric_limits<double>::infinity(), 120.0 },
        { 95.5, 95.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        // Storing 60 first tells two outcomes apart: a rejected value resets the fallback to 120
        // and does not leave the earlier 60 in place. Infinity is above zero and yet is rejected
        // too.
        transport.setFallbackBPM (60.0);
        transport.setFallbackBPM (c.given);
        EXPECT_DOUBLE_EQ (transport.getFallbackBPM(), c.stored);
    }
}

TEST_F (TransportStateTest, ConversionsUseTheFallbackTempoWithoutHostTempo)
{
    struct Case
    {
        BPMType type;
        BPMDivision division;
        double quarters;
    };

    // The type scales the division's length in quarters: dotted by 3/2, triplet by 2/3, and the
    // larger tuplets by 2/n, so a five-tuplet quarter is 2 / 5 = 0.4.
    const Case cases[] = {
        { BPMType::Dotted, BPMDivision::Quarter, 1.5 },
        { BPMType::Regular, BPMDivision::Quarter, 1.0 },
        { BPMType::Triplet, BPMDivision::Quarter, 2.0 / 3.0 },
        { BPMType::FiveTuplet, BPMDivision::Quarter, 0.4 },
        { BPMType::SevenTuplet, BPMDivision::Quarter, 2.0 / 7.0 },
        { BPMType::NineTuplet, BPMDivision::Quarter, 2.0 / 9.0 },
        { BPMType::ElevenTuplet, BPMDivision::Quarter, 2.0 / 11.0 },
        { BPMType::Regular, BPMDivision::FourBars, 16.0 },
        { BPMType::Regular, BPMDivision::TwoBars, 8.0 },
        { BPMType::Regular, BPMDivision::OneBar, 4.0 },
        { BPMType::Regular, BPMDivision::Half, 2.0 },
        { BPMType::Regular, BPMDivision::Eighth, 0.5 },
        { BPMType::Regular, BPMDivision::Sixteenth, 0.25 },
        { BPMType::Regular, BPMDivision::ThirtySecond, 0.125 },
        { BPMType::Regular, BPMDivision::SixtyFourth, 0.0625 },
        { BPMType::Triplet, BPMDivision::Eighth, 1.0 / 3.0 },
    };

    // A host that answers, but with a tempo of 0, counts as no tempo.
    auto info = makePosition (0.0, 0.0, 4, 4, 0, false);

    for (const auto fallback : { 120.0, 75.0 })
    {
        transport.setFallbackBPM (fallback);
        runBlock (info);
        // The position itself is complete and valid, so it is the zero tempo alone that brings in
        // the fallback.
        ASSERT_TRUE (transport.isPositionValid());

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (fallback) + " bpm, " + juce::String (c.quarters) + " quarters");
            // With a fallback of 75, a dotted quarter lasts 1.5 * 60 / 75 = 1.2 s.
            const auto seconds = c.quarters * 60.0 / fallback;

            EXPECT_NEAR (transport.getDivisionFactor (c.type, c.division), c.quarters, 1e-15);
            EXPECT_NEAR (transport.getDivisionSeconds (c.type, c.division), seconds, 1e-12);
            EXPECT_FLOAT_EQ (transport.getDivisionRateHz (c.type, c.division), 1.0f / static_cast<float> (seconds));
            EXPECT_NEAR (transport.getDivisionRatePerSample (c.type, c.division), 1.0 / seconds / testSampleRate, 1e-9);
        }
    }

    // With no sample rate set, conversions between samples and seconds give 0 where a division by
    // the rate would not be finite.
    TransportState unprepared;
    EXPECT_DOUBLE_EQ (unprepared.getDivisionRatePerSample (BPMType::Regular, BPMDivision::Quarter), 0.0);
    EXPECT_FLOAT_EQ (unprepared.samplesToSeconds (480.0f), 0.0f);
    EXPECT_FLOAT_EQ (transport.samplesToSeconds (480.0f), 0.01f);
}

TEST_F (TransportStateTest, SetPositionAdvancesAtTheHostTempo)
{
    struct Case
    {
        double bpm;
        double ppq;
        int numerator;
        juce::int64 offset;
        double phase;
    };

    // The offset becomes quarters as offset / 48000 * bpm / 60 and is added to the block's
    // position. From 15, two quarters on gives 17, which wraps to 1 / 16. Going back is different:
    // 0.5 - 2 is below zero and gives phase 0, not a wrap to the end of the four bars.
    const Case cases[] = {
        { 120.0, 6.0, 4, 0, 6.0 / 16.0 },
        { 120.0, 6.0, 4, 24000, 7.0 / 16.0 },    // half a second at 120 = one quarter
        { 90.0, 0.0, 3, 48000, 1.5 / 12.0 },     // one second at 90 = 1.5 quarters
        { 120.0, 15.0, 4, 48000, 1.0 / 16.0 },   // wraps into the next four bars
        { 60.0, 2.0, 4, -48000, 1.0 / 16.0 },
        { 120.0, 0.5, 4, -48000, 0.0 },          // before the start
        { 0.0, 0.0, 4, 48000, 2.0 / 16.0 },      // no host tempo: fallback 120
    };

    juce::int64 time = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm, offset " + juce::String (c.offset));
        runBlock (makePosition (c.bpm, c.ppq, c.numerator, 4, time += 100000, true));

        velqo::test::withoutAllocations ([&] { transport.setPosition (c.offset); });
        EXPECT_NEAR (transport.getFourBarPhase(), c.phase, 1e-12);
        EXPECT_EQ (transport.getPositionOffset(), c.offset);
        EXPECT_EQ (transport.isAtBlockStart(), c.offset == 0);
    }

    // Without a sample rate the offset adds nothing.
    TransportState unprepared;
    ScriptedPlayHead head;
    head.info = makePosition (120.0, 6.0, 4, 4, 1000, true);
    // The bar length and phase need only the signature and the musical position, so they work
    // without prepare(); turning an offset into quarters does need the rate.
    unprepared.update (&head, 512);
    unprepared.setPosition (24000);
    EXPECT_DOUBLE_EQ (unprepared.getFourBarPhase(), 0.375);
    EXPECT_DOUBLE_EQ (unprepared.getQuartersPerBarPerSample(), 0.0);
}

TEST_F (TransportStateTest, ZeroTimeSignatureKeepsTheBarsFinite)
{
    // A zero in a signature could make bars of zero or infinite length, and dividing by those
    // would spread into the phases. The helper also tries a non-zero offset, then returns to 0 so
    // that it leaves the tracker at the block start.
    const auto expectFinite = [this] {
        EXPECT_TRUE (std::isfinite (transport.getFourBarLength()));
        EXPECT_TRUE (std::isfinite (transport.getFourBarPhase()));
        EXPECT_TRUE (std::isfinite (transport.getQuartersPerBarPerSample()));
        EXPECT_TRUE (std::isfinite (transport.getSyncedPhase (BPMType::Regular, BPMDivision::Quarter)));
        transport.setPosition (300);
        EXPECT_TRUE (std::isfinite (transport.getFourBarPhase()));
        transport.setPosition (0);
    };

    // Never had bars: 4/4.
    runBlock (makePosition (120.0, 6.0, 0, 4, 1000, true));
    EXPECT_DOUBLE_EQ (transport.getFourBarLength(), 16.0);
    EXPECT_DOUBLE_EQ (transport.getFourBarPhase(), 0.375);
    expectFinite();

    // Had 3/4: keeps it through meaningless signatures.
    runBlock (makePosition (120.0, 6.0, 3, 4, 1512, true));
    ASSERT_DOUBLE_EQ (transport.getFourBarLength(), 12.0);

    // Zero or negative parts are ignored while the rest of the position is still accepted: the
    // block is valid and position 6 is read against the kept 12 quarters, giving 0.5.
    const juce::AudioPlayHead::TimeSignature broken[] = { { 4, 0 }, { 0, 0 }, { 0, 8 }, { -3, 4 } };
    juce::int64 time = 1512;

    for (const auto& signature : broken)
    {
        SCOPED_TRACE (juce::String (signature.numerator) + "/" + juce::String (signature.denominator));
        runBlock (makePosition (120.0, 6.0, signature.numerator, signature.denominator, time += 512, true));
        EXPECT_TRUE (transport.isPositionValid());
        EXPECT_DOUBLE_EQ (transport.getFourBarLength(), 12.0);
        EXPECT_DOUBLE_EQ (transport.getFourBarPhase(), 0.5);
        expectFinite();
    }
}

TEST_F (TransportStateTest, PhaseForRateLocksToTheHostSamplePosition)
{
    struct Case
    {
        juce::int64 timeInSamples;
        juce::int64 offset;
        float rate;
        double phase;
    };

    // The phase is the fractional part of (time + offset) / 48000 * rate, wrapped upwards when
    // negative: 0.75 cycles at -1 Hz gives 0.25. A host time below zero gives 0, but a valid time
    // that an offset takes below zero still wraps, as 1000 - 2200 = -1200 does in the last case.
    const Case cases[] = {
        { 36000, 0, 1.0f, 0.75 },
        { 36000, 0, -1.0f, 0.25 },
        { 36000, 0, 2.0f, 0.5 },
        { 36000, 6000, 1.0f, 0.875 },
        { 36000, 0, 0.0f, 0.0 },
        { 0, 0, 1.0f, 0.0 },
        { -5, 0, 1.0f, 0.0 },
        { 48000, 0, -1.0f, 0.0 },  // a whole cycle, not 1
        { 36000, 0, std::numeric_limits<float>::quiet_NaN(), 0.0 },
        { 1000, -2200, 1.0f, 1.0 - 1200.0 / 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.timeInSamples) + " + " + juce::String (c.offset) + " at " + juce::String (c.rate) + " Hz");
        runBlock (makePosition (120.0, 0.0, 4, 4, c.timeInSamples, false));
        transport.setPosition (c.offset);

        const auto phase = transport.getPhaseForRate (c.rate);
        EXPECT_NEAR (phase, c.phase, 1e-12);
        // The tolerance above would let a tiny negative value or one just over the end pass, so
        // the half-open range from 0 to 1 is checked by itself.
        EXPECT_GE (phase, 0.0);
        EXPECT_LT (phase, 1.0);
    }

    TransportState unprepared;
    ScriptedPlayHead head;
    head.info = makePosition (120.0, 0.0, 4, 4, 36000, false);
    unprepared.update (&head, 512);
    EXPECT_DOUBLE_EQ (unprepared.getPhaseForRate (1.0f), 0.0);
}

TEST (TransportStateStatic, NormalisedModulo)
{
    const struct
    {
        double x, y, result;
    } cases[] = {
        { -1.0, 4.0, 0.0 },
        { 1.0, -4.0, 0.0 },
        { -1.0, -4.0, 0.0 },
        { 3.0, 0.0, 0.0 },
        { 0.0, 4.0, 0.0 },
        { 5.0, 4.0, 0.25 },
        { 3.0, 4.0, 0.75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + " mod " + juce::String (c.y));
        EXPECT_DOUBLE_EQ (TransportState::normalisedModulo (c.x, c.y), c.result);
    }
}

TEST_F (TransportStateTest, NewSampleRateForgetsThePosition)
{
    runBlock (makePosition (100.0, 6.0, 3, 4, 144000, true));
    ASSERT_DOUBLE_EQ (transport.getBPM(), 100.0);

    // The rate is unchanged, so this call updates the audio suite flag and keeps the tempo and the
    // bars.
    transport.prepare (testSampleRate, true);
    EXPECT_TRUE (transport.isAudioSuite());
    EXPECT_DOUBLE_EQ (transport.getBPM(), 100.0);
    EXPECT_DOUBLE_EQ (transport.getFourBarLength(), 12.0);

    transport.prepare (96000.0, false);
    EXPECT_FALSE (transport.isAudioSuite());
    EXPECT_DOUBLE_EQ (transport.getSampleRate(), 96000.0);
    EXPECT_DOUBLE_EQ (transport.getBPM(), 0.0);
    EXPECT_FALSE (transport.isPlaying());
    // -1 marks a sample time that is not known, since 0 is a real position.
    EXPECT_EQ (transport.getPosition().timeInSamples, -1);
    EXPECT_DOUBLE_EQ (transport.getFourBarPhase(), -1.0);
    EXPECT_DOUBLE_EQ (transport.getFourBarLength(), 0.0);
    EXPECT_DOUBLE_EQ (transport.getQuartersPerBarPerSample(), 0.0);

    // The published host tempo is what the message thread saves: kept.
    EXPECT_DOUBLE_EQ (transport.getLastHostBPM(), 100.0);

    // The same signature again rebuilds the geometry at the new rate.
    runBlock (makePosition (100.0, 6.0, 3, 4, 144512, true));
    EXPECT_DOUBLE_EQ (transport.getFourBarLength(), 12.0);
    EXPECT_DOUBLE_EQ (transport.getQuartersPerBarPerSample(), 3.0 / 96000.0);
    // The reset also cleared the playing flag, so a host that simply kept running is reported as
    // starting again.
    EXPECT_TRUE (transport.hasStarted());
}

TEST_F (TransportStateTest, LastHostTempoSurvivesBlocksWithoutPosition)
{
    EXPECT_DOUBLE_EQ (transport.getLastHostBPM(), 0.0);

    // A tempo of 0 in a valid position is no tempo, so nothing is published yet.
    runBlock (makePosition (0.0, 0.0, 4, 4, 0, false));
    EXPECT_DOUBLE_EQ (transport.getLastHostBPM(), 0.0);

    runBlock (makePosition (132.0, 0.0, 4, 4, 512, false));
    EXPECT_DOUBLE_EQ (transport.getLastHostBPM(), 132.0);

    // Covers both ways of having no position, an empty answer and a null play head; neither may
    // clear the tempo.
    playHead.info = {};
    runBlock();
    velqo::test::withoutAllocations ([&] { transport.update (nullptr, 512); });
    EXPECT_DOUBLE_EQ (transport.getLastHostBPM(), 132.0);
    EXPECT_DOUBLE_EQ (transport.getBPM(), 132.0);
}
