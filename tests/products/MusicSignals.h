#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

/** Input signals like those a user feeds a plug-in: harmonic tones, noise, a
    drum loop, a chord. Each is a function of the sample index at 48 kHz. */
namespace velqo::test::music
{
using Signal = std::function<float (juce::int64)>;
constexpr double rate = 48000.0;

/** A tone of ten harmonics of equal amplitude. */
inline Signal harmonicTone (double fundamental, float amplitude = 0.05f)
{
    return [=] (juce::int64 n) {
        double x = 0.0;
        for (int harmonic = 1; harmonic <= 10; ++harmonic)
            x += std::sin (juce::MathConstants<double>::twoPi * fundamental * harmonic * static_cast<double> (n) / rate + 0.7 * harmonic);
        return amplitude * static_cast<float> (x);
    };
}

/** A value in [-1, 1) that depends on nothing but n and the stream: a
    hash, so that neighbouring samples are independent. */
inline float noiseValue (juce::int64 n, juce::uint64 stream = 0)
{
    auto x = static_cast<juce::uint64> (n) * 0x9e3779b97f4a7c15ull + stream * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    return static_cast<float> (static_cast<double> (x >> 11) / 4503599627370496.0 - 1.0);
}

/** White noise, the same values for the same sample. */
inline Signal whiteNoise (float amplitude = 0.3f)
{
    return [=] (juce::int64 n) { return amplitude * noiseValue (n); };
}

/** 120 BPM in eighths: a click of 2 ms on every beat and a decaying noise
    burst of 60 ms on every off-beat. */
inline Signal drumLoop()
{
    return [] (juce::int64 n) {
        const auto step = static_cast<juce::int64> (rate / 4.0);
        const auto within = n % step;
        const auto onBeat = (n / step) % 2 == 0;
        const auto t = static_cast<double> (within) / rate;
        const auto noise = noiseValue (n, 1);

        if (onBeat)
            return t < 0.002 ? 0.6f * static_cast<float> (std::exp (-t / 0.0005)) * (within % 2 == 0 ? 1.0f : -0.6f) : 0.0f;

        return t < 0.06 ? 0.4f * static_cast<float> (std::exp (-t / 0.015)) * noise : 0.0f;
    };
}

/** A major triad on C4, four harmonics per note. */
inline Signal chord()
{
    return [] (juce::int64 n) {
        double x = 0.0;
        for (const auto root : { 261.63, 329.63, 392.0 })
            for (int harmonic = 1; harmonic <= 4; ++harmonic)
                x += std::sin (juce::MathConstants<double>::twoPi * root * harmonic * static_cast<double> (n) / rate + harmonic) / harmonic;
        return 0.08f * static_cast<float> (x);
    };
}
} // namespace velqo::test::music
