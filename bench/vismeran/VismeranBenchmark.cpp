#include "PluginProcessor.h"

#include "ProductBenchmarkSupport.h"

#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using namespace velqo::bench;

/** Vismeran's processBlock at 48 kHz stereo, normal ("Mixed", range 0 = 0)
    or Lush (range 0 = 1), blurring every band over half a second with an
    envelope and a pitch shift, so that every stage works. Counters:
    cpuPerSecond, the CPU seconds per second of stereo audio, and xFloor,
    that over the raw FFT work of the same hops and frame sizes. */
void vismeranProcessBlock (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const auto lush = state.range (0) != 0;

    std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
    auto& processor = *dynamic_cast<VELQOAudioProcessor*> (owner.get());

    const auto setPlain = [&processor] (velqo::Parameters which, float plain) {
        auto& parameter = processor.getParameter (which);
        parameter.setValueNotifyingHost (parameter.getValueRangeRef().convertTo0To1 (plain));
    };
    setPlain (velqo::LushMode, lush ? 1.0f : 0.0f);
    setPlain (velqo::Envelope, 0.5f);
    setPlain (velqo::PitchShift, 7.0f);
    setPlain (velqo::LowPass, 0.8f);
    setPlain (velqo::HighPass, 0.2f);
    setPlain (velqo::DryWet, 1.0f);

    velqo::utilities::Curve curve;
    curve.push_back ({ 0.0f, 0.5f });
    curve.push_back ({ 1.0f, 0.5f });
    auto board = processor.getOrCreateStateChild (velqo::curveBoard);
    for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD })
        board.setProperty (key, velqo::utilities::curveToVar (curve), nullptr);
    processor.prepareToPlay (sampleRate, blockSize);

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

    // Past the fade-in, so that every hop does its full work.
    for (int i = 0; i < static_cast<int> (sampleRate / blockSize); ++i)
        next();

    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        next();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const auto chainSeconds = secondsOf (std::chrono::steady_clock::now() - started);

    const auto& setup = processor.getChain().getSetup();
    FftFloor floor (setup.frameSize, setup.fftSize);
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

BENCHMARK (vismeranProcessBlock)->ArgName ("lush")->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);
} // namespace
