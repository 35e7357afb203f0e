/*
 * Measures two costs of the plug-in with Google Benchmark: a processed block while the modulation
 * slots drive the CC values, and the making of an instance. Both build the processor with a MIDI
 * backend that lists no devices and opens none. The block benchmark prepares the processor, then
 * sets up the modulation through the state tree, and only then starts timing. The construction
 * benchmark points the application data at a temporary folder for its whole run.
 */
#include "PluginProcessor.h"

#include "core/files/ApplicationData.h"
#include "core/processor/LiveInstances.h"
#include "core/state/Identifiers.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** No MIDI devices: the benchmark measures the block's own work. */
class NoMidiOutputs final : public velqo::utilities::MidiOutputBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return {}; }
    std::unique_ptr<velqo::utilities::MidiOutputPort> openDevice (const juce::String&) override { return nullptr; }
};

/** Routes one LFO slot to each of the 24 CC values, each slot at its own rate. */
void modulateEveryChannel (VELQOAudioProcessor& processor)
{
    auto board = processor.getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard);

    for (int slot = 0; slot < velqo::numModulationSlots; ++slot)
    {
        auto modulator = board.getChildWithProperty (velqo::id, slot);
        modulator.getChildWithName (velqo::on).setProperty (velqo::value, 1.0, nullptr);
        // Nine evenly spaced values from 0 to 1: slot 0 gives 0, slot 4 gives 0.5, slot 8 gives 1,
        // and slot 9 starts again at 0.
        modulator.getChildWithName (velqo::genBPMDivision).setProperty (velqo::value, (slot % 9) / 8.0, nullptr);
        modulator.setProperty (velqo::parameters,
                               "[[" + juce::String (velqo::CCValue_1 + slot) + ",0.5,0]]", nullptr);
    }

    processor.getParameterManager().getParameter (velqo::BypassModulation)->setValueNotifyingHost (0.0f);
    // Lets messages queued by the changes above be delivered before timing starts; the caller must
    // already have JUCE's message manager running.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

void processBlockWithAllChannelsModulated (benchmark::State& state)
{
    // Declared before the processor, so that JUCE is shut down only after the processor is gone.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto blockSize = static_cast<int> (state.range (0));

    {
        velqo::LiveProcessor<VELQOAudioProcessor> processor (std::make_unique<NoMidiOutputs>(),
                                                             velqo::utilities::MidiOutputManager::TimerMode::automatic);
        processor.prepareToPlay (48000.0, blockSize);
        modulateEveryChannel (processor);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Reserved up front, so that adding events within this size needs no allocation in the
        // timed loop.
        midi.ensureSize (4096);

        for (int i = 0; i < blockSize; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, 0.25f * std::sin (0.01f * static_cast<float> (i)));

        int events = 0;
        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            events += midi.getNumEvents();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.counters["events/block"] = benchmark::Counter (static_cast<double> (events) / static_cast<double> (state.iterations()));
        // kIsRate divides the audio's length by the measured time: 512 samples last about 10.7 ms,
        // so blocks taking 0.1 ms each give about 107.
        state.counters["x realtime"] = benchmark::Counter (static_cast<double> (blockSize) / 48000.0 * static_cast<double> (state.iterations()),
                                                           benchmark::Counter::kIsRate);
    }
}

/** What a host waits for when it adds an instance: the constructor, with the
    factory presets listed and the first one loaded. */
void constructInstance (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velqo-bench-" + juce::Uuid().toString());
    // Must come before the first construction and stay until the last processor is gone.
    velqo::utilities::setApplicationDataBaseOverride (base);

    for (auto _ : state)
    {
        // Lives for one iteration, so the measured time includes its destruction.
        velqo::LiveProcessor<VELQOAudioProcessor> processor (std::make_unique<NoMidiOutputs>(),
                                                             velqo::utilities::MidiOutputManager::TimerMode::automatic);
        benchmark::DoNotOptimize (&processor);
    }

    velqo::utilities::setApplicationDataBaseOverride (std::nullopt);
    base.deleteRecursively();
}
} // namespace

BENCHMARK (processBlockWithAllChannelsModulated)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (constructInstance)->Unit (benchmark::kMillisecond);
