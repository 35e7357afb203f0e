/*
 * Limits each channel in place to the range -1 to 1, by a cubic curve or a hard clip, and reports
 * the peak left afterwards.
 */
#include "core/processor/OutputLimiter.h"

#include <cmath>

namespace velqo
{
float softClipSample (float x) noexcept
{
    constexpr auto oneThird = 1.0f / 3.0f;
    constexpr auto fourThirds = 4.0f / 3.0f;

    const auto a = std::abs (x);

    if (a < oneThird)
        return x;

    if (a < fourThirds)
    {
        // The cubic meets both neighbours: excess 0 gives 1/3, excess 1 gives 4/3 - 1/3 = 1. An
        // input of 1 has excess 2/3 and comes out near 0.901.
        const auto excess = a - oneThird;
        return std::copysign (a - excess * excess * excess / 3.0f, x);
    }

    return std::copysign (1.0f, x);
}

float applyOutputLimiter (juce::AudioBuffer<float>& block, bool softClip) noexcept
{
    const auto numSamples = block.getNumSamples();
    float peak = 0.0f;

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getWritePointer (channel);

        if (softClip)
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] = softClipSample (samples[i]);
        }
        else
        {
            juce::FloatVectorOperations::clip (samples, samples, -1.0f, 1.0f, numSamples);
        }

        peak = std::max (peak, block.getMagnitude (channel, 0, numSamples));
    }

    return peak;
}
} // namespace velqo
