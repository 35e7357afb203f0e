#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velqo
{
/** Cubic soft clip: linear below 1/3, saturating to 1 at 4/3. */
float softClipSample (float x) noexcept;

/** Limits the block in place (soft or hard clip) and returns the largest
    absolute sample after limiting. [audio thread] */
float applyOutputLimiter (juce::AudioBuffer<float>& block, bool softClip) noexcept;
} // namespace velqo
