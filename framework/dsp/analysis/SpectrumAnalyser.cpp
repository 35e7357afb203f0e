/*
 * Keeps a sliding stretch of the newest mono samples and derives a peak level as blocks arrive and
 * a spectrum on request. push mixes a block into fifo, copies the result to channel 0 of frame,
 * publishes the level and marks the spectrum stale; analyse then transforms channel 0 into channel
 * 1, at most once per push however often it is called. The analysed flag is a plain bool, so push,
 * reset and analyse must not run at the same time, while the level is atomic for readers on other
 * threads.
 */
#include "dsp/analysis/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

namespace velqo::dsp
{
namespace
{
using Vector = juce::FloatVectorOperations;

constexpr float floorDecibels = -60.0f;
} // namespace

SpectrumAnalyser::SpectrumAnalyser (int numSamples)
    : size (numSamples),
      windowGain (4.0f / static_cast<float> (numSamples)),
      fifo (1, numSamples),
      frame (2, numSamples),
      window (1, numSamples),
      fft (numSamples)
{
    // Symmetric Hann window.
    auto* const w = window.getWritePointer (0);
    // Dividing by the last index makes both ends of the window 0; a size of 1 would divide by
    // zero.
    const auto denominator = static_cast<double> (size - 1);

    for (int i = 0; i < size; ++i)
        w[i] = static_cast<float> (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i / denominator)));

    fifo.clear();
    frame.clear();
}

void SpectrumAnalyser::reset() noexcept
{
    fifo.clear();
    frame.clear();
    analysed = false;
    level.store (0.0f, std::memory_order_relaxed);
}

void SpectrumAnalyser::push (const juce::AudioBuffer<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
    {
        reset();
        return;
    }

    const auto channelGain = 1.0f / static_cast<float> (numChannels);
    auto* const kept = fifo.getWritePointer (0);

    if (numSamples < size)
    {
        const auto retained = size - numSamples;
        // With size 8 and a block of 3, samples 3 to 7 move to 0 to 4 and the new mix fills 5 to
        // 7.
        std::copy (kept + numSamples, kept + size, kept);

        auto* const newest = kept + retained;
        Vector::clear (newest, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            Vector::addWithMultiply (newest, block.getReadPointer (channel), channelGain, numSamples);
    }
    else
    {
        Vector::clear (kept, size);

        for (int channel = 0; channel < numChannels; ++channel)
            Vector::addWithMultiply (kept, block.getReadPointer (channel, numSamples - size), channelGain, size);
    }

    auto* const mono = frame.getWritePointer (0);
    Vector::copy (mono, kept, size);

    const auto range = Vector::findMinAndMax (mono, size);
    const auto peak = std::max (-range.getStart(), range.getEnd());
    const auto decibels = peak > 0.0f ? std::max (floorDecibels, 20.0f * std::log10 (peak)) : floorDecibels;

    // A peak of 0.1 is -20 dB and gives (-20 + 60) / 60, about 0.67; a peak of 2 gives about 1.1.
    level.store ((decibels - floorDecibels) / -floorDecibels, std::memory_order_relaxed);
    analysed = false;
}

juce::dsp::AudioBlock<float> SpectrumAnalyser::analyse() noexcept
{
    auto* const* const channels = frame.getArrayOfWritePointers();

    if (! analysed)
    {
        auto* const spectrum = channels[1];

        // Windowing into channel 1 leaves channel 0 as the plain signal, and the later steps work
        // in place.
        Vector::multiply (spectrum, channels[0], window.getReadPointer (0), size);
        fft.forward (spectrum);
        Vector::multiply (spectrum, windowGain, size);

        // Bin k's pair sits at 2k and 2k + 1, at or after k, so the magnitudes
        // can be written in place in ascending order. The Nyquist value at 1 is dropped.
        for (int bin = 1; bin < size / 2; ++bin)
            spectrum[bin] = std::sqrt (spectrum[2 * bin] * spectrum[2 * bin] + spectrum[2 * bin + 1] * spectrum[2 * bin + 1]);

        analysed = true;
    }

    return { channels, 2, 0, static_cast<size_t> (size) };
}
} // namespace velqo::dsp
