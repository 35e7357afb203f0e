#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace velqo::dsp::fd
{
/** Writes a Hann window over the block's length L into channel 0,
    w[n] = 0.5 (1 - cos (2 pi n / D)) with D = L (periodic) or L - 1
    (symmetric), and copies it to the other channels. [any thread] */
void fillHannWindow (juce::dsp::AudioBlock<float> destination, bool periodic) noexcept;

/** The phase of (re, im) to within about 0.0102 rad, in [-pi, pi]; a zero bin gives about pi / 2. */
inline float fastArctangent (float im, float re) noexcept
{
    constexpr auto quarterPi = juce::MathConstants<float>::pi * 0.25f;
    constexpr auto threeQuarterPi = juce::MathConstants<float>::pi * 0.75f;

    const auto y = std::abs (im) + 1.0e-10f;
    float r, angle;

    if (re < 0.0f)
    {
        r = (re + y) / (y - re);
        angle = threeQuarterPi;
    }
    else
    {
        r = (re - y) / (re + y);
        angle = quarterPi;
    }

    angle += (0.1963f * r * r - 0.9817f) * r;
    return im < 0.0f ? -angle : angle;
}

/** x - n pi with n = trunc (x / pi) moved one step away from zero when odd: into [-pi, pi]. */
inline float wrapPhase (float x) noexcept
{
    auto n = static_cast<int> (x / juce::MathConstants<float>::pi);

    if ((n & 1) != 0)
        n += n > 0 ? 1 : -1;

    return x - static_cast<float> (n) * juce::MathConstants<float>::pi;
}

/** Magnitudes of a packed ordered spectrum (element 0 DC, 1 Nyquist, then
    re/im of bins 1 .. N/2 - 1), per channel: magnitude[0] is the DC value with
    its sign, magnitude[k] = |bin k| for k = 1 .. M - 1 with M the magnitudes'
    length; the Nyquist value is not used. Bins the spectrum lacks read as 0. [audio thread] */
void computeMagnitudes (const juce::dsp::AudioBlock<const float>& spectrum,
                        juce::dsp::AudioBlock<float> magnitudes) noexcept;

/** Magnitudes as computeMagnitudes, phases by fastArctangent with phase[0] = 0. [audio thread] */
void computeMagnitudesAndPhases (const juce::dsp::AudioBlock<const float>& spectrum,
                                 juce::dsp::AudioBlock<float> magnitudes,
                                 juce::dsp::AudioBlock<float> phases) noexcept;
} // namespace velqo::dsp::fd
