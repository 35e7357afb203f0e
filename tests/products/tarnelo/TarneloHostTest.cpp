/*
 * Loads the built Tarnelo plug-in from its bundle and drives it from outside, through host
 * parameters, audio blocks and the saved state chunk. Curves are not host parameters, so tests
 * that need them edit the chunk and load it back. The audio tests prepare the plug-in, run a sine
 * for 96000 samples and measure level, pitch or delay in the output.
 */
#include "products/HostedPlugin.h"
#include "products/HostedProductTest.h"
#include "products/SignalMeasures.h"
#include "support/AllocationGuard.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using velqo::test::peakFrequency;
using velqo::test::rms;

juce::String bundlePath() { return velqo::test::bundleOfBinary (VELQO_PRODUCT_BINARY); }

/** Tarnelo loaded from its bundle, fed block by block as a host does. */
class TarneloHost : public velqo::test::HostedProductTest
{
protected:
    void SetUp() override { load (bundlePath()); }

    /** Edits the active patch's curve board in the plug-in's chunk. */
    void setAllCurves (const juce::String& curveText)
    {
        // Starts from the plug-in's current state so that only the curves change. The chunk can
        // hold several patches, and the edit must go to the one named by activePatch.
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        velqo::test::HostChunk chunk (saved);
        auto* configuration = chunk.getPluginXml()->getChildByName ("pluginConfiguration");
        auto* patch = chunk.getPatch (configuration->getIntAttribute ("activePatch"));
        auto* board = patch->getChildByName ("parameters")->getChildByName ("curveBoard");
        // A fatal assertion leaves only this helper. The calling test is marked as failed but
        // continues, with the plug-in's state unchanged.
        ASSERT_NE (board, nullptr);

        for (const auto* key : { "curveA", "curveB", "curveC", "curveD" })
            board->setAttribute (key, curveText);

        const auto edited = chunk.toHostData();
        plugin->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
    }
};
} // namespace

TEST_F (TarneloHost, OffersItsParametersInHostOrder)
{
    const auto names = automatableNames();

    // The 42 of the layout, the bypass "Off" and the host's program change.
    ASSERT_GE (names.size(), 43);
    const juce::StringArray head { "Input Level", "Output Level", "Algorithm", "Invert Curve", "Shift Curve", "Skew Curve",
                                   "Spread Invert", "Spread Shift", "Spread Skew", "Pitch Range", "Pitch Offset", "Balance",
                                   "Frequency Offset", "Frequency Range", "Equal Loudness", "Low-Pass", "High-Pass", "FX",
                                   "Curve Solo A" };
    for (int i = 0; i < head.size(); ++i)
        EXPECT_EQ (names[i], head[i]) << "position " << i;
    // Index 41 is the last of the 42 layout parameters, so the bypass and the program change must
    // come after it.
    EXPECT_EQ (names[41], "Macro 8");

    auto& range = parameter ("Pitch Range");
    EXPECT_NEAR (range.getDefaultValue(), 2.0f / 3.0f, 1.0e-6f);
    EXPECT_EQ (range.getText (1.0f, 100), "3");
    // The scale is curved: three quarters of the way gives 136.53 Hz, not half of the 1000 Hz
    // maximum.
    EXPECT_EQ (parameter ("Frequency Offset").getText (0.75f, 100), "136.53");
    EXPECT_EQ (parameter ("Input Level").getLabel(), juce::String (" dB"));
    EXPECT_EQ (parameter ("Equal Loudness").getDefaultValue(), 1.0f);
}

TEST_F (TarneloHost, FlatCurvesLeaveASineUnchangedAfterTheLatency)
{
    prepare();
    const auto latency = plugin->getLatencySamples();
    EXPECT_EQ (latency, 2048) << "Mixed at 48 kHz";

    const auto input = sine (440.0);
    const auto output = run (input, 96000);

    // Past the fade-in: the output is the input, `latency` samples late.
    std::vector<float> expected (output.size());
    // Builds the input delayed by the latency. Samples before it are set to 0, which also keeps
    // the sine from being asked for a negative position.
    for (size_t i = 0; i < output.size(); ++i)
        expected[i] = i >= static_cast<size_t> (latency) ? input (static_cast<juce::int64> (i) - latency) : 0.0f;

    const size_t from = 48000, to = output.size();
    const auto gainDb = juce::Decibels::gainToDecibels (rms (output, from, to) / rms (expected, from, to));
    EXPECT_NEAR (gainDb, 0.0, 0.1);

    // The partials are resynthesised with propagated phases, so the wave
    // lines up with the input to within a few degrees, not bit for bit.
    double product = 0.0;
    for (size_t i = from; i < to; ++i)
        product += static_cast<double> (output[i]) * expected[i];
    // Dividing by the length and both levels makes this 1 for waves of equal shape, whatever their
    // gain, which is why the gain has its own check. For a sine, 0.98 corresponds to a phase error
    // of about 11 degrees.
    const auto correlation = product / (static_cast<double> (to - from) * rms (output, from, to) * rms (expected, from, to));
    EXPECT_GT (correlation, 0.98) << "the same wave, at the reported latency";
    EXPECT_NEAR (peakFrequency (output, sampleRate), 440.0, 1.0);
}

TEST_F (TarneloHost, APitchCurveAtTheTopShiftsBySomeOctave)
{
    // Curves at the top with the default range of one octave: +12 semitones.
    setAllCurves ("[0.0,1.0,1.0,1.0]");
    prepare();
    const auto output = run (sine (440.0), 96000);
    EXPECT_NEAR (peakFrequency (output, sampleRate), 880.0, 6.0);
}

TEST_F (TarneloHost, AFrequencyOffsetMovesTheSineByItsHertz)
{
    parameter ("Frequency Offset").setValueNotifyingHost (1.0f);
    prepare();
    const auto output = run (sine (1000.0), 96000);
    // The offset is added in hertz, 1000 + 1000, where a pitch shift would multiply.
    EXPECT_NEAR (peakFrequency (output, sampleRate), 2000.0, 6.0);
}

TEST_F (TarneloHost, AnAlgorithmChangeReportsItsLatencyAndRecovers)
{
    prepare();
    auto& algorithm = parameter ("Algorithm");
    // The callback runs per block and changes the algorithm once, in the middle of the stream. The
    // value 1.0 selects the last choice, Tonal.
    const auto output = run (sine (440.0), 96000, [&] (int block) {
        if (block == 40)
            algorithm.setValueNotifyingHost (1.0f);
    });
    // Lets pending messages through before the new latency is read.
    velqo::test::settleMessages();

    EXPECT_EQ (plugin->getLatencySamples(), 4096) << "Tonal at 48 kHz";
    const size_t changedAt = 40 * blockSize;
    // The window skips the first 4800 samples and one block after the change, then expects silence
    // up to 9600 samples, which is 0.2 s at 48 kHz.
    EXPECT_LT (rms (output, changedAt + 4800 + blockSize, changedAt + 9600), 1.0e-6) << "silent while rebuilt";
    EXPECT_GT (rms (output, output.size() - 9600, output.size()), 0.3) << "back at full level";
}

TEST_F (TarneloHost, CurvesAndValuesSurviveAStateRoundTrip)
{
    setAllCurves ("[0.0,0.25,1.0,0.75]");
    parameter ("Pitch Offset").setValueNotifyingHost (0.75f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto other = velqo::test::loadVst3 (bundlePath(), sampleRate, blockSize);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    juce::MemoryBlock again;
    // The state is read back out of the second instance, so the test covers both loading and
    // saving there and does not just look at the first chunk again.
    other->getStateInformation (again);
    velqo::test::HostChunk chunk (again);
    auto* configuration = chunk.getPluginXml()->getChildByName ("pluginConfiguration");
    auto* board = chunk.getPatch (configuration->getIntAttribute ("activePatch"))->getChildByName ("parameters")->getChildByName ("curveBoard");
    ASSERT_NE (board, nullptr);
    EXPECT_EQ (board->getStringAttribute ("curveC"), "[0.0,0.25,1.0,0.75]");
    EXPECT_NEAR (velqo::test::findParameterByName (*other, "Pitch Offset")->getValue(), 0.75f, 1.0e-6f);
}
