#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** Third-octave band levels of a stretch of signal, for tests that ask
    whether a chain keeps a spectrum. */
namespace velqo::test
{
/** The power of a signal in third-octave bands from 100 Hz (centres
    100 x 2^(k/3) up to 16 kHz), averaged over Hann-windowed stretches of 8192
    samples that overlap by half, from `from` to `to`. */
inline std::vector<double> thirdOctavePowers (const std::vector<float>& signal, size_t from, size_t to, double sampleRate)
{
    constexpr int order = 13, size = 1 << order;
    constexpr int numBands = 23;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size);
    std::vector<double> power (size / 2, 0.0);
    int stretches = 0;

    for (auto start = from; start + size <= std::min (to, signal.size()); start += size / 2, ++stretches)
    {
        std::fill (data.begin(), data.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            data[static_cast<size_t> (i)] = signal[start + static_cast<size_t> (i)]
                                            * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * static_cast<float> (i) / size));

        fft.performFrequencyOnlyForwardTransform (data.data());
        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += static_cast<double> (data[bin]) * data[bin];
    }

    std::vector<double> bands (numBands, 0.0);
    for (int band = 0; band < numBands; ++band)
    {
        const auto centre = 100.0 * std::pow (2.0, band / 3.0);
        const auto low = centre * std::pow (2.0, -1.0 / 6.0), high = centre * std::pow (2.0, 1.0 / 6.0);
        for (size_t bin = 1; bin < power.size(); ++bin)
        {
            const auto frequency = static_cast<double> (bin) * sampleRate / size;
            if (frequency >= low && frequency < high)
                bands[static_cast<size_t> (band)] += power[bin] / std::max (1, stretches);
        }
    }

    return bands;
}

inline double bandCentre (size_t band) { return 100.0 * std::pow (2.0, static_cast<double> (band) / 3.0); }

inline double powerToDb (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }
} // namespace velqo::test
