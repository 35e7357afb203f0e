#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velqo::presets
{
/** The fixed input every factory preset is heard on: four seconds of
    stereo, the same at every run.

    0 to 2 s: a harmonic tone on A3 (24 harmonics, up to 5.3 kHz) with sines
    on E5 and A7 and one sweeping from 300 Hz to 3 kHz; clicks (bursts of a few milliseconds) at 0.5, 1.5, 2.25 and 2.75 s; quiet
    noise (independent on each side) up to 3 s with a loud burst from 2 to
    2.5 s; then silence, where tails, echoes and holds show. */
juce::AudioBuffer<float> makeFixedInput (double sampleRate);

/** The side chain that goes with it (Ferrusk's target): a bright saw on A2,
    gated four times a second, then a low and a high noise band in turns
    from 2 s; silence from 3.5 s. */
juce::AudioBuffer<float> makeFixedSideChain (double sampleRate);

inline constexpr double fixedInputSeconds = 4.0;
} // namespace velqo::presets
