/*
 * Supplies the arithmetic that spectral features share. readMagnitudes copies a view's spectrum,
 * measureShape reduces it to sum, centroid and spread, and centralMomentSum takes that centroid
 * for the higher moments.
 */
#include "dsp/modulation/followers/FeatureMaths.h"

#include <cmath>

namespace velqo::dsp::modulation::features
{
namespace
{
    constexpr float lowestMappedFrequency = 50.0f;
    constexpr float highestMappedFrequency = 20000.0f;
} // namespace

float normaliseLog (float v, float lo, float hi) noexcept
{
    // Clipping before the logarithm also keeps zero and negative values out of it, as long as lo
    // is above 0.
    if (v < lo)
        return 0.0f;

    if (v > hi)
        return 1.0f;

    return std::log (v / lo) / std::log (hi / lo);
}

float nyquistOf (const velqo::utilities::TransportState& transport) noexcept
{
    return static_cast<float> (transport.getSampleRate() / 2.0);
}

float mapFrequencyFraction (float fraction, float nyquist) noexcept
{
    if (! (nyquist > 0.0f))
        return 0.0f;

    // The limits become fractions of Nyquist too, so the units cancel: at 24000 Hz, a 1000 Hz
    // fraction gives ln 20 / ln 400 = 0.5.
    const auto lo = lowestMappedFrequency / nyquist;
    const auto hi = highestMappedFrequency / nyquist;
    return normaliseLog (juce::jlimit (lo, hi, fraction), lo, hi);
}

void readMagnitudes (const juce::dsp::AudioBlock<const float>& view, Magnitudes& magnitudes) noexcept
{
    const auto* const spectrum = view.getChannelPointer (1);

    magnitudes[0] = std::abs (spectrum[0]);

    for (size_t k = 1; k < magnitudes.size(); ++k)
        magnitudes[k] = spectrum[k];
}

SpectralShape measureShape (const Magnitudes& magnitudes) noexcept
{
    SpectralShape shape;
    auto weighted = 0.0f;

    for (int k = 0; k < Follower::numBins; ++k)
    {
        const auto m = magnitudes[static_cast<size_t> (k)];
        shape.sum += m;
        weighted += binFraction (k) * m;
    }

    // Silence has no centroid; returning the zeros avoids 0 / 0. The negated test also catches a
    // NaN sum.
    if (! (shape.sum > 0.0f))
        return shape;

    shape.centroid = weighted / shape.sum;

    // The spread needs the finished centroid, hence a second pass. Equal magnitudes in the first
    // and last bins alone give centroid 0.5 and spread 0.5.
    auto variance = 0.0f;

    for (int k = 0; k < Follower::numBins; ++k)
    {
        const auto offset = binFraction (k) - shape.centroid;
        variance += offset * offset * magnitudes[static_cast<size_t> (k)];
    }

    shape.spread = std::sqrt (variance / shape.sum);
    return shape;
}

float centralMomentSum (const Magnitudes& magnitudes, float centroid, int order) noexcept
{
    auto total = 0.0f;

    for (int k = 0; k < Follower::numBins; ++k)
    {
        const auto offset = binFraction (k) - centroid;
        const auto squared = offset * offset;
        // An order other than 4 is treated as 3. The cube keeps its sign, so bins below the
        // centroid subtract.
        const auto power = order == 4 ? squared * squared : squared * offset;
        total += power * magnitudes[static_cast<size_t> (k)];
    }

    return total;
}
} // namespace velqo::dsp::modulation::features
