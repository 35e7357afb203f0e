#include "products/HostedPlugin.h"
#include "products/HostedProductTest.h"
#include "products/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr int blockSize = velqo::test::HostedProductTest::blockSize;

juce::String bundlePath() { return velqo::test::bundleOfBinary (VELQO_PRODUCT_BINARY); }

using Layout = juce::AudioProcessor::BusesLayout;

Layout makeLayout (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (output);
    return layout;
}

/** Vismeran loaded from its bundle, fed block by block as a host does. */
class VismeranHost : public velqo::test::HostedProductTest
{
protected:
    void load (double rate) { HostedProductTest::load (bundlePath(), rate); }

    void SetUp() override { load (48000.0); }

    /** As a host re-prepares: released first, or the hosting keeps the
        running set-up. */
    void prepare()
    {
        plugin->releaseResources();
        HostedProductTest::prepare();
    }

    /** Channel 0 of runChannels(): every main input channel carries the signal. */
    std::vector<float> run (const std::function<float (juce::int64)>& signal, int numSamples)
    {
        return runChannels (signal, numSamples).front();
    }

    /** White noise from `from` up to `to` seconds, silence elsewhere. */
    std::function<float (juce::int64)> noiseBetween (double from, double to) const
    {
        auto random = std::make_shared<juce::Random> (5);
        return [random, from = static_cast<juce::int64> (from * sampleRate), to = static_cast<juce::int64> (to * sampleRate)] (juce::int64 n) {
            const auto value = 0.5f * (2.0f * random->nextFloat() - 1.0f);
            return n >= from && n < to ? value : 0.0f;
        };
    }

    double rmsBetween (const std::vector<float>& signal, double fromSeconds, double toSeconds) const
    {
        return velqo::test::rms (signal, static_cast<size_t> (fromSeconds * sampleRate), static_cast<size_t> (toSeconds * sampleRate));
    }

    /** Edits the active patch's settings and curves in the plug-in's chunk:
        the four curves flat at one stored height, and the grid switches off
        unless `keepGrid`. */
    void setFlatCurves (float stored, bool keepGrid = false)
    {
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        velqo::test::HostChunk chunk (saved);
        auto* configuration = chunk.getPluginXml()->getChildByName ("pluginConfiguration");
        auto* parameters = chunk.getPatch (configuration->getIntAttribute ("activePatch"))->getChildByName ("parameters");
        auto* board = parameters->getChildByName ("curveBoard");
        ASSERT_NE (board, nullptr);

        const auto text = curveText (stored);
        for (const auto* key : { "curveA", "curveB", "curveC", "curveD" })
            board->setAttribute (key, text);

        if (! keepGrid)
            if (auto* regular = parameters->getChildByName ("curveGridRegular"))
                regular->setAttribute ("value", 0.0);

        const auto edited = chunk.toHostData();
        plugin->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
        velqo::test::settleMessages();
    }

    /** The stored curve text of a flat curve; every number with a decimal
        point, as the curve reader wants. */
    static juce::String curveText (float stored)
    {
        const auto number = juce::String (stored, 6);
        return "[0.0," + number + ",1.0," + number + "]";
    }

    /** Seconds after `after` until the output stays below `threshold` in
        every 20 ms window. */
    double timeUntilSilent (const std::vector<float>& output, double after, double threshold) const
    {
        const auto window = 0.02;
        auto lastLoud = after;
        for (auto t = after; t + window <= static_cast<double> (output.size()) / sampleRate; t += window)
            if (rmsBetween (output, t, t + window) > threshold)
                lastLoud = t + window;
        return lastLoud - after;
    }

};
} // namespace

TEST_F (VismeranHost, OffersItsParametersInHostOrder)
{
    const auto names = automatableNames();
    ASSERT_GE (names.size(), 43);
    const juce::StringArray head { "Input Level", "Output Level", "Algorithm", "Invert Curve", "Shift Curve", "Skew Curve",
                                   "Spread Invert", "Spread Shift", "Spread Skew", "LushMode", "Direction", "Freeze",
                                   "Envelope", "Pitch Shift", "Gain", "Low-Pass", "High-Pass", "Dry/Wet", "Curve Solo A" };
    for (int i = 0; i < head.size(); ++i)
        EXPECT_EQ (names[i], head[i]) << "position " << i;
    EXPECT_EQ (names[41], "Macro 8");

    EXPECT_EQ (parameter ("Gain").getText (0.5f, 100), "0.00");
    EXPECT_EQ (parameter ("Pitch Shift").getLabel(), juce::String (" Semi"));
    EXPECT_EQ (parameter ("Direction").getDefaultValue(), 1.0f);
    EXPECT_EQ (parameter ("Dry/Wet").getDefaultValue(), 0.5f);
    EXPECT_EQ (parameter ("Low-Pass").getDefaultValue(), 1.0f);
}

TEST_F (VismeranHost, ASineThroughADryCurveComesOutUnchangedAfterTheLatency)
{
    setFlatCurves (0.0f);
    parameter ("Dry/Wet").setValueNotifyingHost (0.0f);
    prepare();
    const auto latency = plugin->getLatencySamples();
    EXPECT_EQ (latency, 2048) << "Mixed at 48 kHz";

    const auto input = sine (440.0);
    const auto output = run (input, 48000);
    for (size_t i = static_cast<size_t> (latency) + 9600; i < output.size(); ++i)
        ASSERT_NEAR (output[i], input (static_cast<juce::int64> (i) - latency), 1.0e-5f) << "sample " << i;

    // At an even mix only the dry half is left: the blurred path is silent.
    parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
    const auto wet = run (input, 48000);
    EXPECT_LT (rmsBetween (wet, 0.5, 1.0), 1.0e-6);
}

TEST_F (VismeranHost, ABlurredNoiseBurstDecaysOverAboutTheBlurTime)
{
    parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
    const auto latencySeconds = 2048.0 / sampleRate;

    for (const auto blurTime : { 0.25, 1.0 })
    {
        SCOPED_TRACE (testing::Message() << blurTime << " s");
        setFlatCurves (static_cast<float> (blurTime));
        prepare();

        // Noise for two seconds, then silence; every bin latches once per
        // blur time and glides to the silence over the next.
        const auto output = run (noiseBetween (0.0, 2.0), static_cast<int> (5.0 * sampleRate));
        EXPECT_GT (rmsBetween (output, 1.0, 2.0), 0.02) << "blurred noise while it plays";

        const auto tail = timeUntilSilent (output, 2.0 + latencySeconds, 1.0e-3);
        EXPECT_GT (tail, 0.7 * blurTime);
        EXPECT_LT (tail, 2.0 * blurTime + 0.1);
    }
}

TEST_F (VismeranHost, FreezeHoldsTheLatchedNoiseWithoutAGlide)
{
    parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
    setFlatCurves (1.0f);
    const auto latencySeconds = 2048.0 / sampleRate;

    // Latches near 0, 1 and 2 s of input: the one at 1 s holds noise, the
    // one at 2 s the silence after it.
    const auto burst = [this] { return noiseBetween (0.0, 1.5); };

    parameter ("Freeze").setValueNotifyingHost (1.0f);
    prepare();
    const auto frozen = run (burst(), static_cast<int> (3.5 * sampleRate));
    const auto heldLevel = rmsBetween (frozen, 1.2 + latencySeconds, 1.4 + latencySeconds);
    EXPECT_GT (rmsBetween (frozen, 1.6 + latencySeconds, 1.85 + latencySeconds), 0.7 * heldLevel) << "held after the input stopped";
    EXPECT_LT (rmsBetween (frozen, 2.3 + latencySeconds, 2.9 + latencySeconds), 1.0e-4) << "no glide: silent from the next latch";

    parameter ("Freeze").setValueNotifyingHost (0.0f);
    prepare();
    const auto gliding = run (burst(), static_cast<int> (3.5 * sampleRate));
    EXPECT_GT (rmsBetween (gliding, 2.3 + latencySeconds, 2.6 + latencySeconds), 1.0e-3) << "without freeze it glides away";
}

TEST_F (VismeranHost, LushModeSetsTheResolutionAndLatency)
{
    struct Case
    {
        double rate;
        int latency;
    };

    for (const auto& c : { Case { 44100.0, 4096 }, Case { 96000.0, 8192 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        load (c.rate);
        parameter ("LushMode").setValueNotifyingHost (1.0f);
        parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
        setFlatCurves (0.5f);
        prepare();
        EXPECT_EQ (plugin->getLatencySamples(), c.latency);

        // Noise of 0.5 peak: 0.29 rms. Gliding over half a second between two
        // held frames of noise keeps all but about 1 dB of it.
        const auto output = run (noiseBetween (0.0, 3.0), static_cast<int> (3.0 * c.rate));
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsBetween (output, 1.5, 3.0) / (0.5 / std::sqrt (3.0))), -1.0, 0.75)
            << "blurring at the input's level";
        EXPECT_LE (*std::max_element (output.begin(), output.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }), 1.0f);

        // Off again while playing: back to "Mixed".
        parameter ("LushMode").setValueNotifyingHost (0.0f);
        run (noiseBetween (0.0, 1.0), static_cast<int> (1.0 * c.rate));
        velqo::test::settleMessages();
        EXPECT_EQ (plugin->getLatencySamples(), c.rate > 48000.0 ? 4096 : 2048);
    }
}

TEST_F (VismeranHost, LushKeepsTheLevelOfNormalModeWhicheverWayItIsReached)
{
    // Wet level against the input at a blur of 0.1 s, in dB, for a tone low
    // and high and for noise: prepared in each mode, and switched while playing.
    struct Signal
    {
        const char* name;
        std::function<float (juce::int64)> signal;
        double rms;
    };

    const Signal signals[] { { "sine 440 Hz", sine (440.0), 0.5 / std::sqrt (2.0) },
                             { "sine 3 kHz", sine (3000.0), 0.5 / std::sqrt (2.0) },
                             { "noise", noiseBetween (0.0, 100.0), 0.5 / std::sqrt (3.0) } };

    for (const auto& [name, signal, inputRms] : signals)
    {
        SCOPED_TRACE (name);
        const auto levelFor = [&, signal = signal, inputRms = inputRms] (bool preparedLush, bool switchedLush) {
            load (48000.0);
            parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
            parameter ("LushMode").setValueNotifyingHost (preparedLush ? 1.0f : 0.0f);
            setFlatCurves (0.1f);
            prepare();
            parameter ("LushMode").setValueNotifyingHost (switchedLush ? 1.0f : 0.0f);

            // Past the fades and the mute of a switch.
            const auto output = run (signal, static_cast<int> (3.0 * sampleRate));
            return juce::Decibels::gainToDecibels (rmsBetween (output, 1.5, 3.0) / inputRms);
        };

        // Within 1 dB: the random-phase stage's own draw moves a tone by a
        // few tenths, and Lush takes more of noise as partials, which come
        // and go between held frames.
        const auto normal = levelFor (false, false);
        EXPECT_NEAR (normal, 0.0, 1.0) << "normal mode";
        const auto prepared = levelFor (true, true), switched = levelFor (false, true), back = levelFor (true, false);
        EXPECT_NEAR (prepared, normal, 1.0) << "prepared in Lush";
        EXPECT_NEAR (switched, normal, 1.0) << "switched to Lush while playing";
        EXPECT_NEAR (back, normal, 1.0) << "switched back while playing";
        RecordProperty (name, (juce::String (normal, 2) + " dB; Lush prepared, switched, back: " + juce::String (prepared - normal, 2)
                               + ", " + juce::String (switched - normal, 2) + ", " + juce::String (back - normal, 2))
                                  .toStdString());
    }
}

TEST_F (VismeranHost, MonoInputsAndOutputsCarryTheBlur)
{
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();

    plugin->releaseResources();
    ASSERT_TRUE (plugin->setBusesLayout (makeLayout (mono, stereo)));
    parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
    setFlatCurves (0.25f);
    prepare();
    const auto both = runChannels (noiseBetween (0.0, 2.0), static_cast<int> (2.0 * sampleRate));
    ASSERT_EQ (both.size(), 2u);
    EXPECT_GT (rmsBetween (both[0], 1.0, 2.0), 0.01);
    for (size_t i = 0; i < both[0].size(); ++i)
        ASSERT_EQ (both[0][i], both[1][i]) << "one analysis on both sides, sample " << i;

    plugin->releaseResources();
    ASSERT_TRUE (plugin->setBusesLayout (makeLayout (mono, mono)));
    prepare();
    const auto single = run (noiseBetween (0.0, 2.0), static_cast<int> (2.0 * sampleRate));
    EXPECT_GT (rmsBetween (single, 1.0, 2.0), 0.01);
    EXPECT_EQ (plugin->getLatencySamples(), 2048);
}

TEST_F (VismeranHost, CurvesSettingsAndValuesSurviveAStateRoundTrip)
{
    setFlatCurves (-13.0f);
    parameter ("Envelope").setValueNotifyingHost (0.75f);
    parameter ("LushMode").setValueNotifyingHost (1.0f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto other = velqo::test::loadVst3 (bundlePath(), sampleRate, blockSize);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    juce::MemoryBlock again;
    other->getStateInformation (again);
    velqo::test::HostChunk chunk (again);
    auto* configuration = chunk.getPluginXml()->getChildByName ("pluginConfiguration");
    auto* parameters = chunk.getPatch (configuration->getIntAttribute ("activePatch"))->getChildByName ("parameters");
    ASSERT_NE (parameters->getChildByName ("curveBoard"), nullptr);
    EXPECT_EQ (parameters->getChildByName ("curveBoard")->getStringAttribute ("curveD"), curveText (-13.0f));
    EXPECT_EQ (parameters->getChildByName ("curveGridRegular")->getDoubleAttribute ("value"), 0.0);
    EXPECT_EQ (parameters->getChildByName ("curveStepEnabled")->getDoubleAttribute ("value"), 1.0);
    EXPECT_NEAR (velqo::test::findParameterByName (*other, "Envelope")->getValue(), 0.75f, 1.0e-6f);
    EXPECT_EQ (velqo::test::findParameterByName (*other, "LushMode")->getValue(), 1.0f);
}



namespace
{
/** A host's transport, scripted by the test: tempo, play state and position,
    advanced by one block in every processed block while playing. */
struct ScriptedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature {});
        info.setTimeInSamples (timeInSamples);
        info.setPpqPosition (static_cast<double> (timeInSamples) / 48000.0 * bpm / 60.0);
        info.setIsPlaying (playing);
        return info;
    }

    /** Moves on by the block just processed. */
    void advance()
    {
        if (playing)
            timeInSamples += blockSize;
    }

    double bpm = 120.0;
    juce::int64 timeInSamples = 0;
    bool playing = false;
};

class VismeranTransport : public VismeranHost
{
protected:
    void TearDown() override { plugin->setPlayHead (nullptr); }

    /** Runs with the play head, `script` before each block (given the time in
        seconds); returns channel 0. */
    std::vector<float> runWithHead (const std::function<float (juce::int64)>& signal, double seconds,
                                    const std::function<void (double)>& script = {})
    {
        plugin->setPlayHead (&head);
        bool first = true;
        return HostedProductTest::run (signal, static_cast<int> (seconds * sampleRate), [&] (int block) {
            if (! first)
                head.advance();
            first = false;
            if (script)
                script (block * blockSize / sampleRate);
        });
    }

    ScriptedPlayHead head;
};
} // namespace

TEST_F (VismeranTransport, TheFirstHostTempoSetsTheNoteSyncedBlurTimes)
{
    // Fresh curves are a regular eighth everywhere: 0.25 s at 120 BPM,
    // 0.5 s at 60. The host plays at its tempo from the first block on.
    for (const auto bpm : { 120.0, 60.0 })
    {
        SCOPED_TRACE (testing::Message() << bpm << " BPM");
        load (48000.0);
        parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
        head.bpm = bpm;
        head.timeInSamples = 0;
        head.playing = true;
        prepare();

        const auto eighth = 30.0 / bpm;
        const auto output = runWithHead (noiseBetween (0.0, 2.0), 5.0);
        const auto tail = timeUntilSilent (output, 2.0 + 2048.0 / sampleRate, 1.0e-3);
        EXPECT_GT (tail, 1.5 * eighth);
        EXPECT_LT (tail, 2.2 * eighth + 0.1);
    }
}

TEST_F (VismeranTransport, AStartFromElsewhereKeepsWhatWasHeldAndAJumpLatchesAgain)
{
    // An endless blur holds what its bins latched last: the noise playing
    // when playback starts at 0.
    parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
    setFlatCurves (-27.0f);
    prepare();

    const auto latency = 2048.0 / sampleRate;
    const auto output = runWithHead (noiseBetween (0.0, 1.5), 5.5, [this] (double t) {
        if (t >= 1.0 && t < 2.5)
            head.playing = true; // from 0
        else if (t >= 2.5 && t < 3.0)
            head.playing = false;
        else if (t >= 3.0 && ! head.playing)
        {
            head.playing = true; // from 10 s
            head.timeInSamples = static_cast<juce::int64> (10.0 * sampleRate);
        }

        if (t >= 4.5 && head.timeInSamples < static_cast<juce::int64> (20.0 * sampleRate))
            head.timeInSamples = static_cast<juce::int64> (20.0 * sampleRate); // a jump while playing
    });

    const auto held = rmsBetween (output, 2.0 + latency, 2.5 + latency);
    EXPECT_GT (held, 0.05) << "the noise latched at the start is held through the silence";
    EXPECT_GT (rmsBetween (output, 3.5 + latency, 4.5), 0.7 * held) << "a start from 10 s is no jump";
    EXPECT_LT (rmsBetween (output, 5.0, 5.5), 1.0e-4) << "the jump latched the silence";
}

TEST_F (VismeranTransport, AnEndlessHoldOfATransientRepeatsEveryFrameWithoutAStep)
{
    // A click, latched as playback starts and held endlessly. Its spectrum
    // is flat, so the held frame is residual alone; each bin goes on at its
    // centre frequency, so the hold sounds the latched frame over and over,
    // the same in every processing frame (512 samples in "Mixed" at 48 kHz).
    // Frames of phases other than their neighbours' would not repeat, and
    // roughen the hold at every join.
    parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
    setFlatCurves (-27.0f);
    prepare();

    const auto output = runWithHead ([] (juce::int64 n) { return n == 48000 ? 1.0f : 0.0f; }, 2.5, [this] (double t) {
        if (t >= 1.0)
            head.playing = true;
    });

    constexpr size_t frameSize = 512;
    const auto from = static_cast<size_t> (1.5 * sampleRate);
    EXPECT_GT (rmsBetween (output, 1.5, 2.5), 1.0e-4) << "the click is held";

    auto peak = 0.0f, largestChange = 0.0f;
    for (auto i = from; i + frameSize < output.size(); ++i)
    {
        peak = std::max (peak, std::abs (output[i]));
        largestChange = std::max (largestChange, std::abs (output[i + frameSize] - output[i]));
    }
    EXPECT_LT (largestChange, 1.0e-3f * peak) << "from one frame to the next";
}
