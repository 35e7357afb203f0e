/*
 * Keeps the last smoothed value of each channel and bin and blends every new frame into it with
 * one shared coefficient. The setters and the state resets all end in updateCoefficient, which
 * turns the stored rate into that coefficient, so process only reads it.
 */
#include "BinSmoother.h"

#include "dsp/functions/OnePoleCoefficient.h"

namespace velqo::dsp::fd::fx
{
void BinSmoother::prepare (int channels)
{
    numChannels = juce::jmax (0, channels);

    if (state.getNumChannels() != numChannels || state.getNumSamples() != setup.maxFftBins)
        state.setSize (numChannels, setup.maxFftBins);

    reset();
}

void BinSmoother::setTime (float seconds) noexcept
{
    // Falling back to half the frame rate makes the cutoff exactly 1.
    setRate (seconds > 0.0f ? 1.0f / seconds : setup.frameRate * 0.5f);
}

void BinSmoother::setRate (float hz) noexcept
{
    rate = hz;
    updateCoefficient();
}

void BinSmoother::updateCoefficient() noexcept
{
    const auto halfFrameRate = setup.frameRate * 0.5f;

    // Unprepared there is no frame rate to smooth against: pass everything.
    const auto cutoff = halfFrameRate > 0.0f ? rate / halfFrameRate : 1.0f;
    // At 100 frames per second a time of 0.1 s gives a rate of 10 Hz and a cutoff of 10 / 50 =
    // 0.2. A negative or NaN cutoff fails the comparison and becomes 0.
    const auto limited = cutoff > 0.0f ? juce::jmin (cutoff, 1.0f) : 0.0f;
    coefficient = utilities::functions::lookupOnePoleCoefficient (limited);
}

void BinSmoother::reset() noexcept
{
    fill (0.0f);
}

void BinSmoother::fill (float value) noexcept
{
    for (int channel = 0; channel < state.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (state.getWritePointer (channel), value, state.getNumSamples());

    // The frame rate in the set-up may have changed since the rate was set.
    updateCoefficient();
}

void BinSmoother::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto channels = juce::jmin (static_cast<int> (block.getNumChannels()), state.getNumChannels());
    const auto length = juce::jmin (static_cast<int> (block.getNumSamples()), juce::jlimit (0, state.getNumSamples(), setup.fftBins));
    const auto a = coefficient;

    if (a >= 1.0f)
    {
        // The state still follows the input, so a longer time set later starts from the latest
        // frame.
        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::copy (state.getWritePointer (channel), block.getChannelPointer (static_cast<size_t> (channel)), length);
        return;
    }

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* const values = block.getChannelPointer (static_cast<size_t> (channel));
        auto* const previous = state.getWritePointer (channel);

        for (int k = 0; k < length; ++k)
        {
            values[k] = a * values[k] + (1.0f - a) * previous[k];
            previous[k] = values[k];
        }
    }
}
} // namespace velqo::dsp::fd::fx
