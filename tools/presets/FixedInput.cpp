#include "presets/FixedInput.h"

#include <cmath>

namespace velqo::presets
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** 0 outside [start, end), rising and falling over 10 ms inside. */
    double gate (double t, double start, double end)
    {
        constexpr double fade = 0.01;
        if (t < start || t >= end)
            return 0.0;
        return std::min ({ 1.0, (t - start) / fade, (end - t) / fade });
    }

    /** The sum of sin (h x) / h for h from 1: the harmonics by the recurrence
        sin ((h + 1) x) = 2 cos x sin (h x) - sin ((h - 1) x), one sine and one
        cosine a sample rather than one sine a harmonic. */
    double harmonicTone (double t, double frequency, int harmonics)
    {
        const auto x = twoPi * frequency * t;
        const auto twoCos = 2.0 * std::cos (x);
        double previous = 0.0, current = std::sin (x), sum = 0.0;

        for (int h = 1; h <= harmonics; ++h)
        {
            sum += current / h;
            const auto next = twoCos * current - previous;
            previous = current;
            current = next;
        }

        return sum;
    }

    int lengthOf (double sampleRate) { return static_cast<int> (fixedInputSeconds * sampleRate); }
} // namespace

juce::AudioBuffer<float> makeFixedInput (double sampleRate)
{
    const auto length = lengthOf (sampleRate);
    juce::AudioBuffer<float> input (2, length);
    input.clear();

    const double clicks[] { 0.5, 1.5, 2.25, 2.75 };

    for (int channel = 0; channel < 2; ++channel)
    {
        juce::Random random (1234 + channel);
        auto* samples = input.getWritePointer (channel);
        double sweepPhase = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            const auto tones = gate (t, 0.0, 2.0);

            // 300 Hz to 3 kHz over two seconds, exponentially.
            sweepPhase += twoPi * 300.0 * std::pow (10.0, t / 2.0) / sampleRate;

            auto x = tones > 0.0 ? tones * (0.08 * harmonicTone (t, 220.0, 24) + 0.06 * std::sin (twoPi * 659.26 * t)
                                            + 0.04 * std::sin (sweepPhase) + 0.02 * std::sin (twoPi * 3520.0 * t))
                                 : 0.0;
            x += (random.nextDouble() * 2.0 - 1.0) * (0.02 * gate (t, 0.0, 3.0) + 0.25 * gate (t, 2.0, 2.5));
            samples[i] = static_cast<float> (x);
        }

        // Each click a burst of noise dying away within a few milliseconds.
        for (const auto click : clicks)
        {
            const auto at = static_cast<int> (click * sampleRate);
            const auto span = static_cast<int> (0.012 * sampleRate);
            for (int k = 0; k < span && at + k < length; ++k)
                samples[at + k] += static_cast<float> (0.9 * std::exp (-k / (0.002 * sampleRate)) * (random.nextDouble() * 2.0 - 1.0));
        }
    }

    return input;
}

juce::AudioBuffer<float> makeFixedSideChain (double sampleRate)
{
    const auto length = lengthOf (sampleRate);
    juce::AudioBuffer<float> sideChain (2, length);
    sideChain.clear();

    for (int channel = 0; channel < 2; ++channel)
    {
        juce::Random random (4321 + channel);
        auto* samples = sideChain.getWritePointer (channel);
        double low = 0.0, previous = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            const auto pulse = std::fmod (t * 4.0, 1.0) < 0.6 ? 1.0 : 0.0;
            const auto level = 0.12 * pulse * gate (t, 0.0, 2.0);
            auto x = level > 0.0 ? level * harmonicTone (t, 110.0, 40) : 0.0;

            // Turns of a low band (one-pole low-pass) and a high band (first difference) of noise.
            const auto noise = random.nextDouble() * 2.0 - 1.0;
            low += 0.02 * (noise - low);
            const auto high = noise - previous;
            previous = noise;
            const auto lowTurn = std::fmod ((t - 2.0) * 2.0, 1.0) < 0.5;
            x += gate (t, 2.0, 3.5) * (lowTurn ? 1.5 * low : 0.15 * high);

            samples[i] = static_cast<float> (x);
        }
    }

    return sideChain;
}
} // namespace velqo::presets
