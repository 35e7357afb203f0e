/*
 * Feeds synthetic signals through the Ferrusk processor block by block and checks the delay, the
 * spectral matching, the channel layouts, swapping, monitoring, meters, clipping and stored
 * settings. A typical test sets the layout and plain parameter values, prepares, runs, and then
 * compares the output with an input delayed by the reported latency, or measures how much of it
 * lies around a frequency. The fixture counts the samples it has fed, so a second run carries the
 * signals on where the first one stopped. Two parameterised classes repeat a test over sample
 * rates and over mono and stereo layouts.
 */
#include "PluginProcessor.h"

#include "core/parameters/MessageLoop.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "dsp/curves/CurveJson.h"
#include "products/ChannelSignals.h"
#include "products/SignalMeasures.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using Signal = velqo::test::ChannelSignal;
using Layout = juce::AudioProcessor::BusesLayout;

const auto mono = juce::AudioChannelSet::mono();
const auto stereo = juce::AudioChannelSet::stereo();
const auto off = juce::AudioChannelSet::disabled();

using velqo::test::bandShare;
using velqo::test::noise;
using velqo::test::rms;
using velqo::test::silent;
using velqo::test::sine;

/** A Ferrusk instance as the plug-in entry makes it, fed block by block
    with a main signal and a side chain, as a host lays them out. */
class FerruskProcessing : public ::testing::Test
{
protected:
    // The processor reference is taken from the owner's object, so owner has to be declared, and
    // therefore built, before it.
    FerruskProcessing()
        : owner (createPluginFilter()),
          processor (*dynamic_cast<VELQOAudioProcessor*> (owner.get()))
    {
    }

    void setPlain (velqo::Parameters which, float plain)
    {
        // The host-facing setter takes a value from 0 to 1, so the plain value (dB, say) first
        // goes through the parameter's own range.
        auto& parameter = processor.getParameter (which);
        parameter.setValueNotifyingHost (parameter.getValueRangeRef().convertTo0To1 (plain));
    }

    void setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& sideChain, const juce::AudioChannelSet& output)
    {
        Layout layout;
        // The order is part of the contract: the main input is bus 0 and the side chain bus 1,
        // which is where run() looks for it. The third input bus stays disabled in these tests.
        layout.inputBuses.add (input);
        layout.inputBuses.add (sideChain);
        layout.inputBuses.add (off);
        layout.outputBuses.add (output);
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }

    void prepare (double rate = 48000.0, int size = 512)
    {
        // run() cuts its blocks by this size, and the tests hand this rate to the frequency
        // measures, so both must match what the processor was prepared with.
        sampleRate = rate;
        blockSize = size;
        processor.prepareToPlay (rate, size);
    }

    /** Runs `numSamples` through the plug-in; returns every output channel.
        `withoutSideChainFrom` hands later blocks a host buffer that lacks
        the side chain's channels. */
    std::vector<std::vector<float>> run (int numSamples, const Signal& main, const Signal& sideChain,
                                         int withoutSideChainFrom = -1)
    {
        const auto inputs = processor.getTotalNumInputChannels();
        const auto outputs = processor.getMainBusNumOutputChannels();
        const auto mainInputs = processor.getMainBusNumInputChannels();
        // With the side chain bus disabled the count is 0, the loop that writes the side chain
        // does nothing, and the offset is never asked of a bus without channels.
        const auto sideChannels = processor.getBus (true, 1)->isEnabled() ? processor.getBus (true, 1)->getNumberOfChannels() : 0;
        const auto sideOffset = sideChannels > 0 ? processor.getChannelIndexInProcessBlockBuffer (true, 1, 0) : 0;
        // Inputs and outputs share one buffer, so it needs the larger count. Stereo main and side
        // chain into stereo gives max (4, 2) = 4 channels; a mono main input with a stereo side
        // chain gives 3.
        const auto full = std::max (inputs, outputs);

        std::vector<std::vector<float>> result (static_cast<size_t> (outputs));
        juce::MidiBuffer midi;

        // Only whole blocks are run, so the result can be longer than asked: 24000 samples at 512
        // a block take 47 blocks and return 24064.
        for (juce::int64 start = 0; start < numSamples; start += blockSize)
        {
            // Counted from the start of this run, not from the fixture's running position. A
            // lacking buffer keeps just enough channels for the main input and the output, so
            // stereo falls from 4 channels to 2.
            const auto lacking = withoutSideChainFrom >= 0 && start >= withoutSideChainFrom;
            juce::AudioBuffer<float> buffer (lacking ? std::max (mainInputs, outputs) : full, blockSize);
            buffer.clear();

            for (int i = 0; i < blockSize; ++i)
            {
                // The signals are functions of the absolute sample position, which keeps their
                // phase unbroken across blocks and across runs.
                const auto n = elapsed + i;
                for (int channel = 0; channel < mainInputs; ++channel)
                    buffer.setSample (channel, i, main (channel, n));
                if (! lacking)
                    for (int channel = 0; channel < sideChannels; ++channel)
                        buffer.setSample (sideOffset + channel, i, sideChain (channel, n));
            }

            // Only the processing itself is under the allocation guard. The buffer is made before
            // it and the results are appended after it, since both allocate.
            velqo::test::withoutAllocations ([&] { processor.processBlock (buffer, midi); });
            elapsed += blockSize;

            for (int channel = 0; channel < outputs; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    result[static_cast<size_t> (channel)].push_back (buffer.getSample (channel, i));
        }

        return result;
    }

    /** How far below the input, delayed by the latency, the difference lies (dB). */
    double errorAgainstDelayed (const std::vector<float>& output, const Signal& input, int channel = 0)
    {
        // The expected output at sample i is the input at i minus the latency, and zero before
        // that. With a latency of 2048, output sample 2048 must equal input sample 0. The signal
        // is counted from 0, so this suits only output from the fixture's first run().
        const auto latency = processor.getLatencySamples();
        std::vector<float> expected (output.size()), difference (output.size());
        for (size_t i = 0; i < output.size(); ++i)
        {
            expected[i] = i >= static_cast<size_t> (latency) ? input (channel, static_cast<juce::int64> (i) - latency) : 0.0f;
            difference[i] = output[i] - expected[i];
        }

        // Past the frames that overlap the start of the signal.
        const auto from = static_cast<size_t> (3 * latency), to = output.size();
        // Both levels are taken over the same range, so the result is relative: a difference a
        // hundredth as strong as the signal reads -40 dB. The floor of -200 dB stands in for minus
        // infinity when the match is exact. The output must be longer than three latencies, or
        // nothing is left to measure.
        return juce::Decibels::gainToDecibels (rms (difference, from, to) / rms (expected, from, to), -200.0);
    }

    std::unique_ptr<juce::AudioProcessor> owner;
    VELQOAudioProcessor& processor;
    double sampleRate = 48000.0;
    int blockSize = 512;
    // Samples fed since the fixture was made. prepare() does not set it back.
    juce::int64 elapsed = 0;
};

// One row of the rate table: a host sample rate and the FFT size the processor must choose for it.
struct RateCase
{
    double sampleRate;
    int fftSize;
};

class FerruskRates : public FerruskProcessing, public ::testing::WithParamInterface<RateCase>
{
};
} // namespace

TEST_P (FerruskRates, WithoutASideChainTheOutputIsTheInputDelayedByTheFftSize)
{
    const auto& c = GetParam();
    prepare (c.sampleRate, 512);
    // The hop is a sixteenth of the FFT, so 2048 gives 128 and 4096 gives 256. The reported
    // latency follows the FFT size, while the wet latency is the same 8192 samples in every row.
    EXPECT_EQ (processor.getSetup().fftSize, c.fftSize);
    EXPECT_EQ (processor.getSetup().hopSize, c.fftSize / 16);
    EXPECT_EQ (processor.getLatencySamples(), c.fftSize);
    EXPECT_EQ (processor.getWetLatencySamples(), 8192);
    // For example, 2048 samples at 48 kHz are about 42.67 ms.
    EXPECT_NEAR (processor.getLatencyMs(), c.fftSize * 1000.0 / c.sampleRate, 1.0e-3);

    const auto input = sine (440.0, 0.5f, c.sampleRate);
    // The latency is one FFT size and the comparison skips three of them, so six leave three to
    // measure.
    const auto output = run (6 * c.fftSize, input, silent());
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LT (errorAgainstDelayed (output[static_cast<size_t> (channel)], input, channel), -40.0) << "channel " << channel;

    const auto levels = processor.getLevels();
    // Compared exactly: with no side chain its meters must rest at zero, before and after the
    // gain.
    EXPECT_EQ (levels.sidechainRaw, 0.0f);
    EXPECT_EQ (levels.sidechain, 0.0f);
}

// The FFT doubles at 96 kHz, which keeps the latency in milliseconds the same as at 48 kHz.
INSTANTIATE_TEST_SUITE_P (Table, FerruskRates,
                          ::testing::Values (RateCase { 44100.0, 2048 }, RateCase { 48000.0, 2048 }, RateCase { 96000.0, 4096 }));

TEST_F (FerruskProcessing, AmountZeroWithASideChainGivesTheDelayedInput)
{
    setLayout (stereo, stereo, stereo);
    // The side chain plays a different tone, so any filtering left at amount zero would show up as
    // an error against the delayed input.
    setPlain (velqo::FXAmount, 0.0f);
    prepare();

    const auto input = sine (440.0);
    const auto output = run (16384, input, sine (3000.0));
    EXPECT_LT (errorAgainstDelayed (output[0], input), -40.0);
    EXPECT_LT (errorAgainstDelayed (output[1], input, 1), -40.0);
}

TEST_F (FerruskProcessing, NoiseMatchedToASineTakesItsShape)
{
    setLayout (stereo, stereo, stereo);
    setPlain (velqo::Detail, 1.0f);
    prepare();

    const auto output = run (24000, noise(), sine (1000.0));
    EXPECT_GT (bandShare (output[0], 1000.0, sampleRate), 0.95);
    // Only the second half is measured, so the silent start caused by the latency does not pull
    // the level down.
    EXPECT_GT (rms (output[0], 12000, 24000), 0.05) << "at about the side chain's level";
}

// One row of the layout table. The text serves as the test's name and as its description when it
// fails.
struct ChannelCase
{
    const char* what;
    juce::AudioChannelSet input, sideChain, output;
};

// GoogleTest finds this operator by the argument's type and prints the text instead of the raw
// bytes of the row.
std::ostream& operator<< (std::ostream& stream, const ChannelCase& c) { return stream << c.what; }

class FerruskChannels : public FerruskProcessing, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P (FerruskChannels, EveryChannelFollowsItsSideChainChannel)
{
    const auto& c = GetParam();
    setLayout (c.input, c.sideChain, c.output);
    setPlain (velqo::Detail, 1.0f);
    prepare();

    // A stereo side chain carries 1 kHz left and 3 kHz right.
    const Signal sideChain = [] (int channel, juce::int64 n) { return sine (channel == 0 ? 1000.0 : 3000.0) (channel, n); };
    const auto output = run (24000, noise(), sideChain);
    // The size of a channel set is its channel count, so 2 means that a separate right-hand tone
    // exists.
    const auto stereoSideChain = c.sideChain.size() == 2;

    for (size_t channel = 0; channel < output.size(); ++channel)
    {
        for (const auto value : output[channel])
            ASSERT_TRUE (std::isfinite (value));

        if (output.size() == 1 && stereoSideChain)
        {
            // A mono output hears the average of both filtered channels.
            EXPECT_GT (bandShare (output[0], 1000.0, sampleRate) + bandShare (output[0], 3000.0, sampleRate), 0.95);
            // The sum above could be met by 1 kHz alone; this one makes sure that the right side
            // chain channel is heard too.
            EXPECT_GT (bandShare (output[0], 3000.0, sampleRate), 0.2);
        }
        else
        {
            // Only the second output of a stereo side chain expects 3 kHz. A mono side chain has
            // just channel 0, so both outputs must follow its 1 kHz, and a mono input must still
            // split into two different outputs.
            const auto frequency = channel == 1 && stereoSideChain ? 3000.0 : 1000.0;
            EXPECT_GT (bandShare (output[channel], frequency, sampleRate), 0.95) << "channel " << channel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, FerruskChannels,
                          ::testing::Values (ChannelCase { "mono input, stereo side chain", mono, stereo, stereo },
                                             ChannelCase { "stereo input, mono side chain", stereo, mono, stereo },
                                             ChannelCase { "mono everywhere", mono, mono, mono },
                                             ChannelCase { "stereo in and side chain, mono out", stereo, stereo, mono },
                                             ChannelCase { "mono in and out, stereo side chain", mono, stereo, mono }),
                          [] (const ::testing::TestParamInfo<ChannelCase>& caseInfo) {
                              // GoogleTest allows only letters, digits and underscores in these
                              // names, so "mono everywhere" becomes "monoeverywhere". The names
                              // must still differ from each other afterwards.
                              return juce::String (caseInfo.param.what).removeCharacters (" ,").toStdString();
                          });

TEST_F (FerruskProcessing, SwapWithAMonoInputHearsTheStereoSideChain)
{
    setLayout (mono, stereo, stereo);
    setPlain (velqo::Swap, 1.0f);
    // At amount zero nothing is filtered, so the swapped output must be the plain side chain, each
    // channel with its own tone, even though the main input has one channel.
    setPlain (velqo::FXAmount, 0.0f);
    prepare();

    const Signal sideChain = [] (int channel, juce::int64 n) { return sine (channel == 0 ? 1000.0 : 3000.0) (channel, n); };
    const auto output = run (16384, noise(), sideChain);
    EXPECT_LT (errorAgainstDelayed (output[0], sideChain, 0), -40.0);
    EXPECT_LT (errorAgainstDelayed (output[1], sideChain, 1), -40.0);
}

TEST_F (FerruskProcessing, SwapWithASilentSideChainIsSilent)
{
    setLayout (stereo, stereo, stereo);
    setPlain (velqo::Swap, 1.0f);
    prepare();

    const auto output = run (16384, sine (440.0), silent());
    // Measured from twice the 2048-sample latency on, which leaves out the start. The main input
    // plays throughout, so any leak of it would fail this.
    EXPECT_LT (rms (output[0], 4096, output[0].size()), 1.0e-6);
    EXPECT_LT (rms (output[1], 4096, output[1].size()), 1.0e-6);
}

TEST_F (FerruskProcessing, SwapDoesNothingWithoutASideChain)
{
    // No layout is set here, so the fixture's default one applies, with no side chain to swap in.
    setPlain (velqo::Swap, 1.0f);
    prepare();

    const auto input = sine (440.0);
    EXPECT_LT (errorAgainstDelayed (run (16384, input, silent())[0], input), -40.0);
}

TEST_F (FerruskProcessing, MonitorInputGivesTheUnfilteredInputAlsoWhenSwapped)
{
    setLayout (stereo, stereo, stereo);
    setPlain (velqo::Detail, 1.0f);
    // The first argument picks the source: true the main input, false the side chain, as the next
    // tests use it.
    processor.setMonitoring (true, true);
    prepare();

    const auto input = sine (440.0);
    EXPECT_LT (errorAgainstDelayed (run (16384, input, sine (3000.0))[0], input), -40.0);

    setPlain (velqo::Swap, 1.0f);
    // This run carries on from sample 16384, so it cannot be compared with a signal counted from
    // 0. The share of 440 Hz against the side chain's 3 kHz tells the sources apart instead.
    const auto later = run (16384, input, sine (3000.0));
    EXPECT_GT (bandShare (later[0], 440.0, sampleRate), 0.99) << "the main input, not the side chain";
}

TEST_F (FerruskProcessing, MonitorSidechainGivesTheSideChainAtItsLevel)
{
    setLayout (stereo, stereo, stereo);
    setPlain (velqo::SidechainLevel, -6.0f);
    processor.setMonitoring (false, true);
    prepare();

    const auto sideChain = sine (3000.0);
    // -6 dB is a factor of about 0.501. Monitoring must include this gain, so the comparison is
    // with the scaled tone and not the raw one.
    const Signal scaled = [&] (int channel, juce::int64 n) { return std::pow (10.0f, -6.0f / 20.0f) * sideChain (channel, n); };
    EXPECT_LT (errorAgainstDelayed (run (16384, sine (440.0), sideChain)[0], scaled), -40.0);
}

TEST_F (FerruskProcessing, MonitorSidechainFallsSilentWhenTheSideChainGoesAway)
{
    setLayout (stereo, stereo, stereo);
    processor.setMonitoring (false, true);
    prepare();

    // From sample 16384 on the host's buffer lacks the side chain's channels.
    const auto output = run (40960, sine (440.0), sine (3000.0), 16384);
    ASSERT_GT (rms (output[0], 8192, 16384), 0.1) << "the side chain while it is there";
    // The side chain still in the overlapping frames may ring out for 4096 samples, twice the
    // latency; after that nothing may remain.
    EXPECT_LT (rms (output[0], 16384 + 4096, output[0].size()), 1.0e-6) << "no replay of its last spectrum";
}

TEST_F (FerruskProcessing, TheMetersReadPeaksOnTheirThirtyDecibelScale)
{
    // The scale maps -30 dB to 0 and 0 dB to 1 and is held at both ends. A peak of 0.5 is -6.02 dB
    // and reads about 0.799; 0.01 is -40 dB and reads 0; 2.0 is above full scale and reads 1.
    EXPECT_EQ (velqo::levelToIndicator (0.0f), 0.0f);
    EXPECT_NEAR (velqo::levelToIndicator (0.5f), (-6.0206f + 30.0f) / 30.0f, 1.0e-4f);
    EXPECT_EQ (velqo::levelToIndicator (0.01f), 0.0f);
    EXPECT_EQ (velqo::levelToIndicator (2.0f), 1.0f);

    setLayout (stereo, stereo, stereo);
    setPlain (velqo::SidechainLevel, -6.0f);
    setPlain (velqo::InputLevel, -6.0f);
    prepare();
    // The side chain is constantly negative, so its meter is right only if it takes the peak of
    // the absolute value.
    run (8192, [] (int, juce::int64) { return 0.5f; }, [] (int, juce::int64) { return -0.5f; });

    const auto levels = processor.getLevels();
    EXPECT_NEAR (levels.inputRaw, velqo::levelToIndicator (0.5f), 1.0e-4f) << "before the input gain";
    // The gain of -6 dB halves the 0.5 to about 0.251, or -12.02 dB, which reads about 0.599.
    EXPECT_NEAR (levels.input, velqo::levelToIndicator (0.5f * std::pow (10.0f, -0.3f)), 1.0e-3f);
    EXPECT_NEAR (levels.sidechainRaw, velqo::levelToIndicator (0.5f), 1.0e-4f);
    EXPECT_NEAR (levels.sidechain, velqo::levelToIndicator (0.5f * std::pow (10.0f, -0.3f)), 1.0e-4f);
}

TEST_F (FerruskProcessing, SilentOutputLevelAppliesFromTheFirstBlock)
{
    setPlain (velqo::OutputLevel, -60.0f);
    prepare();
    const auto output = run (8192, sine (440.0), silent());
    // Measured from the very first sample and compared with exact zero, so the bottom of the range
    // must be true silence and no fade from a louder gain may be heard.
    EXPECT_EQ (rms (output[0], 0, output[0].size()), 0.0);
}

TEST_F (FerruskProcessing, TheTransportIsBackAtTheBlockStartAfterTheHops)
{
    prepare();
    // Four blocks of 512 hold sixteen hops of 128, so the position has to be put back after
    // several hops in each block.
    run (2048, sine (440.0), silent());
    EXPECT_EQ (processor.getTransportState().getPositionOffset(), 0);
}

TEST_F (FerruskProcessing, AFreshStateHoldsFourFlatCurvesAtFullEffect)
{
    auto board = processor.getOrCreateStateChild (velqo::curveBoard);
    ASSERT_TRUE (board.isValid());

    // A flat curve is two points, at x = 0 and x = 1, both at height 1.
    for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD })
    {
        const auto result = velqo::utilities::varToCurve (board.getProperty (key));
        ASSERT_FALSE (result.failed());
        const auto& curve = result.getCurve();
        ASSERT_EQ (curve.size(), 2u);
        EXPECT_EQ (curve[0], juce::Point<float> (0.0f, 1.0f));
        EXPECT_EQ (curve[1], juce::Point<float> (1.0f, 1.0f));
    }

    // With a side chain, so that the block does not clear the filter's state.
    setLayout (stereo, stereo, stereo);
    prepare();
    run (512, sine (440.0), sine (1000.0));
    // Read back after one block, these are the curve's heights as the filter uses them, in both
    // channels and at two arbitrary positions.
    const auto amounts = processor.getFilter().getCurveAmounts();
    EXPECT_FLOAT_EQ (amounts.getSample (0, 100), 1.0f);
    EXPECT_FLOAT_EQ (amounts.getSample (1, 900), 1.0f);
}

TEST_F (FerruskProcessing, TheStoredStepSettingTakesEffectAtPreparation)
{
    auto step = processor.getOrCreateStateChild (velqo::curveStepEnabled);
    ASSERT_TRUE (step.isValid());
    EXPECT_EQ (static_cast<double> (step.getProperty (velqo::value)), 1.0) << "on by default";

    prepare();
    EXPECT_TRUE (processor.isCurveStepEnabled());

    // The stored value alone is not enough for this check; the processor is prepared again before
    // its setting is read.
    step.setProperty (velqo::value, 0.0, nullptr);
    prepare();
    EXPECT_FALSE (processor.isCurveStepEnabled());
}

TEST_F (FerruskProcessing, AmountScalesTheCurveAndTheSidechainLevelSetsItsGain)
{
    setLayout (stereo, stereo, stereo);
    setPlain (velqo::FXAmount, 0.25f);
    setPlain (velqo::SidechainLevel, -60.0f);
    prepare();
    run (512, sine (440.0), sine (1000.0));

    // The fresh curve is flat at 1, so an amount of 0.25 must give 1 x 0.25 at any position.
    EXPECT_FLOAT_EQ (processor.getFilter().getCurveAmounts().getSample (0, 10), 0.25f);
    EXPECT_EQ (processor.getSideChainGain(), 0.0f) << "-60 dB silences the side chain";
}


TEST_F (FerruskProcessing, OversAreSoftClippedNotCut)
{
    setPlain (velqo::InputLevel, 12.0f);
    prepare();

    // 0.3 x 10^(12/20) peaks at about 1.19: the cubic curve gives 0.98 there, a hard clip 1.
    const auto output = run (16384, sine (440.0, 0.3f), silent());
    float peak = 0.0f;
    // The first 8192 samples are left out so that only the settled signal counts.
    for (size_t i = 8192; i < output[0].size(); ++i)
        peak = std::max (peak, std::abs (output[0][i]));

    // The two bounds close in on the 0.98 of the soft curve: a hard clip would reach 1 and fail
    // the upper one, and a signal turned down too far would fail the lower one.
    EXPECT_GT (peak, 0.95f);
    EXPECT_LT (peak, 0.99f);
}

TEST_F (FerruskProcessing, TheSidechainLevelLockKeepsItsOwnParameterOutOfPresets)
{
    auto globalSettings = velqo::utilities::getGlobalSettings (processor.getStateTree());
    // Fetches the list again at each call, so the same check works before and after a change.
    const auto isLocked = [this] {
        const auto& locked = processor.getStateManager().getLockedParameters();
        return std::find (locked.begin(), locked.end(), juce::var ("SidechainLevel")) != locked.end();
    };

    globalSettings.setProperty (velqo::sideChainLevelLock, true, nullptr);
    // The lock follows the setting through the message queue, so the messages must be delivered
    // before the list is checked.
    velqo::test::deliverPendingMessages();
    EXPECT_TRUE (isLocked());

    globalSettings.setProperty (velqo::sideChainLevelLock, false, nullptr);
    velqo::test::deliverPendingMessages();
    EXPECT_FALSE (isLocked());
}
