/*
 * Builds Hann windows and turns packed spectra into magnitudes and, on request, phases. Both
 * compute functions run the same template, which settles at compile time whether phases are
 * wanted, so the magnitude-only path pays nothing for the arctangent. The loop works on the
 * channels and bins that all blocks share; destination bins past the end of the spectrum are
 * cleared, while surplus destination channels are left as they were.
 */
#include "dsp/spectral/SpectralFunctions.h"

#include <cmath>

namespace velqo::dsp::fd
{
void fillHannWindow (juce::dsp::AudioBlock<float> destination, bool periodic) noexcept
{
    const auto length = static_cast<int> (destination.getNumSamples());

    if (destination.getNumChannels() == 0 || length == 0)
        return;

    auto* const window = destination.getChannelPointer (0);
    // For 4 samples the periodic form divides by 4 and gives 0, 0.5, 1, 0.5; the symmetric form
    // divides by 3 and gives 0, 0.75, 0.75, 0. The lower limit of 1 avoids 0 / 0 for a symmetric
    // window of one sample.
    const auto divisor = static_cast<float> (periodic ? length : juce::jmax (1, length - 1));

    for (int n = 0; n < length; ++n)
        window[n] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * static_cast<float> (n) / divisor));

    for (size_t channel = 1; channel < destination.getNumChannels(); ++channel)
        juce::FloatVectorOperations::copy (destination.getChannelPointer (channel), window, length);
}

namespace
{
template <bool withPhases>
void analyse (const juce::dsp::AudioBlock<const float>& spectrum,
              juce::dsp::AudioBlock<float>& magnitudes,
              juce::dsp::AudioBlock<float>* phases) noexcept
{
    auto channels = juce::jmin (spectrum.getNumChannels(), magnitudes.getNumChannels());
    auto length = static_cast<int> (magnitudes.getNumSamples());

    if constexpr (withPhases)
    {
        channels = juce::jmin (channels, phases->getNumChannels());
        // The shorter destination sets the length, so a longer one keeps its old values past that
        // point.
        length = juce::jmin (length, static_cast<int> (phases->getNumSamples()));
    }

    // Bin k needs elements 2k and 2k + 1.
    const auto bins = juce::jmin (length, static_cast<int> (spectrum.getNumSamples()) / 2);

    for (size_t channel = 0; channel < channels; ++channel)
    {
        const auto* const packed = spectrum.getChannelPointer (channel);
        auto* const magnitude = magnitudes.getChannelPointer (channel);
        float* const phase = withPhases ? phases->getChannelPointer (channel) : nullptr;

        // Without a complete pair there is no bin to read, and with empty destinations the write
        // to element 0 below would be out of bounds.
        if (bins < 1)
        {
            juce::FloatVectorOperations::clear (magnitude, length);

            if constexpr (withPhases)
                juce::FloatVectorOperations::clear (phase, length);

            continue;
        }

        magnitude[0] = packed[0];

        if constexpr (withPhases)
            phase[0] = 0.0f;

        // Starts at 1 because the first pair holds two separate real values, not the re and im of
        // one bin.
        for (int k = 1; k < bins; ++k)
        {
            const auto re = packed[2 * k];
            const auto im = packed[2 * k + 1];
            magnitude[k] = std::sqrt (re * re + im * im);

            if constexpr (withPhases)
                phase[k] = fastArctangent (im, re);
        }

        // A spectrum of 1024 elements fills 512 bins, so with 600 magnitudes the last 88 are
        // cleared here.
        if (bins < length)
        {
            juce::FloatVectorOperations::clear (magnitude + bins, length - bins);

            if constexpr (withPhases)
                juce::FloatVectorOperations::clear (phase + bins, length - bins);
        }
    }
}
} // namespace

void computeMagnitudes (const juce::dsp::AudioBlock<const float>& spectrum, juce::dsp::AudioBlock<float> magnitudes) noexcept
{
    analyse<false> (spectrum, magnitudes, nullptr);
}

void computeMagnitudesAndPhases (const juce::dsp::AudioBlock<const float>& spectrum,
                                 juce::dsp::AudioBlock<float> magnitudes,
                                 juce::dsp::AudioBlock<float> phases) noexcept
{
    analyse<true> (spectrum, magnitudes, &phases);
}
} // namespace velqo::dsp::fd
