/*
 * Builds repeatable test signals as plain vectors, one per channel, which tests wrap in audio
 * buffers and process in place.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

namespace velqo::test
{
using Channels = std::vector<std::vector<float>>;

// Frequency in Hz and phase in radians at sample 0; the default lets a tone be written with two
// values.
struct Tone
{
    double frequency;
    float amplitude;
    double phase = 0.0;
};

/** One channel per tone list, each the sum of its sines. */
inline Channels makeTones (double sampleRate, int length, const std::vector<std::vector<Tone>>& tonesPerChannel)
{
    Channels channels;

    for (const auto& tones : tonesPerChannel)
    {
        // Starts as zeros, and an empty tone list keeps it silent.
        std::vector<float> samples (static_cast<size_t> (length));

        for (size_t n = 0; n < samples.size(); ++n)
        {
            // Summed in double and rounded once at the end. The angle comes from n directly, so no
            // error builds up along the signal.
            auto value = 0.0;

            for (const auto& tone : tones)
                value += tone.amplitude * std::sin (juce::MathConstants<double>::twoPi * tone.frequency * static_cast<double> (n) / sampleRate + tone.phase);

            samples[n] = static_cast<float> (value);
        }

        channels.push_back (std::move (samples));
    }

    return channels;
}

// One generator fills the channels in turn, so they differ from each other, and a given seed
// repeats the signal.
inline Channels makeNoise (int numChannels, int length, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);

    Channels channels (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (length)));

    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = distribution (generator);

    return channels;
}
} // namespace velqo::test
