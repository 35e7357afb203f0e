/*
 * Builds two raised-cosine gain ramps and multiplies blocks by them, keeping its place between
 * calls. Each fade hands its ramp to step, which applies the part falling in the block and reports
 * when the ramp has run out; only then does the state change. Both directions share one position,
 * so a switch midway continues at the same index of the other ramp.
 */
#include "dsp/spectral/Fader.h"

#include <cmath>

namespace velqo::dsp::utilities
{
void Fader::prepare (double sampleRate, int newBlockSize, double fadeMilliseconds)
{
    shape = raisedCosine;
    blockSize = juce::jmax (0, newBlockSize);

    const auto samples = std::ceil (fadeMilliseconds * sampleRate / 1000.0);
    // 10 ms at 44100 Hz gives 441 samples; an infinite or NaN result gives 1.
    const auto newLength = std::isfinite (samples) ? juce::jlimit (1, 1 << 26, static_cast<int> (samples)) : 1;

    if (newLength != length || fadeInRamp.getNumSamples() != newLength)
    {
        fadeInRamp.setSize (1, newLength);
        fadeOutRamp.setSize (1, newLength);
    }

    length = newLength;

    auto* const rising = fadeInRamp.getWritePointer (0);
    auto* const falling = fadeOutRamp.getWritePointer (0);
    // Dividing by length - 1 puts the last sample on the end of the curve: three samples rise 0,
    // 0.5, 1.
    const auto denominator = static_cast<float> (juce::jmax (1, length - 1));

    for (int i = 0; i < length; ++i)
    {
        const auto c = std::cos (juce::MathConstants<float>::pi * static_cast<float> (i) / denominator);
        rising[i] = 0.5f - 0.5f * c;
        falling[i] = 0.5f + 0.5f * c;
    }

    // The views point into the buffers, so they are renewed after a possible reallocation.
    fadeInView = juce::dsp::AudioBlock<const float> (fadeInRamp);
    fadeOutView = juce::dsp::AudioBlock<const float> (fadeOutRamp);
}

bool Fader::step (juce::dsp::AudioBlock<float> block, const float* ramp, bool tailIsSilence) noexcept
{
    const auto numSamples = static_cast<int> (block.getNumSamples());
    // Length 100, position 80 and a block of 64 leave 20 samples on the ramp; a position past the
    // end leaves none.
    const auto onRamp = juce::jlimit (0, numSamples, length - position);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* const samples = block.getChannelPointer (channel);

        if (onRamp > 0)
            juce::FloatVectorOperations::multiply (samples, ramp + position, onRamp);

        if (tailIsSilence && onRamp < numSamples)
            juce::FloatVectorOperations::clear (samples + onRamp, numSamples - onRamp);
    }

    // Compared without adding, so that a huge block cannot overflow the position.
    if (numSamples >= length - position)
    {
        position = 0;
        return true;
    }

    position += numSamples;
    return false;
}

void Fader::fadeIn (juce::dsp::AudioBlock<float> block) noexcept
{
    // Before prepare there is no ramp: the fade completes at once.
    if (step (block, length > 0 ? fadeInRamp.getReadPointer (0) : nullptr, false))
        state = open;
}

void Fader::fadeOut (juce::dsp::AudioBlock<float> block) noexcept
{
    // Before prepare, the whole block is cleared and the fader is muted at once.
    if (step (block, length > 0 ? fadeOutRamp.getReadPointer (0) : nullptr, true))
        state = muted;
}
} // namespace velqo::dsp::utilities
