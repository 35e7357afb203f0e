#include "PluginProcessor.h"

#include "ProductBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#if VELQO_HAVE_RUBBERBAND
 #include <rubberband/RubberBandStretcher.h>
#endif

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using namespace velqo::bench;

/** Tarnelo's processBlock at a sample rate (range 0, in Hz) and Algorithm
    (range 1), shifting by +12 semitones. Counters: cpuPerSecond, the CPU
    seconds per second of stereo audio, and xFloor, that over the raw FFT
    work of the same hops; partialsPerHop and nsPerPartial as countPartials
    gives them. */
void tarneloProcessBlock (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto algorithm = static_cast<float> (state.range (1));

    std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
    auto& processor = *dynamic_cast<VELQOAudioProcessor*> (owner.get());

    setPlain (processor, velqo::Algorithm, algorithm);
    setPlain (processor, velqo::PitchOffset, 12.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    // Past the fade-in, so that every hop does its full work.
    timeProcessBlock (state, processor, sampleRate, 1.0);
    countPartials (state, processor, sampleRate);
}

BENCHMARK (tarneloProcessBlock)
    ->ArgNames ({ "rate", "algorithm" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

#if VELQO_HAVE_RUBBERBAND
/** Rubber Band in real-time mode, +12 semitones, on the same input, 48 kHz
    stereo; range 0 selects the engine (0 the faster R2, 1 the finer R3). */
void rubberBandPitchShift (benchmark::State& state)
{
    using Stretcher = RubberBand::RubberBandStretcher;
    constexpr double sampleRate = 48000.0;
    const auto engine = state.range (0) == 0 ? Stretcher::OptionEngineFaster : Stretcher::OptionEngineFiner;

    Stretcher stretcher (static_cast<size_t> (sampleRate), numChannels, Stretcher::OptionProcessRealTime | engine);
    stretcher.setPitchScale (2.0);
    stretcher.setMaxProcessSize (blockSize);

    const auto input = makeInput (sampleRate);
    juce::AudioBuffer<float> output (numChannels, 8 * blockSize);
    int position = 0;
    float* outputs[numChannels] { output.getWritePointer (0), output.getWritePointer (1) };

    const auto next = [&] {
        const float* inputs[numChannels] { input.getReadPointer (0, position), input.getReadPointer (1, position) };
        stretcher.process (inputs, blockSize, false);
        position = (position + blockSize) % (input.getNumSamples() - blockSize);
        while (stretcher.available() > 0)
            stretcher.retrieve (outputs, static_cast<size_t> (std::min (stretcher.available(), output.getNumSamples())));
    };

    for (int i = 0; i < 100; ++i)
        next();

    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        next();
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }
    const auto seconds = secondsOf (std::chrono::steady_clock::now() - started);
    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["cpuPerSecond"] = seconds / audioSeconds;
    state.counters["realtime"] = audioSeconds / seconds;
}

BENCHMARK (rubberBandPitchShift)->ArgName ("engine")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
#endif
/** The constructor with the whole factory set. */
void tarneloConstructor (benchmark::State& state)
{
    timeConstruction (state, [] { return createPluginFilter(); });
}

BENCHMARK (tarneloConstructor)->Unit (benchmark::kMillisecond);
} // namespace
