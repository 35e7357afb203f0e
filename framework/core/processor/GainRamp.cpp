/*
 * Measures a block's peak and applies a gain that glides toward a target, so a gain change is
 * spread over samples instead of jumping. The ramp's current gain lives with the caller and
 * carries over from block to block.
 */
#include "core/processor/GainRamp.h"

namespace velqo
{
float measurePeak (const juce::AudioBuffer<float>& block) noexcept
{
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0 || block.hasBeenCleared())
        return 0.0f;

    float peak = 0.0f;
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        peak = std::max (peak, block.getMagnitude (channel, 0, block.getNumSamples()));

    return peak;
}

void applyGainRamp (juce::AudioBuffer<float>& block, GainRamp& gainRamp, float target) noexcept
{
    gainRamp.target = target;

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    // The comparison is exact, so a ramp still a fraction away from its target takes the
    // per-sample path below.
    if (gainRamp.current == gainRamp.target)
    {
        if (target == 1.0f || block.hasBeenCleared())
            return;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (target == 0.0f)
                juce::FloatVectorOperations::clear (block.getWritePointer (channel), numSamples);
            else
                juce::FloatVectorOperations::multiply (block.getWritePointer (channel), target, numSamples);
        }
        return;
    }

    // Taking the write pointers clears the block's silence mark.
    auto* const* channels = block.getArrayOfWritePointers();

    for (int sample = 0; sample < numSamples; ++sample)
    {
        const auto difference = gainRamp.target - gainRamp.current;
        // Limiting the difference to one step prevents overshoot: from 0 to 1 with step 0.25 the
        // samples get 0.25, 0.5, 0.75, then 1.
        gainRamp.current += juce::jlimit (-gainRamp.step, gainRamp.step, difference);

        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][sample] *= gainRamp.current;
    }
}
} // namespace velqo
