/*
 * Measures the RMS of the frame's time-domain samples and scales its decibel value to a feature.
 * It passes false to Follower, so without a readable frame nothing is measured.
 */
#include "dsp/modulation/followers/AmpFollower.h"

#include "dsp/modulation/followers/FeatureMaths.h"

#include <algorithm>
#include <cmath>

namespace velqo::dsp::modulation
{
AmpFollower::AmpFollower (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float AmpFollower::extractFeature (const velqo::utilities::TransportState&, const juce::dsp::AudioBlock<const float>& view)
{
    const auto* const x = features::samplesOf (view);
    auto sumOfSquares = 0.0f;

    for (int n = 0; n < frameSize; ++n)
        sumOfSquares += x[n] * x[n];

    const auto rms = std::sqrt (sumOfSquares / static_cast<float> (frameSize));
    // An RMS of 0.1 is -20 dB, which gives 40 / 60 = 0.67. Above full scale the feature exceeds 1
    // until Follower::process clamps it.
    const auto decibels = rms > 0.0f ? std::max (floorDecibels, 20.0f * std::log10 (rms)) : floorDecibels;

    return (decibels - floorDecibels) / (0.0f - floorDecibels);
}
} // namespace velqo::dsp::modulation
