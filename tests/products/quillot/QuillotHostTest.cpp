/*
 * Loads the built Quillot bundle as a host would and checks what a host sees: parameter order,
 * latency, the timing of a delayed click, bypass and saved state. Settings such as the maximum
 * delay and the curves go in by editing the plug-in's own saved chunk and handing it back. The
 * usual order is load, configure, set parameters, prepare, run; the checks then look at the
 * recorded output or at the instance. Tests that compare set-ups drop the instance and load a new
 * one in between.
 */
#include "products/HostedPlugin.h"
#include "products/HostedProductTest.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr int blockSize = velqo::test::HostedProductTest::blockSize;

juce::String bundlePath() { return velqo::test::bundleOfBinary (VELQO_PRODUCT_BINARY); }

/** What a test writes into the plug-in's chunk before it starts. */
struct Settings
{
    double maxDelay = 0.5; // keeps the memory small: about 36 MiB at 48 kHz
    bool zeroLatency = false;
    bool grid = false;
    // Points as x, y pairs in one flat list: (0, 0.25) and (1, 0.25) make a flat line at 0.25 s.
    juce::String curves = "[0.0,0.25,1.0,0.25]";
};

/** Quillot loaded from its bundle, fed block by block as a host does. */
class QuillotHost : public velqo::test::HostedProductTest
{
protected:
    void load (double rate = 48000.0) { HostedProductTest::load (bundlePath(), rate); }

    // Starts from the instance's own saved chunk, so whatever is not edited here goes back
    // unchanged.
    static void configure (juce::AudioPluginInstance& instance, const Settings& settings)
    {
        juce::MemoryBlock saved;
        instance.getStateInformation (saved);
        velqo::test::HostChunk chunk (saved);
        auto* configuration = chunk.getPluginXml()->getChildByName ("pluginConfiguration");
        configuration->setAttribute ("maxDelayTime", settings.maxDelay);

        // Both patches get the same values, so it does not matter which of them is active.
        for (int index = 0; index < 2; ++index)
        {
            auto* parameters = chunk.getPatch (index)->getChildByName ("parameters");
            parameters->getChildByName ("zeroLatencyMode")->setAttribute ("value", settings.zeroLatency ? 1.0 : 0.0);
            parameters->getChildByName ("curveGridRegular")->setAttribute ("value", settings.grid ? 1.0 : 0.0);
            auto* board = parameters->getChildByName ("curveBoard");
            for (const auto* key : { "curveA", "curveB", "curveC", "curveD" })
                board->setAttribute (key, settings.curves);
        }

        const auto edited = chunk.toHostData();
        instance.setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
        // Lets messages posted while the state was applied run before the caller prepares or reads
        // anything.
        velqo::test::settleMessages (200);
    }

    static std::function<float (juce::int64)> click (juce::int64 at)
    {
        // The position is captured by value, because the function is called long after this one
        // has returned.
        return [at] (juce::int64 n) { return n == at ? 1.0f : 0.0f; };
    }

    // Index of the sample furthest from zero. Of equal peaks the earliest wins, and an empty
    // signal gives 0 without being read.
    static size_t loudest (const std::vector<float>& signal)
    {
        size_t best = 0;
        for (size_t i = 1; i < signal.size(); ++i)
            if (std::abs (signal[i]) > std::abs (signal[best]))
                best = i;
        return best;
    }

    // Largest magnitude in [from, to), with the end cut to the signal's length. A range that
    // starts past the end gives 0, so a check for silence needs a start inside the signal.
    static float peak (const std::vector<float>& signal, size_t from, size_t to)
    {
        auto largest = 0.0f;
        for (auto i = from; i < std::min (to, signal.size()); ++i)
            largest = std::max (largest, std::abs (signal[i]));
        return largest;
    }
};
} // namespace

TEST_F (QuillotHost, OffersItsParametersInHostOrder)
{
    load();
    const auto names = automatableNames();

    // The 41 of the layout and the bypass "Off" (and the host's program change).
    ASSERT_GE (names.size(), 42);
    const juce::StringArray head { "Input Level", "Output Level", "Algorithm", "Invert Curve", "Shift Curve", "Skew Curve",
                                   "Spread Invert", "Spread Shift", "Spread Skew", "Dry/Wet", "Feedback", "Feedback Type",
                                   "Feedback Low-Pass", "Feedback High-Pass", "Over-Feedback", "Kill", "XFeed", "Curve Solo A" };
    for (int i = 0; i < head.size(); ++i)
        EXPECT_EQ (names[i], head[i]) << "position " << i;
    // Counted from 0, so this is the 41st name and the last of the layout. The size check above
    // makes the index valid.
    EXPECT_EQ (names[40], "Macro 8");
    EXPECT_TRUE (names.contains ("Off"));

    EXPECT_FLOAT_EQ (parameter ("Dry/Wet").getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (parameter ("Feedback Low-Pass").getDefaultValue(), 1.0f);
    EXPECT_EQ (parameter ("Feedback Type").getNumSteps(), 2);
    EXPECT_EQ (parameter ("Kill").getDefaultValue(), 0.0f);
}

TEST_F (QuillotHost, ReportsTheAnalysisSizeOrNoLatency)
{
    struct Case
    {
        double rate;
        bool zeroLatency;
        int latency;
    };

    // The samples double with the rate, so the time stays the same: 2048 at 48 kHz and 4096 at 96
    // kHz are both about 42.7 ms.
    for (const auto& testCase : { Case { 48000.0, false, 2048 }, Case { 96000.0, false, 4096 }, Case { 48000.0, true, 0 },
                                  Case { 96000.0, true, 0 } })
    {
        SCOPED_TRACE (juce::String (testCase.rate) + (testCase.zeroLatency ? " zero latency" : ""));
        load (testCase.rate);
        // The grid and the curves are left out of the braces and keep the defaults of Settings.
        configure (*plugin, { 0.5, testCase.zeroLatency });
        prepare();
        EXPECT_EQ (plugin->getLatencySamples(), testCase.latency);
        // No output is checked here: four blocks of silence show that each set-up also processes.
        run ([] (juce::int64) { return 0.0f; }, 4 * blockSize);
        plugin.reset();
    }
}

TEST_F (QuillotHost, AFlatCurveDelaysAClickByItsTime)
{
    // 0.25 s is 93.75 hops of 128 samples at 48 kHz: the delay takes 94.
    constexpr juce::int64 clickAt = 9600;
    // 12032 samples, or about 250.7 ms. The click is therefore expected at 9600 + 2048 + 12032 =
    // 23680, and at 21632 with zero latency.
    constexpr int delayed = 94 * 128;

    for (const auto zeroLatency : { false, true })
    {
        SCOPED_TRACE (zeroLatency ? "zero latency" : "normal");
        load();
        configure (*plugin, { 0.5, zeroLatency });
        // Fully wet, so that a dry click cannot be the loudest sample or fill the stretch that
        // must stay quiet.
        parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
        prepare();

        const auto latency = plugin->getLatencySamples();
        EXPECT_EQ (latency, zeroLatency ? 0 : 2048);

        const auto output = run (click (clickAt), 48000);
        const auto expected = static_cast<size_t> (clickAt + latency + delayed);
        const auto found = loudest (output);
        // The tolerance is 512 samples, four hops to either side.
        EXPECT_NEAR (static_cast<double> (found), static_cast<double> (expected), 512.0);
        EXPECT_GT (peak (output, expected - 1024, expected + 1024), 0.05f);
        // The range ends at 12672, past the places an undelayed click would take (9600, or 11648
        // with the latency) and well before the earliest echo at 21632.
        EXPECT_LT (peak (output, 0, static_cast<size_t> (clickAt) + 2048 + 1024), 0.01f) << "nothing undelayed";

        plugin.reset();
    }
}

TEST_F (QuillotHost, BypassThenUnbypassEmptiesTheMemory)
{
    // Echoes every 0.4 s: far enough for the bypass to be fully dry before the first.
    constexpr juce::int64 clickAt = 9600;
    const Settings settings { 0.5, false, false, "[0.0,0.4,1.0,0.4]" };
    load();
    configure (*plugin, settings);
    parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
    // Feedback keeps the echoes coming through the whole run; the stretch after the bypass would
    // catch any that were left.
    parameter ("Feedback").setValueNotifyingHost (0.8f);
    prepare();

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    // The click is in the memory, its echo still to come, when the bypass starts.
    const auto bypassAt = static_cast<int> ((clickAt + 2048 + 512) / blockSize);
    // Counted in blocks, as the callback of run gets a block number; multiplied by blockSize
    // below, it is a sample position again.
    const auto resumeAt = bypassAt + 100;
    const auto output = run (click (clickAt), 48000 * 3, [&] (int block) {
        if (block == bypassAt)
            bypass->setValueNotifyingHost (1.0f);
        if (block == resumeAt)
            bypass->setValueNotifyingHost (0.0f);
    });

    EXPECT_LT (peak (output, static_cast<size_t> (resumeAt * blockSize), output.size()), 1.0e-3f)
        << "no echo of the click before the bypass";

    // Without the bypass the same click keeps echoing.
    plugin.reset();
    load();
    configure (*plugin, settings);
    parameter ("Dry/Wet").setValueNotifyingHost (1.0f);
    parameter ("Feedback").setValueNotifyingHost (0.8f);
    prepare();
    const auto echoes = run (click (clickAt), 48000 * 3);
    // The control: the same click over the same stretch must be at least ten times the limit
    // above. Otherwise the silence after the bypass would prove nothing.
    EXPECT_GT (peak (echoes, static_cast<size_t> (resumeAt * blockSize), echoes.size()), 1.0e-2f);
}

TEST_F (QuillotHost, StateSurvivesARoundTripAndAppliesAtOnce)
{
    load();
    // The middle point of the curve is a stored note, -16, between two times in seconds. It has to
    // come back as that note and not as a time.
    configure (*plugin, { 1.0, true, true, "[0.0,0.125,0.5,-16.0,1.0,0.75]" });
    parameter ("Feedback").setValueNotifyingHost (0.7f);
    parameter ("Feedback Type").setValueNotifyingHost (1.0f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    // A second instance that is given nothing but the chunk, so any matching value must have
    // travelled in it.
    auto other = velqo::test::loadVst3 (bundlePath(), sampleRate, blockSize);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    velqo::test::settleMessages (200);

    juce::MemoryBlock again;
    other->getStateInformation (again);
    velqo::test::HostChunk chunk (again);
    auto* configuration = chunk.getPluginXml()->getChildByName ("pluginConfiguration");
    EXPECT_DOUBLE_EQ (configuration->getDoubleAttribute ("maxDelayTime"), 1.0);
    // Reads the patch the configuration names as active.
    auto* parameters = chunk.getPatch (configuration->getIntAttribute ("activePatch"))->getChildByName ("parameters");
    EXPECT_EQ (parameters->getChildByName ("curveBoard")->getStringAttribute ("curveB"), "[0.0,0.125,0.5,-16.0,1.0,0.75]");
    EXPECT_DOUBLE_EQ (parameters->getChildByName ("zeroLatencyMode")->getDoubleAttribute ("value"), 1.0);
    EXPECT_DOUBLE_EQ (parameters->getChildByName ("curveGridRegular")->getDoubleAttribute ("value"), 1.0);
    // Read from the live parameters and not from the chunk, which shows that the state also
    // reached them.
    EXPECT_NEAR (velqo::test::findParameterByName (*other, "Feedback")->getValue(), 0.7f, 1.0e-6f);
    EXPECT_NEAR (velqo::test::findParameterByName (*other, "Feedback Type")->getValue(), 1.0f, 1.0e-6f);

    velqo::test::prepareAndSettle (*other, sampleRate, blockSize);
    EXPECT_EQ (other->getLatencySamples(), 0) << "zero-latency mode came with the state";
}
