#pragma once

#include "core/transport/TransportState.h"
#include "dsp/modulation/followers/Follower.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace velqo::dsp::modulation::features
{
/** The shared arithmetic of the spectral features. Everything runs in single
    precision in ascending bin or sample order, allocation-free. [audio thread] */

/** The magnitudes of one analysis view, bins 0 .. Follower::numBins - 1. */
using Magnitudes = std::array<float, Follower::numBins>;

/** 0 when v < lo, 1 when v > hi, otherwise ln (v / lo) / ln (hi / lo). */
float normaliseLog (float v, float lo, float hi) noexcept;

/** Half the transport's sample rate (formed in double, then taken to float). */
float nyquistOf (const velqo::utilities::TransportState& transport) noexcept;

/** A frequency given as a fraction of the Nyquist frequency, onto 0..1
    logarithmically: 0 at 50 Hz and below, 1 at 20 kHz and above. 0 when
    the Nyquist frequency is not above 0. */
float mapFrequencyFraction (float fraction, float nyquist) noexcept;

/** Bin k's position as a fraction: k / 511. */
inline float binFraction (int bin) noexcept
{
    return static_cast<float> (bin) / static_cast<float> (Follower::numBins - 1);
}

/** Copies the spectrum channel of a view. The analyser keeps the DC term
    signed; it is read as its magnitude, so that every entry is >= 0. */
void readMagnitudes (const juce::dsp::AudioBlock<const float>& view, Magnitudes& magnitudes) noexcept;

/** The time-domain samples of a view (Follower::frameSize of them). */
inline const float* samplesOf (const juce::dsp::AudioBlock<const float>& view) noexcept
{
    return view.getChannelPointer (0);
}

/** The sum, centroid and spread of a spectrum over the bin fractions. */
struct SpectralShape
{
    /** S, the sum of all magnitudes. */
    float sum = 0.0f;
    /** mu, the magnitude-weighted mean bin fraction; 0 when S is not above 0. */
    float centroid = 0.0f;
    /** sigma, the weighted standard deviation around mu; 0 when S is not above 0. */
    float spread = 0.0f;
};

SpectralShape measureShape (const Magnitudes& magnitudes) noexcept;

/** The weighted central moment sum of (f_k - mu)^order M_k, order 3 or 4. */
float centralMomentSum (const Magnitudes& magnitudes, float centroid, int order) noexcept;
} // namespace velqo::dsp::modulation::features
