/*
 * Loads the built Ferrusk bundle as a VST3 and tests it from the host's side. Some tests only read
 * the parameters, their texts and the saved state; the audio tests choose a bus layout and
 * parameter values, call prepare, and then push generated signals through run. Signals are
 * functions of channel and sample index, so the expected output can be computed again from the
 * same function, shifted by the reported latency. The fixture loads a new instance for each test,
 * so settings do not carry over.
 */
#include "products/ChannelSignals.h"
#include "products/HostedPlugin.h"
#include "products/SignalMeasures.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// The expected latency of 2048 samples is four of these blocks, and the run lengths used below,
// 16384 and 24576, are 32 and 48 whole blocks.
constexpr int blockSize = 512;

using Signal = velqo::test::ChannelSignal;
using Layout = juce::AudioProcessor::BusesLayout;

const auto mono = juce::AudioChannelSet::mono();
const auto stereo = juce::AudioChannelSet::stereo();
const auto off = juce::AudioChannelSet::disabled();

juce::String bundlePath() { return velqo::test::bundleOfBinary (VELQO_PRODUCT_BINARY); }

using velqo::test::bandShare;
using velqo::test::noise;
using velqo::test::rms;
using velqo::test::silent;
using velqo::test::sine;

/** Ferrusk loaded from its bundle, fed block by block as a host does, with
    side chain A enabled when asked. */
class FerruskHost : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can use
    // plugin without checking it again. The plug-in is not yet prepared at this point.
    void SetUp() override
    {
        plugin = velqo::test::loadVst3 (bundlePath(), sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
    }

    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        auto* found = velqo::test::findParameterByName (*plugin, name);
        // A function that returns a reference cannot use the ASSERT macros, so a missing parameter
        // ends the test by an exception.
        if (found == nullptr)
            throw std::runtime_error (("no parameter " + name).toStdString());
        return *found;
    }

    // Call it before prepare: resources are released first, because a bus layout is to be changed
    // only while the plug-in is not prepared for playing.
    void setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& sideChain)
    {
        Layout layout;
        layout.inputBuses.add (input);
        layout.inputBuses.add (sideChain);
        // The layout must describe every input bus; the third one stays disabled in all these
        // tests.
        layout.inputBuses.add (off);
        layout.outputBuses.add (stereo);
        plugin->releaseResources();
        ASSERT_TRUE (plugin->setBusesLayout (layout));
    }

    void prepare() { velqo::test::prepareAndSettle (*plugin, sampleRate, blockSize); }

    /** Runs `numSamples` through the plug-in; returns both output channels. */
    std::vector<std::vector<float>> run (int numSamples, const Signal& main, const Signal& sideChain)
    {
        const auto mainInputs = plugin->getMainBusNumInputChannels();
        const auto* bus = plugin->getBus (true, 1);
        const auto sideChannels = bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0;
        // All input buses share one buffer, one after the other, so the offset depends on the main
        // input: the side chain starts at channel 2 after a stereo input and at channel 1 after a
        // mono one.
        const auto sideOffset = sideChannels > 0 ? plugin->getChannelIndexInProcessBlockBuffer (true, 1, 0) : 0;
        const auto outputs = plugin->getMainBusNumOutputChannels();

        // Processing is in place, so the buffer needs room for the larger side: a mono input with
        // a stereo side chain takes 3 channels, although only 2 come out.
        juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        std::vector<std::vector<float>> result (static_cast<size_t> (outputs));

        for (juce::int64 start = 0; start < numSamples; start += blockSize)
        {
            // The buffer still holds the previous block's output, which would otherwise be fed
            // back in on any channel that neither loop below fills.
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                for (int channel = 0; channel < mainInputs; ++channel)
                    buffer.setSample (channel, i, main (channel, start + i));
                for (int channel = 0; channel < sideChannels; ++channel)
                    buffer.setSample (sideOffset + channel, i, sideChain (channel, start + i));
            }

            // The first block may allocate in the hosting; the VST3 wrapper
            // allocates once per input bus in every block.
            if (start == 0)
                plugin->processBlock (buffer, midi);
            else
                velqo::test::withAtMostAllocations (velqo::test::wrapperAllocationsPerBlock (*plugin),
                                                    [&] { plugin->processBlock (buffer, midi); });

            for (int channel = 0; channel < outputs; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    result[static_cast<size_t> (channel)].push_back (buffer.getSample (channel, i));
        }

        return result;
    }

    /** The difference to the input delayed by the latency, in dB below it. */
    double errorAgainstDelayed (const std::vector<float>& output, const Signal& input, int channel = 0)
    {
        const auto latency = plugin->getLatencySamples();
        std::vector<float> expected (output.size()), difference (output.size());
        for (size_t i = 0; i < output.size(); ++i)
        {
            // Before the latency has passed there is no input sample to compare with, so silence
            // is expected. The index is made signed before the subtraction.
            expected[i] = i >= static_cast<size_t> (latency) ? input (channel, static_cast<juce::int64> (i) - latency) : 0.0f;
            difference[i] = output[i] - expected[i];
        }

        const auto from = static_cast<size_t> (3 * latency), to = output.size();
        return juce::Decibels::gainToDecibels (rms (difference, from, to) / rms (expected, from, to), -200.0);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The help text after the line break is part of the parameter's name, so lookups have to use the
// whole string.
const juce::String formantName ("Formant\nShifts the formants of the sidechain input. Most audible with vocals or other tonal input.");
} // namespace

TEST_F (FerruskHost, OffersItsParametersInHostOrder)
{
    juce::StringArray names;
    for (auto* hosted : plugin->getParameters())
        if (hosted->isAutomatable())
            names.add (hosted->getName (1024));

    const juce::StringArray expected { "Input Level", "Output Level", "Invert Curve", "Shift Curve", "Skew Curve",
                                       "Spread Invert", "Spread Shift", "Spread Skew", "Amount", "Smooth", "Detail",
                                       "Sidechain", formantName, "Swap", "Curve Solo A", "Curve Solo B", "Curve Solo C",
                                       "Curve Solo D", "Curve Mixing Pad Position X", "Curve Mixing Pad Position Y",
                                       "Bypass Modulation", "Global Modulation Amount" };
    // A lower bound, since the host may list further parameters after these.
    ASSERT_GE (names.size(), 39) << "38 of the layout and the bypass";
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (names[i], expected[i]) << "position " << i;
    // The 22 names above fill positions 0 to 21. Eight modulator amounts and eight macros follow,
    // so checking the first at 22 and the last at 37 pins both groups. Off is only required to be
    // present, at whatever position.
    EXPECT_EQ (names[22], "Modulator Amount 1");
    EXPECT_EQ (names[37], "Macro 8");
    EXPECT_TRUE (names.contains ("Off"));
}

TEST_F (FerruskHost, ParametersCarryTheirRangesDefaultsAndLabels)
{
    struct Entry
    {
        // Defaults are normalised, so 0.5 is the middle of the control's travel and not a value in
        // its unit; the labels include their leading space.
        juce::String name;
        float normalisedDefault;
        const char* label;
    };

    const Entry entries[] = {
        { "Input Level", 0.5f, " dB" }, { "Amount", 1.0f, "" }, { "Smooth", 0.0f, " ms" }, { "Detail", 0.5f, "" },
        { "Sidechain", 0.5f, " dB" }, { formantName, 0.5f, "" }, { "Swap", 0.0f, "" }, { "Output Level", 0.5f, " dB" },
        { "Curve Mixing Pad Position Y", 1.0f, "" }, { "Macro 1", 0.5f, "" },
    };

    for (const auto& entry : entries)
    {
        auto& hosted = parameter (entry.name);
        EXPECT_NEAR (hosted.getDefaultValue(), entry.normalisedDefault, 1.0e-6f) << entry.name;
        EXPECT_EQ (hosted.getLabel(), juce::String (entry.label)) << entry.name;
    }

    // Half way gives 414 and not 1500 because the scale is skewed: 3000 * 0.5^(1 / 0.35) is about
    // 414.03, shown in whole milliseconds.
    EXPECT_EQ (parameter ("Smooth").getText (0.5f, 100), "414");
    EXPECT_EQ (parameter ("Smooth").getText (1.0f, 100), "3000");
    EXPECT_EQ (parameter (formantName).getText (0.0f, 100), "-2.00");
    EXPECT_EQ (parameter (formantName).getText (1.0f, 100), "2.00");
    EXPECT_EQ (parameter ("Sidechain").getText (0.0f, 100), "-60.00");
    EXPECT_EQ (parameter ("Detail").getText (0.25f, 100), "0.25");
    EXPECT_EQ (parameter ("Swap").getNumSteps(), 2);
}

TEST_F (FerruskHost, TheStateNamesEveryParameterByItsId)
{
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    velqo::test::HostChunk chunk (saved);
    ASSERT_NE (chunk.getPluginXml(), nullptr);

    juce::StringArray ids;
    for (auto* param : chunk.getPatch (0)->getChildByName ("parameters")->getChildWithTagNameIterator ("PARAM"))
        ids.add (param->getStringAttribute ("id"));

    // The same total as the PARAM entries in each factory preset.
    EXPECT_EQ (ids.size(), 39) << "38 and Off";
    for (const auto* id : { "InputLevel", "InvertCurve", "FXAmount", "Smooth", "Detail", "SidechainLevel", "FormantShift",
                            "Swap", "OutputLevel", "CurveBoard_Solo_A", "CurveBoard_Position_Y", "Macro_8", "Off" })
        EXPECT_TRUE (ids.contains (id)) << id;
    EXPECT_FALSE (ids.contains ("Algorithm"));
}

TEST_F (FerruskHost, WithoutASideChainTheOutputIsTheInputDelayedByTheFftSize)
{
    prepare();
    EXPECT_EQ (plugin->getLatencySamples(), 2048);

    // The layout is left as loaded here, and run gets a silent side chain in case that bus is
    // enabled.
    const auto input = sine (440.0);
    const auto output = run (24576, input, silent());
    EXPECT_LT (errorAgainstDelayed (output[0], input), -40.0);
    EXPECT_LT (errorAgainstDelayed (output[1], input, 1), -40.0);
}

TEST_F (FerruskHost, NoiseMatchedToASineSideChainTakesTheSinesShape)
{
    setLayout (stereo, stereo);
    parameter ("Detail").setValueNotifyingHost (1.0f);
    prepare();

    const auto output = run (24576, noise(), sine (1000.0));
    EXPECT_GT (bandShare (output[0], 1000.0, sampleRate), 0.95);
    EXPECT_GT (bandShare (output[1], 1000.0, sampleRate), 0.95);
    // bandShare is relative and says nothing about loudness, so the level is checked too, over the
    // second half, after the start has settled.
    EXPECT_GT (rms (output[0], 12288, 24576), 0.05);
}

TEST_F (FerruskHost, SwapWithASilentSideChainGivesSilence)
{
    setLayout (stereo, stereo);
    parameter ("Swap").setValueNotifyingHost (1.0f);
    prepare();

    const auto output = run (16384, sine (440.0), silent());
    // The first 4096 samples, twice the latency, are left out of the measurement.
    EXPECT_LT (rms (output[0], 4096, output[0].size()), 1.0e-6);
}

TEST_F (FerruskHost, AmountZeroGivesTheDelayedInput)
{
    setLayout (stereo, stereo);
    parameter ("Amount").setValueNotifyingHost (0.0f);
    prepare();

    const auto input = sine (440.0);
    // The side chain has a different pitch from the input, so any of it that still shaped the
    // output would show up as a difference.
    EXPECT_LT (errorAgainstDelayed (run (24576, input, sine (3000.0))[0], input), -40.0);
}

TEST_F (FerruskHost, AMonoInputWorksWithAStereoSideChain)
{
    setLayout (mono, stereo);
    parameter ("Detail").setValueNotifyingHost (1.0f);
    prepare();
    EXPECT_EQ (plugin->getLatencySamples(), 2048);

    // Different pitches left and right show that the channels are matched separately; a side chain
    // summed to mono would put both tones on both sides.
    const Signal sideChain = [] (int channel, juce::int64 n) { return sine (channel == 0 ? 1000.0 : 3000.0) (channel, n); };
    const auto output = run (24576, noise(), sideChain);
    EXPECT_GT (bandShare (output[0], 1000.0, sampleRate), 0.95);
    EXPECT_GT (bandShare (output[1], 3000.0, sampleRate), 0.95) << "the right side follows the right side chain";
}

TEST_F (FerruskHost, StateSurvivesARoundTrip)
{
    // All three are moved away from their defaults of 0, 0.5 and 0, so a state that was not
    // applied cannot pass.
    parameter ("Smooth").setValueNotifyingHost (0.5f);
    parameter (formantName).setValueNotifyingHost (0.75f);
    parameter ("Swap").setValueNotifyingHost (1.0f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto other = velqo::test::loadVst3 (bundlePath(), sampleRate, blockSize);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    velqo::test::settleMessages();

    // Compared with the first instance's own reading, so a value it adjusted when it was set does
    // not count as a loss.
    EXPECT_NEAR (velqo::test::findParameterByName (*other, "Smooth")->getValue(), parameter ("Smooth").getValue(), 1.0e-6f);
    EXPECT_NEAR (velqo::test::findParameterByName (*other, formantName)->getValue(), 0.75f, 1.0e-6f);
    EXPECT_EQ (velqo::test::findParameterByName (*other, "Swap")->getValue(), 1.0f);

    juce::MemoryBlock again;
    other->getStateInformation (again);
    // Saving the restored instance must give the same bytes, which also covers whatever the three
    // checks above do not look at.
    EXPECT_EQ (saved, again);
}
