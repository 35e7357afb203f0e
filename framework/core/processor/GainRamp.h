#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velqo
{
/** A gain that moves toward its target by at most `step` per sample. */
struct GainRamp
{
    float current = 0.0f; ///< the gain applied to the last sample
    float target = 0.0f;
    float step = 0.0f;    ///< largest change per sample
};

/** Largest absolute sample over every channel; 0 for an empty or silent block. */
float measurePeak (const juce::AudioBuffer<float>& block) noexcept;

/** Moves the ramp toward the target over the block and applies it in place.
    A settled gain of exactly 1 costs nothing, one of exactly 0 clears.
    [audio thread] */
void applyGainRamp (juce::AudioBuffer<float>& block, GainRamp& gainRamp, float target) noexcept;
} // namespace velqo
