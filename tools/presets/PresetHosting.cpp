/*
 * Loads a built VST3 bundle as a live instance, looks up one of its programs by name and plays a
 * fixed signal through it in blocks. The bus layout is set while loading, before the plug-in is
 * prepared, because rendering later takes its channel counts and the side chain's place from the
 * buses. Rendering doesn't prepare the plug-in, so a caller that loads without preparing must do
 * that first. Bundle descriptions stay in memory for the whole run and are shared by later loads
 * of the same path.
 */
#include "presets/PresetHosting.h"

#include <map>

namespace velqo::presets
{
std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::String& bundlePath, double sampleRate, int blockSize,
                                                       bool sideChain, bool prepare, juce::String& error)
{
    juce::VST3PluginFormat format;

    // Describing a bundle builds an instance of its own: once per bundle is enough.
    static std::map<juce::String, juce::PluginDescription> described;
    // The path text is the key, so two spellings of one path are described separately. A failed
    // look-up stores nothing and is tried again on the next call.
    auto found = described.find (bundlePath);

    if (found == described.end())
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, bundlePath);

        if (descriptions.isEmpty())
        {
            error = "no plug-in in " + bundlePath;
            return nullptr;
        }

        // Only the first type of a bundle is used. The map keeps its own copy, which outlives the
        // list it came from.
        found = described.emplace (bundlePath, *descriptions[0]).first;
    }

    auto plugin = format.createInstanceFromDescription (found->second, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return nullptr;

    if (sideChain)
    {
        // One entry per bus: main in, the first side chain switched on, the second left off, main
        // out.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());

        if (! plugin->setBusesLayout (layout))
        {
            error = "the side chain can't be switched on";
            return nullptr;
        }
    }

    if (prepare)
    {
        plugin->prepareToPlay (sampleRate, blockSize);
        settle();
    }
    return plugin;
}

void settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The match is exact, case included; when two programs share a name, the lower index wins.
std::optional<int> findProgram (juce::AudioPluginInstance& plugin, const juce::String& programName)
{
    for (int program = 0; program < plugin.getNumPrograms(); ++program)
        if (plugin.getProgramName (program) == programName)
            return program;

    return std::nullopt;
}

juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        const juce::AudioBuffer<float>* sideChain, int blockSize,
                                        const std::function<void (const std::function<void()>&)>& runBlock)
{
    const auto length = input.getNumSamples();
    const auto mainInputs = plugin.getMainBusNumInputChannels();
    const auto outputs = plugin.getMainBusNumOutputChannels();
    const auto* bus = plugin.getBus (true, 1);
    const auto sideChannels = sideChain != nullptr && bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0;
    // The side chain shares the process buffer with the main input: behind a stereo main bus it
    // starts at channel 2.
    const auto sideOffset = sideChannels > 0 ? plugin.getChannelIndexInProcessBlockBuffer (true, 1, 0) : 0;

    // Processing happens in place, so the buffer needs room for the larger side: 4 inputs and 2
    // outputs take 4 channels.
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::AudioBuffer<float> output (outputs, length);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 give 512 and 488. The plug-in
        // still gets a full block, its tail silent from the clear below.
        const auto count = std::min (blockSize, length - start);
        buffer.clear();

        // Missing channels repeat the last one given, so a mono signal feeds both sides of a
        // stereo bus.
        for (int channel = 0; channel < mainInputs; ++channel)
            buffer.copyFrom (channel, 0, input, std::min (channel, input.getNumChannels() - 1), start, count);
        // Reads the same positions as the input, so the side chain must be at least as long.
        for (int channel = 0; channel < sideChannels; ++channel)
            buffer.copyFrom (sideOffset + channel, 0, *sideChain, std::min (channel, sideChain->getNumChannels() - 1), start, count);

        midi.clear();
        const auto process = [&] { plugin.processBlock (buffer, midi); };

        // The first block runs directly, outside the guard; a signal that fits in one block never
        // reaches `runBlock`.
        if (runBlock && start > 0)
            runBlock (process);
        else
            process();

        for (int channel = 0; channel < outputs; ++channel)
            output.copyFrom (channel, start, buffer, channel, 0, count);
    }

    return output;
}
} // namespace velqo::presets
