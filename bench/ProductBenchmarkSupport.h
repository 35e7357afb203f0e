#pragma once

#include "dsp/fft/RealFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cmath>
#include <vector>

/** What the products' benchmarks share: their input and the raw FFT work
    their figures are measured against. */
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

/** The raw FFT work of one hop: one analysis transform and one forward and
    one inverse transform of the processing frame, per channel. */
struct FftFloor
{
    FftFloor (int frameSize, int fftSize)
        : analysis (fftSize), frame (frameSize),
          analysisData (static_cast<size_t> (fftSize), 0.1f), frameData (static_cast<size_t> (frameSize), 0.1f)
    {
    }

    void hop() noexcept
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            analysis.forward (analysisData.data());
            frame.forward (frameData.data());
            frame.inverse (frameData.data());
            juce::FloatVectorOperations::multiply (frameData.data(), 1.0f / static_cast<float> (frameData.size()), static_cast<int> (frameData.size()));
            juce::FloatVectorOperations::multiply (analysisData.data(), 1.0f / static_cast<float> (analysisData.size()), static_cast<int> (analysisData.size()));
        }
    }

    velqo::dsp::fd::RealFFT analysis, frame;
    std::vector<float> analysisData, frameData;
};

inline double secondsOf (const std::chrono::steady_clock::duration& duration)
{
    return std::chrono::duration<double> (duration).count();
}
} // namespace velqo::bench
