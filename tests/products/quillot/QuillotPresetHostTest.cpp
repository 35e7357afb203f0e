#include "products/HostedPlugin.h"
#include "products/PresetExpectations.h"

const velqo::test::PresetProduct& velqo::test::getPresetProduct()
{
    // Zero-latency mode belongs to the instance: a preset never changes it.
    // Listening with a maximum delay of 0.6 s keeps each instance's memory
    // near 230 MB (2 s would take 790 MB at 48 kHz).
    static const PresetProduct product { bundleOfBinary (VELQO_PRODUCT_BINARY),
                                         juce::File (VELQO_PRESET_TABLE),
                                         { { "Algorithm", { "Percussive", "Mixed", "Tonal" } }, { "FeedbackType", { "Percent", "RT24" } } },
                                         { "zeroLatencyMode" },
                                         true,
                                         false,
                                         {},
                                         { { "maxDelayTime", 0.6 } } };
    return product;
}

#include "products/FactoryPresetHostTest.h"

namespace
{
using velqo::test::FactoryPresetSet;

/** The loudest 5 ms level of a channel within [from, to) seconds. */
double loudestIn (const juce::AudioBuffer<float>& signal, int channel, double from, double to, double rate)
{
    const auto step = static_cast<int> (0.005 * rate);
    double loudest = 0.0;
    for (auto start = static_cast<int> (from * rate); start + step <= static_cast<int> (to * rate); start += step / 2)
        loudest = std::max (loudest, static_cast<double> (signal.getRMSLevel (channel, start, step)));
    return loudest;
}
} // namespace

// "01 Basic 8th" at 120 BPM (no host tempo): every band of both channels
// comes back after an eighth note, 0.25 s, and again after two, each repeat
// at the feedback gain of 0.6933.
TEST_F (FactoryPresetSet, TheBasicEighthEchoesEveryEighthNote)
{
    auto plugin = load (true);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (loadProgram (*plugin, "QuickGuide | 01 Basic 8th"));

    // A click of noise at 0.5 s, once the plug-in has faded in.
    constexpr double click = 0.5;
    juce::AudioBuffer<float> input (2, static_cast<int> (2.0 * sampleRate));
    input.clear();
    juce::Random random (99);
    for (int i = 0; i < static_cast<int> (0.01 * sampleRate); ++i)
        for (int channel = 0; channel < 2; ++channel)
            input.setSample (channel, static_cast<int> (click * sampleRate) + i, random.nextFloat() * 1.6f - 0.8f);

    const auto output = listen (*plugin, input);
    const auto heard = click + plugin->getLatencySamples() / sampleRate;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto first = loudestIn (output, channel, heard + 0.24, heard + 0.28, sampleRate);
        const auto second = loudestIn (output, channel, heard + 0.49, heard + 0.53, sampleRate);
        const auto between = loudestIn (output, channel, heard + 0.08, heard + 0.2, sampleRate);

        EXPECT_GT (first, 10.0 * between) << "channel " << channel << ": no echo after an eighth note";
        EXPECT_NEAR (second / first, 0.6933, 0.15) << "channel " << channel;
    }
}
