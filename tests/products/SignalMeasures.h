#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** Measures of output signals that the products' tests share. */
namespace velqo::test
{
/** The root mean square of samples from .. to - 1. */
inline double rms (const std::vector<float>& signal, size_t from, size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += static_cast<double> (signal[i]) * signal[i];
    return std::sqrt (sum / static_cast<double> (std::max<size_t> (1, to - from)));
}

/** The frequency of the strongest bin of a Hann-windowed stretch of 8192
    samples ending at the end of the signal, refined by its neighbours. */
inline double peakFrequency (const std::vector<float>& signal, double sampleRate)
{
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    const auto start = signal.size() - size;

    for (int i = 0; i < size; ++i)
    {
        const auto window = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * static_cast<float> (i) / size);
        data[static_cast<size_t> (i)] = window * signal[start + static_cast<size_t> (i)];
    }

    fft.performFrequencyOnlyForwardTransform (data.data());
    int best = 1;
    for (int bin = 1; bin < size / 2 - 1; ++bin)
        if (data[static_cast<size_t> (bin)] > data[static_cast<size_t> (best)])
            best = bin;

    const auto a = data[static_cast<size_t> (best - 1)], b = data[static_cast<size_t> (best)], c = data[static_cast<size_t> (best + 1)];
    const auto offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + offset) * sampleRate / size;
}

/** The share of a signal's energy within `width` Hz of `frequency`, over
    the last 8192 samples, Hann-windowed. */
inline double bandShare (const std::vector<float>& signal, double frequency, double rate, double width = 150.0)
{
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    const auto start = signal.size() - size;

    for (int i = 0; i < size; ++i)
        data[static_cast<size_t> (i)] = signal[start + static_cast<size_t> (i)]
                                        * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * static_cast<float> (i) / size));

    fft.performFrequencyOnlyForwardTransform (data.data());
    double inside = 0.0, total = 0.0;
    for (int bin = 1; bin < size / 2; ++bin)
    {
        const auto energy = static_cast<double> (data[static_cast<size_t> (bin)]) * data[static_cast<size_t> (bin)];
        total += energy;
        if (std::abs (bin * rate / size - frequency) <= width)
            inside += energy;
    }
    return total > 0.0 ? inside / total : 0.0;
}
} // namespace velqo::test
