#include "vismeran/OnePoleFilter.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace velqo::dsp
{
void OnePoleFilter::prepare (double sampleRate) noexcept
{
    for (auto& section : sections)
    {
        section.sampleRate = static_cast<float> (sampleRate);
        section.maxStep = sampleRate > 0.0 ? static_cast<float> (5.0 / sampleRate) : 0.0f;
        section.z = 0.0f;
    }
}

void OnePoleFilter::setTarget (float coefficient) noexcept
{
    for (auto& section : sections)
        section.target = coefficient;
}

double OnePoleFilter::cutoffForControl (float control, double sampleRate) noexcept
{
    const auto nyquist = sampleRate * 0.5;

    if (control >= 1.0f)
        return nyquist;

    return 20.0 * std::pow (nyquist / 20.0, static_cast<double> (control));
}

float OnePoleFilter::coefficientForCutoff (double cutoff, double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return 0.0f;

    const auto t = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    auto a = (t - 1.0) / (t + 1.0);

    // Past Nyquist the tangent turns negative and large, and a leaves [-1, 1].
    if (! std::isfinite (a) || t < 0.0)
        a = 1.0;

    return static_cast<float> (juce::jlimit (-static_cast<double> (maxCoefficient), static_cast<double> (maxCoefficient), a));
}
} // namespace velqo::dsp
