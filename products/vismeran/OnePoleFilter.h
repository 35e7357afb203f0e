#pragma once

#include <array>
#include <cstddef>

namespace velqo::dsp
{
/** A low-pass or high-pass filter of first-order all-pass sections in series.
    Each section computes its all-pass value p = a v + z with v = x - a z and
    gives (p + x) / 2 (low-pass) or (p - x) / 2 (high-pass); its coefficient
    glides towards its target by at most a fixed step per sample, so that a
    moving cut-off does not click.

    prepare is for the host's prepare call; the rest runs on the audio thread
    and never allocates. */
class OnePoleFilter
{
public:
    static constexpr int numSections = 2;

    /** The coefficient is kept this far inside the unit circle: at exactly 1
        the section's pole sits on it, and its state would wander without bound
        (the output stays the input, but the state grows with every sample's
        content at Nyquist). */
    static constexpr float maxCoefficient = 1.0f - 1.0f / 4096.0f;

    /** One first-order section. */
    struct Section
    {
        float z = 0.0f;
        float sampleRate = 0.0f;
        float a = 0.0f;
        float target = 0.0f;
        float maxStep = 0.0f;
    };

    /** Every section gets the rate, a step of 5 / rate per sample and state 0;
        the coefficients are kept. [host's prepare call] */
    void prepare (double sampleRate) noexcept;

    /** The coefficient every section glides towards. [audio thread] */
    void setTarget (float coefficient) noexcept;

    /** The cut-off of a control value v in 0..1: 20 x (N / 20)^v Hz with N the
        Nyquist frequency, and N itself from 1 up. [any thread] */
    static double cutoffForControl (float control, double sampleRate) noexcept;

    /** The all-pass coefficient (tan (pi fc / s) - 1) / (tan (pi fc / s) + 1)
        for a cut-off fc, computed in double precision (in single precision the
        tangent at Nyquist comes out negative and the coefficient above 1) and
        kept within +-maxCoefficient. 0 without a sample rate. [any thread] */
    static float coefficientForCutoff (double cutoff, double sampleRate) noexcept;

    /** One sample through every section. [audio thread] */
    float processLowPass (float x) noexcept
    {
        for (auto& section : sections)
            x = (allPass (section, x) + x) * 0.5f;
        return x;
    }

    float processHighPass (float x) noexcept
    {
        for (auto& section : sections)
            x = (allPass (section, x) - x) * 0.5f;
        return x;
    }

    /** low[c].processLowPass, then high[c].processHighPass, on every sample
        of the two channels c, the channels side by side in vector lanes:
        sample by sample the same values as one channel at a time. [audio thread] */
    static void processLowThenHighPass (std::array<OnePoleFilter, 2>& low, std::array<OnePoleFilter, 2>& high,
                                        float* left, float* right, int numSamples) noexcept;

    const Section& getSection (int index) const noexcept { return sections[static_cast<size_t> (index)]; }
    float getSampleRate() const noexcept { return sections[0].sampleRate; }

private:
    static float allPass (Section& section, float x) noexcept
    {
        const auto difference = section.target - section.a;
        section.a += difference > section.maxStep ? section.maxStep
                                                  : (difference < -section.maxStep ? -section.maxStep : difference);
        const auto v = x - section.a * section.z;
        const auto p = section.a * v + section.z;
        section.z = v;
        return p;
    }

    std::array<Section, numSections> sections {};
};
} // namespace velqo::dsp
