#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** The input every audio benchmark feeds its processors. */
namespace velqo::bench
{
constexpr int blockSize = 512;
constexpr int numChannels = 2;

/** Two seconds of something like music: a few tones with harmonics and some
    noise, different on each side. */
inline juce::AudioBuffer<float> makeInput (double sampleRate)
{
    const auto length = static_cast<int> (2.0 * sampleRate);
    juce::AudioBuffer<float> input (numChannels, length);
    juce::Random random (7);
    const double fundamentals[] { 110.0, 220.0 * 1.26, 330.0, 523.25 };

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < length; ++i)
        {
            double x = 0.02 * (random.nextDouble() - 0.5);
            for (const auto f : fundamentals)
                for (int harmonic = 1; harmonic <= 4; ++harmonic)
                    x += 0.04 / harmonic * std::sin (2.0 * juce::MathConstants<double>::pi * f * harmonic * (1.0 + 0.001 * channel) * i / sampleRate);
            input.setSample (channel, i, static_cast<float> (x));
        }

    return input;
}
} // namespace velqo::bench
