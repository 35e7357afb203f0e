#include "PluginProcessor.h"

#include "ProductBenchmarkSupport.h"

#include "core/processor/LiveInstances.h"
#include "dsp/fft/RealFFT.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Stereo input, stereo side chain A, stereo output. */
juce::AudioProcessor::BusesLayout stereoWithSideChain()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return layout;
}

/** One block of Ferrusk at 48 kHz, noise filtered towards a chord on the
    side chain, with the default Detail (frequency smoothing on) and a
    formant shift, so that every stage of the filter runs. */
void ferruskStereoWithSideChain (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    {
        velqo::LiveProcessor<VELQOAudioProcessor> processor;
        processor.setBusesLayout (stereoWithSideChain());

        velqo::bench::setPlain (processor, velqo::FormantShift, 0.5f);
        velqo::bench::setPlain (processor, velqo::Smooth, 100.0f);

        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        juce::int64 elapsed = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = static_cast<double> (elapsed + i) / sampleRate;
                const auto chord = static_cast<float> (0.2 * (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                                              + std::sin (juce::MathConstants<double>::twoPi * 277.2 * t)
                                                              + std::sin (juce::MathConstants<double>::twoPi * 329.6 * t)));
                for (int channel = 0; channel < 2; ++channel)
                {
                    buffer.setSample (channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
                    buffer.setSample (2 + channel, i, chord);
                }
            }
            elapsed += blockSize;
            state.ResumeTiming();

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // Seconds of audio per second of work.
        state.counters["realTimeFactor"] = benchmark::Counter (static_cast<double> (blockSize) / sampleRate,
                                                               benchmark::Counter::kIsIterationInvariantRate);
    }
}

/** The FFT work Ferrusk cannot avoid per block: every hop transforms the
    input and the side chain forwards and the output back, two channels
    each, at the analysis size (2048 at 48 kHz, hop 128: four hops a block). */
void fftFloorStereoWithSideChain (benchmark::State& state)
{
    constexpr int fftSize = 2048, hops = blockSize / (fftSize / 16), transformsPerHop = 3 * 2;
    velqo::dsp::fd::RealFFT fft (fftSize);
    std::vector<float> data (static_cast<size_t> (fftSize));
    juce::Random random (2);
    for (auto& value : data)
        value = random.nextFloat();

    for (auto _ : state)
    {
        for (int hop = 0; hop < hops; ++hop)
            for (int transform = 0; transform < transformsPerHop; ++transform)
            {
                if (transform % 3 == 2)
                    fft.inverse (data.data());
                else
                    fft.forward (data.data());
                benchmark::DoNotOptimize (data.data());
            }
    }

    state.counters["realTimeFactor"] = benchmark::Counter (static_cast<double> (blockSize) / sampleRate,
                                                           benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (ferruskStereoWithSideChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (fftFloorStereoWithSideChain)->Unit (benchmark::kMicrosecond);

/** The constructor with the whole factory set. */
void ferruskConstructor (benchmark::State& state)
{
    velqo::bench::timeConstruction (state, [] { return createPluginFilter(); });
}

BENCHMARK (ferruskConstructor)->Unit (benchmark::kMillisecond);
