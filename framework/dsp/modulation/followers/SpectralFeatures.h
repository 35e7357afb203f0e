#pragma once

#include "dsp/modulation/followers/Follower.h"

#include <array>

namespace velqo::dsp::modulation
{
/* The followers that measure the magnitude spectrum of the analysed block,
   bins 0..511 at bin fractions f_k = k / 511 (see features::measureShape). */

/** The share of the spectrum's magnitude at and above 1200 Hz. */
class SpectralBrightness : public Follower
{
public:
    /** [message thread] */
    explicit SpectralBrightness (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};

/** The spectrum's centroid read as a frequency, mapped logarithmically
    from 50 Hz (0) to 20 kHz (1); 0 for an empty spectrum. */
class SpectralCentroid : public Follower
{
public:
    /** [message thread] */
    explicit SpectralCentroid (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};

/** The geometric over the arithmetic mean of the magnitudes (each raised
    to a floor of -80 dB): near 1 for noise and silence, near 0 for a tone. */
class SpectralFlatness : public Follower
{
public:
    /** [message thread] */
    explicit SpectralFlatness (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};

/** How much the spectrum changed since the previous block: the square
    root of the summed absolute differences, at most 1. The first block
    compares with silence. */
class SpectralFlux : public Follower
{
public:
    /** [message thread] */
    explicit SpectralFlux (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;

private:
    std::array<float, numBins> previousSpectrum {};
};

/** The summed squared differences of neighbouring magnitudes over the
    spectrum's energy (bin 0 excluded), at most 1. */
class SpectralIrregularity : public Follower
{
public:
    /** [message thread] */
    explicit SpectralIrregularity (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};

/** The spectrum's excess kurtosis over the bin fractions, clamped to
    -3..3 and mapped onto 0..1 (0.5 for 0 and for an empty spectrum). */
class SpectralKurtosis : public Follower
{
public:
    /** [message thread] */
    explicit SpectralKurtosis (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};

/** The frequency below which 85 % of the spectrum's magnitude lies, mapped
    logarithmically from 50 Hz (0) to 20 kHz (1). */
class SpectralRolloff : public Follower
{
public:
    /** [message thread] */
    explicit SpectralRolloff (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};

/** The spectrum's skewness over the bin fractions divided by 60, clamped
    to 0..1 (a negative skew gives 0). */
class SpectralSkewness : public Follower
{
public:
    /** [message thread] */
    explicit SpectralSkewness (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};

/** The spectrum's spread around its centroid read as a bandwidth, mapped
    logarithmically from 50 Hz (0) to 20 kHz (1); 0 for an empty spectrum. */
class SpectralSpread : public Follower
{
public:
    /** [message thread] */
    explicit SpectralSpread (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};

} // namespace velqo::dsp::modulation
