/*
 * Filters audio through cascades of first-order all-pass sections: half the sum of a section's
 * output and input is a low pass, half the difference a high pass. A 0..1 control is mapped to a
 * cutoff, the cutoff to a coefficient, and setTarget() passes that to the sections, which glide
 * towards it while processing. prepare() has to run first, as it sets the glide's step.
 */
#include "vismeran/OnePoleFilter.h"

#include "dsp/phasevocoder/SimdMath.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace velqo::dsp
{
void OnePoleFilter::prepare (double sampleRate) noexcept
{
    for (auto& section : sections)
    {
        section.sampleRate = static_cast<float> (sampleRate);
        // Limits the coefficient's change to 5 per second: at 48 kHz that is about 0.0001 per
        // sample, so going from -1 to 1 takes 0.4 s. A rate of 0 gives a step of 0.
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

    // Exponential from 20 Hz at 0 to Nyquist at 1; at 48 kHz a control of 0.5 gives sqrt (20 *
    // 24000), about 693 Hz.
    return 20.0 * std::pow (nyquist / 20.0, static_cast<double> (control));
}

float OnePoleFilter::coefficientForCutoff (double cutoff, double sampleRate) noexcept
{
    // Written as a negation so that a NaN rate is caught too.
    if (! (sampleRate > 0.0))
        return 0.0f;

    // A cutoff at a quarter of the sample rate gives t = 1 and a = 0; lower cutoffs move a towards
    // -1.
    const auto t = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    auto a = (t - 1.0) / (t + 1.0);

    // Past Nyquist the tangent turns negative and large, and a leaves [-1, 1].
    if (! std::isfinite (a) || t < 0.0)
        a = 1.0;

    return static_cast<float> (juce::jlimit (-static_cast<double> (maxCoefficient), static_cast<double> (maxCoefficient), a));
}
void OnePoleFilter::processLowThenHighPass (std::array<OnePoleFilter, 2>& low, std::array<OnePoleFilter, 2>& high,
                                            float* left, float* right, int numSamples) noexcept
{
#if VELQO_SIMD_SSE2
    using namespace fd::simd;

    // Lane c holds channel c's section; lanes 2 and 3 idle at 0.
    struct Lanes
    {
        __m128 z, a, target, step;
    };

    // The low-pass sections come first, then the high-pass ones, which is the order the signal
    // passes through them.
    std::array<Lanes, 2 * numSections> lanes;

    const auto gather = [] (const Section& l, const Section& r) {
        return Lanes { _mm_setr_ps (l.z, r.z, 0.0f, 0.0f), _mm_setr_ps (l.a, r.a, 0.0f, 0.0f),
                       _mm_setr_ps (l.target, r.target, 0.0f, 0.0f), _mm_setr_ps (l.maxStep, r.maxStep, 0.0f, 0.0f) };
    };

    for (size_t s = 0; s < numSections; ++s)
    {
        lanes[s] = gather (low[0].sections[s], low[1].sections[s]);
        lanes[numSections + s] = gather (high[0].sections[s], high[1].sections[s]);
    }

    const auto half = _mm_set1_ps (0.5f);

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = _mm_setr_ps (left[i], right[i], 0.0f, 0.0f);

        for (size_t s = 0; s < lanes.size(); ++s)
        {
            auto& section = lanes[s];

            // allPass, lane by lane.
            const auto difference = _mm_sub_ps (section.target, section.a);
            const auto minusStep = _mm_sub_ps (_mm_setzero_ps(), section.step);
            // Clamps the change to -step..step, so a lands exactly on the target once it is within
            // one step.
            const auto below = blend (_mm_cmplt_ps (difference, minusStep), minusStep, difference);
            section.a = _mm_add_ps (section.a, blend (_mm_cmpgt_ps (difference, section.step), section.step, below));
            const auto v = _mm_sub_ps (x, _mm_mul_ps (section.a, section.z));
            const auto p = _mm_add_ps (_mm_mul_ps (section.a, v), section.z);
            section.z = v;
            // At 0 Hz the all-pass output p equals x, so p + x halved passes it and p - x cancels
            // it.
            x = _mm_mul_ps (s < numSections ? _mm_add_ps (p, x) : _mm_sub_ps (p, x), half);
        }

        left[i] = _mm_cvtss_f32 (x);
        right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // Only z and a are written back, as the loop leaves target and step unchanged.
    const auto scatter = [] (const Lanes& from, Section& l, Section& r) {
        alignas (16) float z[4], a[4];
        _mm_store_ps (z, from.z);
        _mm_store_ps (a, from.a);
        l.z = z[0];
        r.z = z[1];
        l.a = a[0];
        r.a = a[1];
    };

    for (size_t s = 0; s < numSections; ++s)
    {
        scatter (lanes[s], low[0].sections[s], low[1].sections[s]);
        scatter (lanes[numSections + s], high[0].sections[s], high[1].sections[s]);
    }
#else
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = high[0].processHighPass (low[0].processLowPass (left[i]));
        right[i] = high[1].processHighPass (low[1].processLowPass (right[i]));
    }
#endif
}
} // namespace velqo::dsp
