#include "PluginProcessor.h"

#include "ProductBenchmarkSupport.h"

#include "core/processor/LiveInstances.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
using velqo::bench::blockSize;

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

/** Two seconds of noise on the main input and a chord on side chain A, both stereo. */
juce::AudioBuffer<float> makeNoiseAndChord()
{
    const auto length = static_cast<int> (2.0 * sampleRate);
    juce::AudioBuffer<float> input (4, length);
    juce::Random random (1);

    for (int i = 0; i < length; ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        const auto chord = static_cast<float> (0.2 * (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                                      + std::sin (juce::MathConstants<double>::twoPi * 277.2 * t)
                                                      + std::sin (juce::MathConstants<double>::twoPi * 329.6 * t)));
        for (int channel = 0; channel < 2; ++channel)
        {
            input.setSample (channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
            input.setSample (2 + channel, i, chord);
        }
    }

    return input;
}

/** One block of Ferrusk at 48 kHz, noise filtered towards a chord on the
    side chain, with the default Detail (frequency smoothing on) and a
    formant shift, so that every stage of the filter runs. Counters as the
    other products': cpuPerSecond, and xFloor over the FFT work it cannot
    avoid, measured in the same run: every hop transforms the input and the
    side chain forwards and the output back, two channels each, at the
    analysis size (2048 at 48 kHz, hop 128: four hops a block). */
void ferruskStereoWithSideChain (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    {
        velqo::LiveProcessor<VELQOAudioProcessor> processor;
        processor.setBusesLayout (stereoWithSideChain());

        velqo::bench::setPlain (processor, velqo::FormantShift, 0.5f);
        velqo::bench::setPlain (processor, velqo::Smooth, 100.0f);

        processor.prepareToPlay (sampleRate, blockSize);

        const auto& setup = processor.getSetup();
        velqo::bench::FftFloor floor (setup.fftSize, 0, 2);
        velqo::bench::timeProcessBlock (state, processor, sampleRate, 0.1, makeNoiseAndChord(), setup.hopSize, floor);
    }
}
} // namespace

BENCHMARK (ferruskStereoWithSideChain)->Unit (benchmark::kMicrosecond);

/** The constructor with the whole factory set. */
void ferruskConstructor (benchmark::State& state)
{
    velqo::bench::timeConstruction (state, [] { return createPluginFilter(); });
}

BENCHMARK (ferruskConstructor)->Unit (benchmark::kMillisecond);
