/*
 * Drives a TestProduct through prepareToPlay and processBlock as a host would, and checks the
 * audio, meters and hook calls that come out. Most tests use the fixture, which prepares a layout
 * and then feeds a signal function block by block, with a running sample position shared between
 * calls. Since gains and the dry/wet mix move in ramps, tests of a settled value first run past
 * the ramp, and tests of the ramp compute its value at chosen samples. Processing is wrapped in an
 * allocation guard, because memory allocation can stall an audio thread.
 */
#include "TestProduct.h"
#include "core/processor/OutputLimiter.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

using velqo::test::TestProduct;

namespace
{
// Keeps one product for the whole test, so ramps, meters and the sample position carry over from
// one run to the next.
class AudioRoadTest : public ::testing::Test
{
protected:
    // Must be called before run, which takes its block size from here. Only the main buses are
    // replaced; the side chains keep the layout the product already has. The layout is set before
    // prepareToPlay because preparation depends on the channel counts. A failed assertion leaves
    // only this helper, not the calling test.
    void prepare (double rate, int block, int inputs = 2, int outputs = 2)
    {
        sampleRate = rate;
        blockSize = block;
        using Set = juce::AudioChannelSet;
        auto layout = product.getBusesLayout();
        layout.inputBuses.getReference (0) = Set::canonicalChannelSet (inputs);
        layout.outputBuses.getReference (0) = Set::canonicalChannelSet (outputs);
        ASSERT_TRUE (product.setBusesLayout (layout));
        product.prepareToPlay (rate, block);
    }

    /** Feeds `numSamples` of the input function and returns the first output channel. */
    std::vector<float> run (int numSamples, const std::function<float (int)>& input)
    {
        std::vector<float> output;
        // Processing happens in place, so the buffer needs as many channels as the larger of the
        // two sides. With one input and two outputs that is two.
        juce::AudioBuffer<float> buffer (std::max (product.getTotalNumInputChannels(), product.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto n = std::min (blockSize, numSamples - start);
            // The last block may be shorter: 4800 samples in blocks of 512 give nine full blocks
            // and one of 192. The final argument keeps the existing memory when the buffer
            // shrinks.
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            // Every channel is refilled before each block, as the previous output has overwritten
            // it. The signal is read at the absolute position, so a sine continues without a jump
            // across blocks and across runs.
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (channel, i, input (elapsed + i));

            velqo::test::withoutAllocations ([&] { product.processBlock (buffer, midi); });

            for (int i = 0; i < n; ++i)
                output.push_back (buffer.getSample (0, i));
            elapsed += n;
        }
        return output;
    }

    // A steady level turns the output into a direct picture of the gain: output divided by 0.5.
    static float constant (int) { return 0.5f; }

    TestProduct product;
    double sampleRate = 48000.0;
    int blockSize = 512;
    // Samples fed since the fixture was created. After a run, the last sample had position elapsed
    // - 1.
    int elapsed = 0;
};
} // namespace

TEST_F (AudioRoadTest, FirstBlocksFadeInOverFiftyMilliseconds)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        // A new instance for each rate, so that every fade starts from zero gain.
        TestProduct fresh;
        fresh.prepareToPlay (rate, 256);
        // At 48000 Hz this is 2400 samples, which matches a step of 20 / 48000 = 1 / 2400 per
        // sample.
        const auto fadeSamples = juce::roundToInt (rate * 0.05);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        std::vector<float> gains;
        // Runs one block beyond the fade, so the indices checked after it exist.
        while (static_cast<int> (gains.size()) < fadeSamples + 256)
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, 256);
            velqo::test::withoutAllocations ([&] { fresh.processBlock (buffer, midi); });
            for (int i = 0; i < 256; ++i)
                gains.push_back (buffer.getSample (0, i) / 0.5f);
        }

        // Input and output gain both rise from 0, so the level follows the square.
        const auto step = static_cast<float> (20.0 / rate);
        EXPECT_NEAR (gains[0], step * step, 1.0e-9f) << rate;
        // Halfway each gain is 0.5, and their product is 0.25. At 48000 Hz this is index 1199, the
        // 1200th sample.
        EXPECT_NEAR (gains[static_cast<size_t> (fadeSamples / 2 - 1)], 0.25f, 1.0e-3f) << rate;
        // Checked from both sides: just before the end the level is still below 1, and just after
        // it is exactly full.
        EXPECT_LT (gains[static_cast<size_t> (fadeSamples - 3)], 1.0f) << rate;
        EXPECT_FLOAT_EQ (gains[static_cast<size_t> (fadeSamples + 1)], 1.0f) << rate;
    }
}

TEST_F (AudioRoadTest, InputGainChangeRampsInEqualSteps)
{
    prepare (48000.0, 480);
    run (4800, constant); // fade-in done

    // The hook is set between runs, so the new gain starts to act in the first block of the next
    // run.
    product.onUpdateParameters = [] (TestProduct& p) { p.setInputGain (0.5f); };
    const auto out = run (2400, constant);

    // The gain falls by 1 / 2400 per sample, so going from 1 to 0.5 takes 1200 samples, or two and
    // a half blocks. Index 299 should give 1 - 300 / 2400 = 0.875 and index 599 gives 0.75; a ramp
    // restarted at each block would miss these.
    const auto step = 20.0f / 48000.0f;
    for (int i : { 0, 299, 599, 1099 })
        EXPECT_NEAR (out[static_cast<size_t> (i)] / 0.5f, 1.0f - step * static_cast<float> (i + 1), 1.0e-4f) << i;

    EXPECT_FLOAT_EQ (out[1200] / 0.5f, 0.5f);
    EXPECT_FLOAT_EQ (out[2399] / 0.5f, 0.5f);
}

TEST_F (AudioRoadTest, OutputGainOfZeroSilences)
{
    prepare (48000.0, 512);
    run (4096, constant);
    product.onUpdateParameters = [] (TestProduct& p) { p.setOutputGain (0.0f); };
    // Long enough for the ramp to finish. The comparison is exact, so the gain must reach zero
    // itself and not merely come close.
    const auto out = run (8192, constant);
    EXPECT_EQ (out.back(), 0.0f);
}

TEST (OutputLimiter, ClipsAsSpecified)
{
    struct Case
    {
        float in;
        bool soft;
        float out;
    };

    // In soft mode 0.2 passes unchanged, 1.0 loses (2/3)^3 / 3 = 0.0988 and becomes 0.9012, and
    // from 4/3 upward the result is 1. Negative input mirrors positive input. Hard mode only cuts
    // at 1 and -1.
    const Case cases[] = {
        { 0.2f, true, 0.2f },
        { 1.0f, true, 1.0f - (2.0f / 3.0f) * (2.0f / 3.0f) * (2.0f / 3.0f) / 3.0f },
        { 2.0f, true, 1.0f },
        { -2.0f, true, -1.0f },
        { -1.0f, true, -(1.0f - (2.0f / 3.0f) * (2.0f / 3.0f) * (2.0f / 3.0f) / 3.0f) },
        { 4.0f / 3.0f, true, 1.0f },
        { 1.5f, false, 1.0f },
        { -1.5f, false, -1.0f },
        { 0.3f, false, 0.3f },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> block (1, 1);
        block.setSample (0, 0, c.in);
        // The returned peak is the magnitude after limiting: an input of -2 gives a sample of -1
        // and a peak of 1.
        const auto peak = velqo::applyOutputLimiter (block, c.soft);
        EXPECT_NEAR (block.getSample (0, 0), c.out, 1.0e-6f) << c.in << (c.soft ? " soft" : " hard");
        EXPECT_NEAR (peak, std::abs (c.out), 1.0e-6f);
    }

    EXPECT_NEAR (velqo::softClipSample (1.0f), 0.9012f, 1.0e-4f);
}

TEST_F (AudioRoadTest, SoftClipModeIsChosenByTheProduct)
{
    prepare (48000.0, 512);
    product.onUpdateParameters = [] (TestProduct& p) { p.setSoftClip (true); };
    // Full-scale input tells the modes apart, since hard clipping would leave 1.0 where soft
    // clipping gives about 0.9012. The meter has to show the limited value too.
    const auto out = run (8192, [] (int) { return 1.0f; });
    EXPECT_NEAR (out.back(), velqo::softClipSample (1.0f), 1.0e-6f);
    EXPECT_NEAR (product.getOutputPeak(), velqo::softClipSample (1.0f), 1.0e-6f);
}

TEST_F (AudioRoadTest, DryAndWetLineUpAfterTheReportedLatency)
{
    // Covers no delay, delays within a block, exactly one block, and delays that span several
    // blocks, where a delay line has to carry samples over.
    for (const auto latency : { 0, 1, 255, 512, 700, 1500 })
    {
        TestProduct delayed;
        delayed.delaySamples = latency;
        // Half dry and half wet: if the dry path were not delayed by the same amount, the impulse
        // would appear twice at 0.4 instead of once at 0.8.
        delayed.onUpdateParameters = [] (TestProduct& p) { p.setMix (0.5f); };
        delayed.prepareToPlay (48000.0, 512);
        delayed.setLatency (latency);
        // The new latency is reported to the host from the message thread, so the test runs that
        // work itself before reading it back.
        delayed.runMessageThreadTasksForTesting();
        EXPECT_EQ (delayed.getLatencySamples(), latency);

        // Late enough for the 2400-sample fade-in to be over, and early enough for the longest
        // delay to fit: 6000 + 1500 is below 12288. It falls into the block starting at 5632, at
        // index 368.
        constexpr int impulseAt = 6000;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;

        for (int start = 0; start < 12288; start += 512)
        {
            buffer.clear();
            if (impulseAt >= start && impulseAt < start + 512)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, impulseAt - start, 0.8f);

            velqo::test::withoutAllocations ([&] { delayed.processBlock (buffer, midi); });
            for (int i = 0; i < 512; ++i)
                out.push_back (buffer.getSample (1, i));
        }

        for (size_t i = 0; i < out.size(); ++i)
        {
            // Every other sample must be silent, so a stray echo or a smeared impulse fails as
            // well.
            const auto expected = static_cast<int> (i) == impulseAt + latency ? 0.8f : 0.0f;
            ASSERT_NEAR (out[i], expected, 1.0e-6f) << "latency " << latency << " sample " << i;
        }
    }
}

TEST_F (AudioRoadTest, BypassFadesToDryThenRunsTheBypassHookWithLevelsFrozen)
{
    prepare (44100.0, 441);
    run (44100, [] (int i) { return 0.5f * std::sin (0.05f * static_cast<float> (i)); });
    const auto processed = product.processCalls;

    // The wet path must keep running while it is still audible, so the next 20 blocks count as
    // normal processing and the bypass hook starts only afterwards.
    product.getBypassParameter()->setValue (1.0f);

    // The mix falls at 5 per second: 8820 samples, 20 blocks of 441.
    run (8820, constant);
    EXPECT_EQ (product.processCalls, processed + 20);
    EXPECT_EQ (product.bypassedCalls, 0);

    // Taken after the fade, before silence is fed. Analysers that kept running would fall during
    // the next three blocks, so equal levels prove that they stand still.
    const auto inputLevel = product.getSignalLevel (0);
    const auto outputLevel = product.getSignalLevel (3);

    const auto dry = run (441 * 3, [] (int) { return 0.0f; });
    EXPECT_EQ (product.processCalls, processed + 20);
    EXPECT_EQ (product.bypassedCalls, 3);
    EXPECT_EQ (product.getSignalLevel (0), inputLevel);
    EXPECT_EQ (product.getSignalLevel (3), outputLevel);
    EXPECT_EQ (dry.back(), 0.0f);

    // Back from bypass: the wet path runs again and fades back in.
    product.getBypassParameter()->setValue (0.0f);
    // One block is enough to see the change: processing resumes as soon as the mix starts to rise,
    // not when it is fully wet.
    run (441, constant);
    EXPECT_EQ (product.processCalls, processed + 21);
}

TEST_F (AudioRoadTest, BypassedOutputIsTheDrySignal)
{
    prepare (48000.0, 512);
    run (4800, constant);
    product.getBypassParameter()->setValue (1.0f);
    // One second of signal, while a full fade at 5 per second takes 9600 samples, so the last
    // sample is purely dry.
    const auto out = run (48000, [] (int i) { return 0.25f * std::sin (0.01f * static_cast<float> (i)); });
    EXPECT_NEAR (out.back(), 0.25f * std::sin (0.01f * static_cast<float> (elapsed - 1)), 1.0e-6f);
}

TEST_F (AudioRoadTest, MonoInputFeedsBothOutputsWithoutCorruptingTheSideChain)
{
    using Set = juce::AudioChannelSet;
    // One main channel and a stereo side chain put the first side chain channel at host channel 1,
    // which is also the second output. Copying the mono input to both outputs before the side
    // chain has been read would destroy it.
    auto layout = product.getBusesLayout();
    layout.inputBuses.getReference (0) = Set::mono();
    layout.inputBuses.getReference (1) = Set::stereo();
    ASSERT_TRUE (product.setBusesLayout (layout));
    product.prepareToPlay (48000.0, 256);

    // Host channel 0: main input; 1 and 2: side chain A. Outputs 0 and 1.
    juce::AudioBuffer<float> buffer (3, 256);
    juce::MidiBuffer midi;
    // 5120 samples, past the fade-in. The channels are refilled each time because the output is
    // written over them.
    for (int block = 0; block < 20; ++block)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 256);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -0.25f, 256);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (2), -0.25f, 256);
        velqo::test::withoutAllocations ([&] { product.processBlock (buffer, midi); });
    }

    EXPECT_EQ (product.sideChainAChannelsSeen, 2);
    EXPECT_FLOAT_EQ (product.sideChainAFirstSample, -0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 255), 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 255), 0.5f);
    // Levels map -60 dB to 0 and 0 dB to 1. An amplitude of 0.25 is about -12.04 dB, which gives
    // 0.799.
    EXPECT_NEAR (product.getSignalLevel (1), (20.0f * std::log10 (0.25f) + 60.0f) / 60.0f, 1.0e-4f);
}

TEST_F (AudioRoadTest, MonoInputRampsBothOutputChannels)
{
    prepare (48000.0, 256, 1, 2);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 256);
    // Channel 1 is not an input here, so its 0.9 is leftover content that must not reach the
    // output. Both outputs have to carry channel 0 with the same fade.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.9f, 256);
    velqo::test::withoutAllocations ([&] { product.processBlock (buffer, midi); });

    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
    // Still inside the fade: at sample 256 the level is about (256 / 2400)^2 of 0.5.
    EXPECT_LT (buffer.getSample (1, 255), 0.5f);
}

TEST_F (AudioRoadTest, EmptyHostBufferProcessesNothing)
{
    prepare (48000.0, 512);
    run (4096, constant);
    // Makes sure the meter was not zero already, so the zeros below come from the empty block and
    // not from a fresh product.
    ASSERT_GT (product.getOutputPeak(), 0.0f);

    juce::AudioBuffer<float> empty (0, 512);
    juce::MidiBuffer midi;
    velqo::test::withoutAllocations ([&] { product.processBlock (empty, midi); });
    EXPECT_EQ (product.getInputPeak(), 0.0f);
    EXPECT_EQ (product.getOutputPeak(), 0.0f);
    EXPECT_EQ (product.sideChainAChannelsSeen, 0);
}

TEST_F (AudioRoadTest, TooFewHostChannelsGiveAnEmptyMainBlock)
{
    prepare (48000.0, 512);
    // The layout has stereo main buses but the buffer holds one channel, so the main block counts
    // as empty and no input level is measured.
    juce::AudioBuffer<float> narrow (1, 512);
    juce::MidiBuffer midi;
    velqo::test::withoutAllocations ([&] { product.processBlock (narrow, midi); });
    EXPECT_EQ (product.getInputPeak(), 0.0f);
}

TEST_F (AudioRoadTest, AnalysersShowLevelsOfInputAndOutput)
{
    prepare (48000.0, 512);
    run (9600, [] (int i) { return 0.5f * std::sin (0.1f * static_cast<float> (i)); });

    // An amplitude of 0.5 is about -6.02 dB, or 0.8997 on the 0 to 1 scale. Index 0 is the main
    // input and 3 the output; indices outside the range give 0 or an empty frame instead of
    // failing.
    const auto minus6dB = (20.0f * std::log10 (0.5f) + 60.0f) / 60.0f;
    EXPECT_NEAR (product.getSignalLevel (0), minus6dB, 1.0e-3f);
    EXPECT_NEAR (product.getSignalLevel (3), minus6dB, 1.0e-3f);
    EXPECT_EQ (product.getSignalLevel (1), 0.0f);
    EXPECT_EQ (product.getSignalLevel (4), 0.0f);
    EXPECT_EQ (product.getSignalLevel (-1), 0.0f);
    EXPECT_EQ (product.getAnalysisFrame (4).getNumChannels(), 0u);
    EXPECT_EQ (product.getAnalysisFrame (0).getNumSamples(), 1024u);
}

namespace
{
// Returns whatever position the test has stored. An empty position stands for a host that gives
// none.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};
} // namespace

TEST_F (AudioRoadTest, HostTempoIsPublishedOnlyWhenGiven)
{
    prepare (48000.0, 512);
    run (512, constant);
    // No play head has been set yet, so the tempo is still 0.
    EXPECT_EQ (product.getLastHostTempo(), 0.0);

    ScriptedPlayHead playHead;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (97.0);
    info.setPpqPosition (0.0);
    info.setTimeInSamples (0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    playHead.position = info;
    product.setPlayHead (&playHead);
    run (512, constant);
    EXPECT_EQ (product.getLastHostTempo(), 97.0);

    // The play head stays but now has nothing to say; the last known tempo of 97 must be kept and
    // not reset.
    playHead.position = {};
    run (512, constant);
    EXPECT_EQ (product.getLastHostTempo(), 97.0);
    // The play head is local, while the product belongs to the fixture and outlives it, so the
    // pointer must be cleared first.
    product.setPlayHead (nullptr);
}
