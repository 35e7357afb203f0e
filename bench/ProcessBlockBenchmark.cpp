/*
 * Times one processBlock call of the plug-in made by createPluginFilter, first with every input
 * bus after the main one disabled, then with them stereo. The bus layout is set before
 * prepareToPlay, and the buffer takes its channel count from the resulting layout.
 */
#include <benchmark/benchmark.h>

#if VELQO_BENCH_PRODUCT

#include <juce_audio_processors/juce_audio_processors.h>



namespace
{
// Arguments: side chains on (1) or off (0). 48 kHz, 512 samples, stereo.
void processBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    const auto sideChains = state.range (0) != 0;
    auto layout = processor->getBusesLayout();
    for (int bus = 1; bus < layout.inputBuses.size(); ++bus)
        layout.inputBuses.getReference (bus) = sideChains ? juce::AudioChannelSet::stereo()
                                                          : juce::AudioChannelSet::disabled();
    processor->setBusesLayout (layout);

    constexpr int blockSize = 512;
    processor->prepareToPlay (48000.0, blockSize);

    // Processing is in place, so the buffer needs the larger of the two channel totals: a stereo
    // main input, one stereo side chain and a stereo output give max (4, 2) = 4.
    juce::AudioBuffer<float> buffer (std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()), blockSize);
    juce::Random random (1);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Items are samples per channel, not multiplied by the channel count.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (processBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

#endif
