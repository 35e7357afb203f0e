#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace velqo::presets
{
/** A spectrogram of a stereo signal: time to the right, frequency upwards on
    a logarithmic axis from 30 Hz to 20 kHz, level from -96 dB (black)
    through violet and red to 0 dB (pale yellow); the left channel above the
    right, with faint lines at 100 Hz, 1 kHz and 10 kHz and every second. */
juce::Image drawSpectrogram (const juce::AudioBuffer<float>& audio, double sampleRate, int width, int channelHeight);

/** Images with their captions, in rows of `columns`, each scaled to
    `cellWidth` wide (its height in proportion). */
juce::Image drawContactSheet (const std::vector<std::pair<juce::String, juce::Image>>& images, int columns, int cellWidth);
} // namespace velqo::presets
