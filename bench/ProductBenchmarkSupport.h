#pragma once

#include "BenchmarkInput.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "dsp/fft/RealFFT.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <vector>

/** What the products' benchmarks share: the raw FFT work their figures are
    measured against, and the timing of processBlock over both. */
namespace velqo::bench
{
/** The raw FFT work of one hop: one forward and one inverse transform of the
    processing frame, and one analysis transform when the set-up has a long
    analysis window (by resolution; one by size has none), per channel. */
struct FftFloor
{
    FftFloor (int frameSize, int fftSize, bool withAnalysis)
        : analysis (fftSize), frame (frameSize),
          analysisData (static_cast<size_t> (fftSize), 0.1f), frameData (static_cast<size_t> (frameSize), 0.1f),
          analyses (withAnalysis)
    {
    }

    void hop() noexcept
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (analyses)
                analysis.forward (analysisData.data());
            frame.forward (frameData.data());
            frame.inverse (frameData.data());
            juce::FloatVectorOperations::multiply (frameData.data(), 1.0f / static_cast<float> (frameData.size()), static_cast<int> (frameData.size()));
            juce::FloatVectorOperations::multiply (analysisData.data(), 1.0f / static_cast<float> (analysisData.size()), static_cast<int> (analysisData.size()));
        }
    }

    velqo::dsp::fd::RealFFT analysis, frame;
    std::vector<float> analysisData, frameData;
    bool analyses;
};

inline double secondsOf (const std::chrono::steady_clock::duration& duration)
{
    return std::chrono::duration<double> (duration).count();
}

/** Sets a parameter by its plain value, as a host's automation would. */
template <typename Processor, typename Which>
void setPlain (Processor& processor, Which which, float plain)
{
    auto& parameter = processor.getParameter (which);
    parameter.setValueNotifyingHost (parameter.getValueRangeRef().convertTo0To1 (plain));
}

/** Times a prepared processor's processBlock on makeInput's signal, block
    by block, after warmUpSeconds of audio, then the raw FFT work of as many
    hops. Counters: cpuPerSecond and floorPerSecond, the CPU seconds per
    second of stereo audio of each; xFloor, the one over the other; realtime,
    the real-time factor. */
template <typename Processor>
void timeProcessBlock (benchmark::State& state, Processor& processor, double sampleRate, double warmUpSeconds)
{
    const auto input = makeInput (sampleRate);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    const auto next = [&] {
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, input, channel, position, blockSize);
        position = (position + blockSize) % (input.getNumSamples() - blockSize);
        processor.processBlock (buffer, midi);
    };

    for (int i = 0; i < static_cast<int> (warmUpSeconds * sampleRate / blockSize); ++i)
        next();

    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        next();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const auto chainSeconds = secondsOf (std::chrono::steady_clock::now() - started);

    const auto& setup = processor.getChain().getSetup();
    FftFloor floor (setup.frameSize, setup.fftSize, setup.isResolutionMode);
    const auto hops = static_cast<double> (state.iterations()) * blockSize / setup.hopSize;
    const auto floorStarted = std::chrono::steady_clock::now();
    for (int i = 0; i < static_cast<int> (hops); ++i)
    {
        floor.hop();
        benchmark::ClobberMemory();
    }
    const auto floorSeconds = secondsOf (std::chrono::steady_clock::now() - floorStarted);

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["cpuPerSecond"] = chainSeconds / audioSeconds;
    state.counters["floorPerSecond"] = floorSeconds / audioSeconds;
    state.counters["xFloor"] = floorSeconds > 0.0 ? chainSeconds / floorSeconds : 0.0;
    state.counters["realtime"] = audioSeconds / chainSeconds;
}

/** A host's cost of one instance: the product's constructor as the plug-in
    client calls it (`create`), which also parses, upgrades and lists every
    factory preset; the instance's destruction is not timed. Counter:
    presets, what the preset library lists (Default included). */
template <typename Create>
void timeConstruction (benchmark::State& state, Create&& create)
{
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> processor (create());
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }

    std::unique_ptr<juce::AudioProcessor> processor (create());
    if (auto* product = dynamic_cast<VELQOAudioProcessorBase*> (processor.get()))
        state.counters["presets"] = static_cast<double> (product->getStateManager().getPresets().size());
}
} // namespace velqo::bench
