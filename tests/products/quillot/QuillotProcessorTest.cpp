/*
 * Runs the Quillot processor directly, without a plug-in host or an editor, and checks how
 * settings reach the audio. A typical test writes switches and curves into the state tree or sets
 * parameters, prepares, then feeds blocks through processBlock under a guard against allocations.
 * It reads back the output buffer, the curves the audio side uses and the delay itself. Work left
 * to the message thread, such as writing a granted length into the configuration, shows only after
 * that thread has run. The last two tests need no processor and check state trees alone.
 */
#include "PluginProcessor.h"
#include "PhysicalMemory.h"

#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "dsp/curves/CurveJson.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using velqo::dsp::fd::fx::delayTimeToCurveValue;

/** A host whose tempo the test sets. */
class TempoPlayHead final : public juce::AudioPlayHead
{
public:
    // Reads bpm at every call, so a new tempo counts from the next block on. The transport is
    // reported as stopped, and the tempo has to be followed all the same.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature {});
        info.setTimeInSamples (0);
        info.setPpqPosition (0.0);
        info.setIsPlaying (false);
        return info;
    }

    // At 120 BPM a quarter lasts 0.5 s and an eighth 0.25 s, the times many curves below are built
    // on.
    double bpm = 120.0;
};

/** A Quillot made as the plug-in entry makes it. The maximum delay is kept
    short and the rate low: the memory is sized for every hop of a second. */
class QuillotProcessor : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 22050.0;
    static constexpr int blockSize = 256;

    // The owner is declared before the reference and so is built first; the reference then points
    // into it.
    QuillotProcessor()
        : owner (createPluginFilter()),
          processor (*dynamic_cast<VELQOAudioProcessor*> (owner.get()))
    {
        // Written before any preparation, so the first prepare already allocates for one second.
        configuration().setProperty (velqo::maxDelayTime, 1.0, nullptr);
        buffer.setSize (2, blockSize);
    }

    // A ValueTree is a handle on shared data: writing to the returned copy changes the processor's
    // own state.
    juce::ValueTree configuration() { return velqo::utilities::getPluginConfiguration (processor.getStateTree()); }
    juce::ValueTree node (const juce::Identifier& type) { return processor.getOrCreateStateChild (type); }
    void setSwitch (const juce::Identifier& type, bool on) { node (type).setProperty (velqo::value, on ? 1.0 : 0.0, nullptr); }

    // All four curves get the same text, so a test need not care which of them is in use.
    void setAllCurves (const juce::String& text)
    {
        auto board = node (velqo::curveBoard);
        for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD })
            board.setProperty (key, text, nullptr);
    }

    void setPlain (velqo::Parameters which, float plain)
    {
        auto& parameter = processor.getParameter (which);
        // Hosts work in 0 to 1, so the plain value goes through the parameter's range first. An
        // Algorithm of 2, the last of three, becomes 1.
        parameter.setValueNotifyingHost (parameter.getValueRangeRef().convertTo0To1 (plain));
    }

    void prepare() { processor.prepareToPlay (sampleRate, blockSize); }

    /** Blocks of noise, every audio-thread call under the allocation guard. */
    void process (int numBlocks)
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            // The buffer is filled anew for each block because processBlock writes its output over
            // it. After the last block it holds that output, which several tests read. The noise
            // stays within 0.1 of zero.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, 0.2f * (random.nextFloat() - 0.5f));

            // Only the processor's call is guarded; making the noise is outside.
            velqo::test::withoutAllocations ([&] { processor.processBlock (buffer, midi); });
        }
    }

    static void runMessages (int milliseconds = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    // The height of a point as the audio side has it: a curve value relative to the maximum delay,
    // not seconds.
    float audioCurveY (size_t curve, size_t point = 0) const { return processor.getAudioCurves()[curve][point].y; }

    std::unique_ptr<juce::AudioProcessor> owner;
    VELQOAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    // The fixed seed gives every run the same noise.
    juce::Random random { 3 };
};
} // namespace

//==============================================================================
TEST_F (QuillotProcessor, PreparesTheConfiguredMemoryAndReportsTheLatency)
{
    prepare();
    EXPECT_FLOAT_EQ (processor.getMaxDelayTime(), 1.0f);
    EXPECT_TRUE (processor.getDelay().hasMemory());
    EXPECT_TRUE (processor.hasReleasableMemory());
    EXPECT_EQ (processor.getLatencySamples(), 2048) << "Mixed below 48 kHz";
    // 2048 samples at 22050 Hz are about 92.9 ms, and a hop of 128 about 5.8 ms.
    EXPECT_NEAR (processor.getLatencyMs(), 2048.0f * 1000.0f / 22050.0f, 1.0e-3f);
    EXPECT_NEAR (processor.getHopMs(), 128.0f * 1000.0f / 22050.0f, 1.0e-3f);
    EXPECT_EQ (processor.getWetLatencySamples(), 8192);
}

TEST_F (QuillotProcessor, ZeroLatencyModeFromTheStateAppliesWithoutANewPreparation)
{
    prepare();
    process (2);
    ASSERT_EQ (processor.getLatencySamples(), 2048);

    setSwitch (velqo::zeroLatencyMode, true);
    // 60 blocks are 15360 samples, about 0.7 s.
    process (60); // the fade out, the new set-up and the fade in
    processor.runMessageThreadTasksForTesting(); // the host hears of the latency from there
    EXPECT_TRUE (processor.getChain().getSetup().resolutionFlag);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    // The wet sound still needs 2048 samples although the host is told 0. Reading 16 hops ahead in
    // the delay makes up for them.
    EXPECT_EQ (processor.getDelay().getReadOffset(), 2048 / 128);

    setSwitch (velqo::zeroLatencyMode, false);
    process (60);
    processor.runMessageThreadTasksForTesting();
    EXPECT_EQ (processor.getLatencySamples(), 2048);

    // And a preparation takes the switch as it stands.
    setSwitch (velqo::zeroLatencyMode, true);
    prepare();
    // No message-thread call is needed this time: the preparation sets the latency itself.
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST_F (QuillotProcessor, SilenceLevelsApplyFromTheFirstBlock)
{
    setPlain (velqo::InputLevel, -60.0f);
    prepare();
    process (1);
    // Each channel on its own: the two-argument form is (first sample, count)
    // over all channels, and (1, blockSize) read one sample past the end.
    EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.0f);
}

TEST_F (QuillotProcessor, APreparationDropsAResolutionChangeStillPending)
{
    prepare();
    process (1);
    setPlain (velqo::Algorithm, 2.0f);
    // One block lets the audio side notice the new algorithm; the change itself has not been
    // carried out yet.
    process (1);
    ASSERT_TRUE (processor.getChain().getManager().isChangePending());

    prepare();
    EXPECT_FALSE (processor.getChain().getManager().isChangePending());
    EXPECT_EQ (processor.getChain().getSetup().resolution, 2);
    EXPECT_EQ (processor.getLatencySamples(), 4096) << "Tonal below 48 kHz";
    // 18 blocks are 4608 samples, two blocks more than the latency of 4096. A fade still waiting
    // would leave them silent.
    process (18); // just past the latency: nothing holds the gains at 0
    EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.0f) << "no fade left to wait for";
}

TEST_F (QuillotProcessor, CurvesFromTheStateReachTheDelayAtTheNextBlock)
{
    prepare();
    process (1);

    // 0.25 s is also an eighth at 120 BPM, so the regular grid, which is on by default, leaves the
    // points where they are.
    setAllCurves ("[0.0,0.25,1.0,0.25]");
    process (1);

    EXPECT_NEAR (audioCurveY (0), delayTimeToCurveValue (0.25f, 1.0f), 1.0e-6f);
    const auto times = processor.getDelay().getDelayTimes();
    ASSERT_GT (times.getNumSamples(), 0u);
    // Channel 0 holds the delay times and channel 1 those of the spread.
    EXPECT_NEAR (times.getSample (0, 10), 0.25f, 1.0e-4f) << "the delay curve, in seconds";
    EXPECT_NEAR (times.getSample (1, 10), 0.25f, 1.0e-4f) << "the spread curve";
}

struct LongDelayCase
{
    const char* name;
    // The plain value of the parameter: 0, 1 or 2.
    float algorithm;
    bool zeroLatency;
};

void PrintTo (const LongDelayCase& c, std::ostream* os) { *os << c.name; }

class QuillotLongDelay : public QuillotProcessor, public ::testing::WithParamInterface<LongDelayCase>
{
};

// A delayed residual that goes on with phases of another frame than its
// partials' clicks where frames join; handed on as analysed, with no
// feedback, the whole output is the input delayed.
TEST_P (QuillotLongDelay, GivesTransientsBackDelayedWithoutASeamAtFrameJoins)
{
    // With the grid off, 0.3 s is not pulled to a note.
    setSwitch (velqo::curveGridRegular, false);
    setSwitch (velqo::zeroLatencyMode, GetParam().zeroLatency);
    setAllCurves ("[0.0,0.3,1.0,0.3]");
    setPlain (velqo::Algorithm, GetParam().algorithm);
    setPlain (velqo::Feedback, 0.0f);
    setPlain (velqo::DryWet, 1.0f);
    prepare();

    // Clicks that ring down, every 0.2 s, over quiet noise; within the soft clip's straight part.
    const auto length = static_cast<int> (3.0 * sampleRate) / blockSize * blockSize;
    std::vector<float> input (static_cast<size_t> (length)), output (input.size());
    for (size_t n = 0; n < input.size(); ++n)
    {
        // 4410 samples are 0.2 s. Each click is a 2 kHz tone that starts at up to 0.25 and falls
        // to about a third every 2.5 ms.
        const auto sinceClick = static_cast<double> (n % 4410) / sampleRate;
        input[n] = static_cast<float> (0.25 * std::exp (-sinceClick * 400.0) * std::sin (2000.0 * sinceClick * juce::MathConstants<double>::twoPi))
                   + 0.01f * (random.nextFloat() - 0.5f);
    }

    // The length was rounded down to 258 whole blocks, 66048 samples, so the last copy ends
    // exactly at the end of the input.
    for (int start = 0; start < length; start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.data() + start, blockSize);
        velqo::test::withoutAllocations ([&] { processor.processBlock (buffer, midi); });
        std::copy_n (buffer.getReadPointer (1), blockSize, output.data() + start);
    }

    const auto& setup = processor.getChain().getSetup();
    // 0.3 s is about 51.7 hops, but the delay works in whole frames. Asking it for the number it
    // uses keeps the lag exact to the sample.
    const auto frames = processor.getDelay().getDelayFrames (processor.getDelay().getDelayTimes().getSample (0, 0));
    ASSERT_GT (frames, 0);
    const auto lag = static_cast<size_t> (setup.fftSize + frames * setup.hopSize);

    // Past the fade-in, the mute after it and the delay.
    auto worst = 0.0f;
    // Starting one second plus the lag in keeps n - lag at 22050 or more, so the index never goes
    // below zero.
    for (auto n = static_cast<size_t> (sampleRate) + lag; n < output.size(); ++n)
        worst = juce::jmax (worst, std::abs (output[n] - input[n - lag]));

    // The largest single difference decides, so one bad frame join anywhere is enough to fail.
    EXPECT_LT (worst, 1.0e-4f) << "lag " << lag;
}

INSTANTIATE_TEST_SUITE_P (QuillotProcessor, QuillotLongDelay,
                          ::testing::Values (LongDelayCase { "Percussive", 0.0f, false }, LongDelayCase { "Mixed", 1.0f, false },
                                             LongDelayCase { "Tonal", 2.0f, false }, LongDelayCase { "MixedZeroLatency", 1.0f, true }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (QuillotProcessor, StoredNotesReadAtTheTempoAndNeverThrow)
{
    setSwitch (velqo::curveGridRegular, false); // no grid: the values stay as read

    struct Case
    {
        const char* text;
        float expected;
        const char* what;
    };

    // Positive values are seconds, negative ones note numbers. -16 is an eighth, 0.25 s at 120
    // BPM; whatever is longer than the maximum of 1 s ends at the top, 1.
    const Case cases[] {
        { "[0.0,-16.0,1.0,-16.0]", delayTimeToCurveValue (0.25f, 1.0f), "an eighth at 120 BPM" },
        { "[0.0,-30.0,1.0,-30.0]", 1.0f, "beyond the last note: the top" },
        { "[0.0,-1000000.0,1.0,-1000000.0]", 1.0f, "far beyond" },
        { "[0.0,-0.0,1.0,-0.0]", 1.0f, "-0 is a dotted four bars, longer than the maximum" },
        { "[0.0,-0.5,1.0,-0.5]", 1.0f, "note 0 written as -0.5" },
        { "[0.0,5.0,1.0,5.0]", 1.0f, "a time beyond the maximum" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        setAllCurves (testCase.text);
        EXPECT_NO_THROW (prepare());
        // Checked before any block has run: the preparation alone must have read the curves.
        EXPECT_NEAR (audioCurveY (0), testCase.expected, 1.0e-6f);
        EXPECT_NO_THROW (process (1));
        // The last point of the last curve, so that reading only the first one would not pass.
        EXPECT_NEAR (audioCurveY (3, 1), testCase.expected, 1.0e-6f);
    }

    // -0.0 and 0.0 compare equal, so only the sign bit can tell note 0 from a time of zero
    // seconds.
    EXPECT_TRUE (velqo::isStoredNote (-0.0f));
    EXPECT_FALSE (velqo::isStoredNote (0.0f));
    EXPECT_EQ (velqo::getStoredNoteIndex (-0.0f), 0);
    EXPECT_NEAR (processor.noteValueToCurveValue (-16.0f, 1.0f), delayTimeToCurveValue (0.25f, 1.0f), 1.0e-6f);
}

TEST_F (QuillotProcessor, GridSwitchesFromTheStateApplyWithoutANewPreparation)
{
    prepare();
    process (1);

    velqo::utilities::CurveGrid values;
    ASSERT_TRUE (processor.fetchGridValues (values));
    // The count with the regular notes alone; triplets must add to it.
    const auto regularOnly = values.size();
    EXPECT_TRUE (processor.getCurves().getGrid().isEnabled());

    setSwitch (velqo::curveGridTriplet, true);
    process (1);
    ASSERT_TRUE (processor.fetchGridValues (values));
    EXPECT_GT (values.size(), regularOnly);

    // With both switches off no kind of note is left, and the grid counts as disabled.
    for (const auto& type : { velqo::curveGridRegular, velqo::curveGridTriplet })
        setSwitch (type, false);
    process (1);
    EXPECT_FALSE (processor.getCurves().getGrid().isEnabled());
}

TEST_F (QuillotProcessor, ATempoChangeKeepsEveryPointOnItsNote)
{
    TempoPlayHead playHead;
    processor.setPlayHead (&playHead);
    setAllCurves ("[0.0,-16.0,1.0,-13.0]"); // an eighth and a quarter
    prepare();
    process (2);
    ASSERT_NEAR (audioCurveY (0, 0), delayTimeToCurveValue (0.25f, 1.0f), 1.0e-6f);

    playHead.bpm = 240.0;
    process (1);
    EXPECT_NEAR (audioCurveY (0, 0), delayTimeToCurveValue (0.125f, 1.0f), 1.0e-6f) << "still an eighth";
    // At 240 BPM a quarter lasts 60 / 240 = 0.25 s and an eighth 0.125 s. The points move in time
    // because the notes stay.
    EXPECT_NEAR (audioCurveY (0, 1), delayTimeToCurveValue (0.25f, 1.0f), 1.0e-6f) << "still a quarter";
    EXPECT_TRUE (processor.consumeCurvesChanged());

    // Points on notes that no longer fit end on the longest one that does.
    playHead.bpm = 90.0;
    process (1);
    // At 90 BPM a quarter lasts 60 / 90, or two thirds of a second, and an eighth half of that.
    EXPECT_NEAR (audioCurveY (0, 0), delayTimeToCurveValue (1.0f / 3.0f, 1.0f), 1.0e-6f);
    EXPECT_NEAR (audioCurveY (0, 1), delayTimeToCurveValue (2.0f / 3.0f, 1.0f), 1.0e-6f);
    // The play head is local to this test and the processor outlives it, so the pointer has to be
    // taken back.
    processor.setPlayHead (nullptr);
}

TEST_F (QuillotProcessor, ANewMaximumDelayKeepsTheCurvesTimes)
{
    setSwitch (velqo::curveGridRegular, false);
    setAllCurves ("[0.0,0.25,1.0,0.25]");
    prepare();
    process (1);
    ASSERT_NEAR (audioCurveY (0), delayTimeToCurveValue (0.25f, 1.0f), 1.0e-6f);
    // Clears the flag that loading the curves raised, so the check below sees only the one from
    // the new length.
    processor.consumeCurvesChanged();

    EXPECT_FLOAT_EQ (processor.setMaxDelayTime (0.5f), 0.5f);
    // The same 0.25 s is a larger share of 0.5 s than of 1 s, so the curve value has to change for
    // the time to stay.
    EXPECT_NEAR (audioCurveY (0), delayTimeToCurveValue (0.25f, 0.5f), 1.0e-5f);
    EXPECT_TRUE (processor.consumeCurvesChanged());
    runMessages();
    EXPECT_DOUBLE_EQ (static_cast<double> (configuration()[velqo::maxDelayTime]), 0.5);

    // Through a warning and back, the times survive.
    processor.memoryWarningReceived();
    // In between the maximum was 0, where a curve value cannot express any time. The times must
    // have been kept apart from the values.
    EXPECT_FLOAT_EQ (processor.setMaxDelayTime (1.0f), 1.0f);
    EXPECT_NEAR (audioCurveY (0), delayTimeToCurveValue (0.25f, 1.0f), 1.0e-5f);
    process (1);
    EXPECT_NEAR (processor.getDelay().getDelayTimes().getSample (0, 10), 0.25f, 1.0e-4f);
}

TEST_F (QuillotProcessor, CurvesLoadedWithoutMemoryApplyOnceMemoryIsGranted)
{
    setSwitch (velqo::curveGridRegular, false);
    prepare();
    processor.memoryWarningReceived();
    ASSERT_FLOAT_EQ (processor.getMaxDelayTime(), 0.0f);

    setAllCurves ("[0.0,0.3,1.0,0.3]");
    // The blocks let the audio side meet the new curves while the maximum is still 0.
    process (2);
    EXPECT_FLOAT_EQ (processor.setMaxDelayTime (0.5f), 0.5f);
    // 0.3 s is measured against the 0.5 s just granted, not against the second configured before
    // the warning.
    EXPECT_NEAR (audioCurveY (0), delayTimeToCurveValue (0.3f, 0.5f), 1.0e-5f);
}

TEST_F (QuillotProcessor, AMemoryWarningReleasesTheMemoryAndQueuesTheMessage)
{
    prepare();
    process (2);
    // Empties the queue, so that the next message taken from it is the warning's.
    while (processor.popUserMessage().has_value()) {}

    processor.memoryWarningReceived();

    EXPECT_FLOAT_EQ (processor.getMaxDelayTime(), 0.0f);
    EXPECT_FALSE (processor.getDelay().hasMemory());
    EXPECT_EQ (processor.getDelay().getAllocatedBytes(), 0u);
    EXPECT_FALSE (processor.hasReleasableMemory());

    const auto message = processor.popUserMessage();
    ASSERT_TRUE (message.has_value());
    EXPECT_TRUE (message->startsWith ("Memory Warning Recieved From Host\n\n"));
    EXPECT_TRUE (message->contains ("For Quillot this means the maximum delay length has been set to 0 seconds."));
    EXPECT_TRUE (message->endsWith ("Quillot is no exception :)"));

    // The length drops at once, but the configuration is written from the message loop.
    runMessages();
    EXPECT_DOUBLE_EQ (static_cast<double> (configuration()[velqo::maxDelayTime]), 0.0) << "the configuration follows";

    // Still processing, the frames pass undelayed.
    process (4);

    // A second warning still tells the user, and has nothing to release.
    processor.memoryWarningReceived();
    EXPECT_TRUE (processor.popUserMessage().has_value());
    // Returns false because no memory is held any more.
    EXPECT_FALSE (processor.releaseMemory());
}

TEST_F (QuillotProcessor, AStateLoadedMeanwhileIsNotOverwrittenByAnEarlierGrant)
{
    prepare();
    // The grant also leaves a write of 0.5 to the configuration for the message thread.
    EXPECT_FLOAT_EQ (processor.setMaxDelayTime (0.5f), 0.5f);
    configuration().setProperty (velqo::maxDelayTime, 0.25, nullptr); // a state, before the write-back ran
    // Long enough for both the waiting write and the loaded length to be handled. The later value
    // must win in the configuration and in the processor.
    runMessages (600);
    EXPECT_DOUBLE_EQ (static_cast<double> (configuration()[velqo::maxDelayTime]), 0.25);
    EXPECT_FLOAT_EQ (processor.getMaxDelayTime(), 0.25f);
}

TEST_F (QuillotProcessor, TheTotalDelayCountsEveryLiveInstance)
{
    std::unique_ptr<juce::AudioProcessor> second (createPluginFilter()), third (createPluginFilter());
    auto& two = *dynamic_cast<VELQOAudioProcessor*> (second.get());
    auto& three = *dynamic_cast<VELQOAudioProcessor*> (third.get());

    // The lengths are granted without any preparation; an instance counts from then on.
    processor.setMaxDelayTime (2.0f);
    two.setMaxDelayTime (1.0f);
    three.setMaxDelayTime (0.5f);

    for (auto* instance : { &processor, &two, &three })
        EXPECT_FLOAT_EQ (instance->currentTotalDelayLength(), 3.5f);

    // The memory they hold, which the maximum-delay choices are measured against.
    const auto held = processor.getDelay().getAllocatedBytes() + two.getDelay().getAllocatedBytes()
                      + three.getDelay().getAllocatedBytes();
    EXPECT_GT (three.getDelay().getAllocatedBytes(), 0u);
    EXPECT_EQ (two.currentTotalDelayBytes(), held);

    velqo::overridePhysicalMemoryMegabytes (1536);
    const auto budget = three.getMaxDelayBudget();
    // An instance's own memory is left out of its budget, since a new length would replace it. No
    // instance here was prepared, and the budget is reckoned at 48 kHz.
    const auto expected = velqo::getMaxDelayBudget (1536, held - three.getDelay().getAllocatedBytes(), 48000.0);
    EXPECT_EQ (budget.enabled, expected.enabled);
    EXPECT_EQ (budget.seconds, expected.seconds);
    // The override holds for the whole process, so it is lifted again before it can reach other
    // tests.
    velqo::overridePhysicalMemoryMegabytes (std::nullopt);

    three.memoryWarningReceived();
    // 3.5 s less the 0.5 s just released: an instance that is still alive but holds nothing adds
    // nothing.
    EXPECT_FLOAT_EQ (processor.currentTotalDelayLength(), 3.0f);
    EXPECT_EQ (processor.currentTotalDelayBytes(), processor.getDelay().getAllocatedBytes() + two.getDelay().getAllocatedBytes());
}

TEST_F (QuillotProcessor, BypassEmptiesTheMemoryOncePerStretch)
{
    prepare();
    process (8);
    auto& delay = processor.getDelay();
    // Something must have been written, or an index of 0 after the bypass would prove nothing.
    ASSERT_GT (delay.getWriteIndex(), 0);

    processor.processAudioBypassed();
    EXPECT_EQ (delay.getWriteIndex(), 0);
    EXPECT_EQ (processor.getFeedback().getRingIndex(), 0);

    // Frames written between two bypassed blocks of one stretch stay.
    velqo::test::withoutAllocations ([&] { processor.getDelay().process (processor.getChain().getFrame()); });
    processor.processAudioBypassed();
    EXPECT_EQ (delay.getWriteIndex(), 1);

    // A processed block ends the stretch.
    process (1);
    // Makes sure there is something to clear again when the new stretch of bypass begins.
    ASSERT_GT (delay.getWriteIndex(), 0);
    processor.processAudioBypassed();
    EXPECT_EQ (delay.getWriteIndex(), 0);
}

// What is done to the running echoes; none is the control that shows they would otherwise go on.
enum class Clear
{
    none,
    kill,
    bypass,
    algorithm
};

struct ClearCase
{
    const char* name;
    Clear clear;
};

void PrintTo (const ClearCase& c, std::ostream* os) { *os << c.name; }

class QuillotClears : public QuillotProcessor, public ::testing::WithParamInterface<ClearCase>
{
protected:
    /** Blocks of silence; the loudest output sample. */
    float silence (int numBlocks)
    {
        auto loudest = 0.0f;

        for (int block = 0; block < numBlocks; ++block)
        {
            // The block before left its output in the buffer, which would otherwise be fed back
            // in.
            buffer.clear();
            velqo::test::withoutAllocations ([&] { processor.processBlock (buffer, midi); });
            loudest = juce::jmax (loudest, buffer.getMagnitude (0, blockSize));
        }

        return loudest;
    }
};

TEST_P (QuillotClears, LeaveNothingOfTheOldSound)
{
    // Echoes every 0.5 s at unity gain: without a clear they go on for good.
    setSwitch (velqo::curveGridRegular, false);
    setAllCurves ("[0.0,0.5,1.0,0.5]");
    setPlain (velqo::Feedback, 1.0f);
    setPlain (velqo::DryWet, 1.0f);
    prepare();
    // 103 blocks, about 1.2 s: enough for the noise to have come round twice at 0.5 s.
    process (static_cast<int> (1.2 * sampleRate / blockSize));

    // Silence in, longer than an analysis frame, so that only the memory still sounds.
    silence (static_cast<int> (0.2 * sampleRate / blockSize));

    auto* const bypass = processor.getBypassParameter();
    switch (GetParam().clear)
    {
        case Clear::none: break;
        // Kill stays on for the rest of the test.
        case Clear::kill: setPlain (velqo::Kill, 1.0f); break;
        case Clear::algorithm: setPlain (velqo::Algorithm, 2.0f); break;
        case Clear::bypass:
            bypass->setValueNotifyingHost (1.0f);
            // 20 blocks are 5120 samples, about 0.23 s. The bypass is lifted again, so the
            // measurement below runs through the effect and not through the bypass.
            silence (20);
            bypass->setValueNotifyingHost (0.0f);
            break;
    }

    // Past the fades and the latency, then a whole maximum delay and more.
    silence (static_cast<int> (0.5 * sampleRate / blockSize));
    // 129 blocks, about 1.5 s, which would hold three echoes 0.5 s apart.
    const auto loudest = silence (static_cast<int> (1.5 * sampleRate / blockSize));

    if (GetParam().clear == Clear::none)
        EXPECT_GT (loudest, 1.0e-3f) << "the echoes go on";
    else
        EXPECT_EQ (loudest, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (QuillotProcessor, QuillotClears,
                          ::testing::Values (ClearCase { "NoClear", Clear::none }, ClearCase { "Kill", Clear::kill },
                                             ClearCase { "Bypass", Clear::bypass }, ClearCase { "AlgorithmChange", Clear::algorithm }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (QuillotProcessor, ProcessingAllocatesNothingWhateverItIsAskedToDo)
{
    TempoPlayHead playHead;
    processor.setPlayHead (&playHead);
    setPlain (velqo::Feedback, 0.9f);
    setPlain (velqo::FeedbackOver, 1.0f);
    prepare();

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };

    // No step is undone, so each one runs on top of the changes before it.
    const Step steps[] {
        { "feedback percent", [] {} },
        { "rt24", [&] { setPlain (velqo::FeedbackType, 1.0f); } },
        { "cross-feed", [&] { setPlain (velqo::XFeed, 1.0f); } },
        { "kill", [&] { setPlain (velqo::Kill, 1.0f); } },
        { "band", [&] { setPlain (velqo::FeedbackHP, 0.5f); } },
        { "tempo", [&] { playHead.bpm = 97.0; } },
        { "curves", [&] { setAllCurves ("[0.0,0.1,0.5,-13.0,1.0,0.8]"); } },
        { "triplets", [&] { setSwitch (velqo::curveGridTriplet, true); } },
        { "resolution", [&] { setPlain (velqo::Algorithm, 2.0f); } },
        { "zero latency", [&] { setSwitch (velqo::zeroLatencyMode, true); } },
        { "solo", [&] { setPlain (velqo::CurveBoard_Solo_B, 1.0f); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // The change is made outside the guard; only the 30 blocks after it, about 0.35 s, must
        // not allocate.
        step.change();
        process (30);
        // Feedback of 0.9 with over-feedback on must still keep the output within full scale.
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LE (buffer.getMagnitude (channel, 0, blockSize), 1.0f);
    }

    processor.setPlayHead (nullptr);
}

//==============================================================================
TEST (QuillotState, OldStatesHaveTheirCurvesConverted)
{
    struct Case
    {
        const char* version;
        float y;
        // Whether the old state had each grid on, which decides how a height is converted.
        bool regular, triplet;
        float expected;
    };

    // The same 0.5 from 2022.5 becomes 0.273054 without a grid and note -16 with the regular one.
    // The states of 2023 keep their value as it is.
    const Case cases[] {
        { "2022.5", 0.5f, false, false, 0.273054f },
        { "2022.5", 0.5f, true, false, -16.0f },
        { "2022.5", 0.05f, false, true, -26.0f },
        { "2022.2", 0.5f, true, false, -16.0f },
        { "2023.0", 0.5f, true, false, 0.5f },
        { "2023.3", 0.5f, false, false, 0.5f },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (juce::String (testCase.version) + " " + juce::String (testCase.y));
        juce::ValueTree patch (velqo::velqoPatch);
        patch.setProperty (velqo::name, "Quillot", nullptr);
        patch.setProperty (velqo::version, testCase.version, nullptr);
        juce::ValueTree parameters (velqo::parameters);
        // Adds the product's own children with their defaults, so the look-ups below find them.
        VELQOAudioProcessor::addProductValues (parameters);
        parameters.getChildWithName (velqo::curveGridRegular).setProperty (velqo::value, testCase.regular ? 1.0 : 0.0, nullptr);
        parameters.getChildWithName (velqo::curveGridTriplet).setProperty (velqo::value, testCase.triplet ? 1.0 : 0.0, nullptr);
        juce::ValueTree board (velqo::curveBoard);
        velqo::utilities::Curve curve;
        curve.push_back ({ 0.0f, testCase.y });
        // A height of 0 has to stay 0 in every case.
        curve.push_back ({ 1.0f, 0.0f });
        board.setProperty (velqo::curveA, velqo::utilities::curveToVar (curve), nullptr);
        // Text that cannot be read as a curve must neither stop the conversion nor be altered.
        board.setProperty (velqo::curveB, "not a curve", nullptr);
        parameters.appendChild (board, nullptr);
        patch.appendChild (parameters, nullptr);

        ASSERT_TRUE (VELQOAudioProcessor::upgradeProductState (patch, testCase.version));
        // The board shares its data with the patch, so the converted text can be read through it.
        const auto converted = velqo::utilities::varToCurve (board[velqo::curveA]);
        ASSERT_FALSE (converted.failed());
        EXPECT_NEAR (converted.getCurve()[0].y, testCase.expected, 1.0e-5f);
        EXPECT_EQ (converted.getCurve()[1].y, 0.0f);
        EXPECT_EQ (board[velqo::curveB].toString(), "not a curve");
    }

    juce::ValueTree unknown (velqo::velqoPatch);
    EXPECT_FALSE (VELQOAudioProcessor::upgradeProductState (unknown, "1999.1"));
}

TEST (QuillotState, APresetLeavesTheZeroLatencyModeAsItIs)
{
    juce::ValueTree live (velqo::parameters);
    VELQOAudioProcessor::addProductValues (live);
    live.getChildWithName (velqo::zeroLatencyMode).setProperty (velqo::value, 1.0, nullptr);

    juce::ValueTree patch (velqo::velqoPatch);
    juce::ValueTree parameters (velqo::parameters);
    VELQOAudioProcessor::addProductValues (parameters);
    patch.appendChild (parameters, nullptr);

    VELQOAudioProcessor::mergeProductState (live, patch, true, {});
    // The patch came with the default and the live state with 1. The merge writes the live value
    // into the patch, which these parameters are part of.
    EXPECT_DOUBLE_EQ (static_cast<double> (parameters.getChildWithName (velqo::zeroLatencyMode)[velqo::value]), 1.0);

    // Defaults of a new state: steps on, regular notes on, the rest off.
    EXPECT_DOUBLE_EQ (static_cast<double> (parameters.getChildWithName (velqo::curveStepEnabled)[velqo::value]), 1.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (parameters.getChildWithName (velqo::curveGridRegular)[velqo::value]), 1.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (parameters.getChildWithName (velqo::curveGridDotted)[velqo::value]), 0.0);
}
