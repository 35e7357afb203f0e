#include "FrequencyBoxSmoother.h"

#include <cmath>

namespace velqo::dsp::fd::fx
{
FrequencyBoxSmoother::FrequencyBoxSmoother (const SpectralProcessingSetup& setupToUse, int windowCapacity)
    : setup (setupToUse),
      capacity (juce::jmax (1, windowCapacity)),
      window (static_cast<size_t> (capacity), 0.0f)
{
}

void FrequencyBoxSmoother::prepare (int channels)
{
    numChannels = juce::jmax (0, channels);

    if (scratch.getNumChannels() != numChannels || scratch.getNumSamples() != setup.maxFftBins)
        scratch.setSize (numChannels, setup.maxFftBins);

    scratch.clear();
}

void FrequencyBoxSmoother::setWidth (float newWidth) noexcept
{
    width = newWidth > 0.0f ? newWidth : 0.0f;
    changed = true;
}

void FrequencyBoxSmoother::setTwoPass (bool shouldUseTwoPasses) noexcept
{
    twoPass = shouldUseTwoPasses;
    changed = true;
}

void FrequencyBoxSmoother::updateHalfWidths() noexcept
{
    const auto h = twoPass ? width * 0.5f : width;
    const auto lower = std::floor (h);

    // The window holds 2n + 1 values.
    const auto largest = (capacity - 1) / 2;
    lowerHalfWidth = juce::jmin (largest, static_cast<int> (lower));
    upperHalfWidth = juce::jmin (largest, static_cast<int> (std::ceil (h)));
    blend = h - lower;
    changed = false;
}

void FrequencyBoxSmoother::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (changed)
        updateHalfWidths();

    const auto bins = juce::jlimit (0, static_cast<int> (block.getNumSamples()), setup.fftBins);
    const auto channels = juce::jmin (static_cast<int> (block.getNumChannels()), scratch.getNumChannels());

    if (bins == 0 || channels == 0 || upperHalfWidth < 1)
        return;

    auto target = block.getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (bins));
    const auto passes = twoPass ? 2 : 1;

    // A whole half-width needs no second set of passes.
    if (blend <= 0.0f || lowerHalfWidth == upperHalfWidth)
    {
        for (int pass = 0; pass < passes; ++pass)
            boxPass (target, upperHalfWidth);
        return;
    }

    auto upper = juce::dsp::AudioBlock<float> (scratch).getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (bins));
    upper.copyFrom (target);

    for (int pass = 0; pass < passes; ++pass)
    {
        boxPass (target, lowerHalfWidth);
        boxPass (upper, upperHalfWidth);
    }

    target.multiplyBy (1.0f - blend);
    upper.multiplyBy (blend);
    target.add (upper);
}

void FrequencyBoxSmoother::boxPass (juce::dsp::AudioBlock<float> block, int halfWidth) noexcept
{
    const auto n = juce::jmin (halfWidth, (capacity - 1) / 2);
    const auto bins = static_cast<int> (block.getNumSamples());

    if (n < 1 || bins == 0)
        return;

    const auto length = 2 * n + 1;
    const auto scale = 1.0 / static_cast<double> (length);
    auto* const ring = window.data();

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* const values = block.getChannelPointer (channel);
        const auto at = [values, bins] (int index) { return values[juce::jlimit (0, bins - 1, index)]; };

        // The ring keeps the inputs the output has overwritten; a double sum
        // keeps the running total from drifting over thousands of bins.
        double sum = 0.0;
        for (int j = -n; j <= n; ++j)
        {
            const auto v = at (j);
            ring[j + n] = v;
            sum += v;
        }

        values[0] = static_cast<float> (sum * scale);
        int oldest = 0;

        for (int k = 1; k < bins; ++k)
        {
            const auto entering = values[juce::jmin (k + n, bins - 1)];
            sum += static_cast<double> (entering) - static_cast<double> (ring[oldest]);
            ring[oldest] = entering;
            oldest = oldest + 1 == length ? 0 : oldest + 1;
            values[k] = static_cast<float> (sum * scale);
        }
    }
}
} // namespace velqo::dsp::fd::fx
