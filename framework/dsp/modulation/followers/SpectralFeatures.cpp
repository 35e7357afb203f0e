/*
 * Reduces the magnitude spectrum of one block to a single number, in a different way per follower,
 * for the Follower base to clamp, smooth and map. Each extractFeature copies the spectrum out of
 * the view through magnitudesOf, then either sums over the bins itself or takes sum, centroid and
 * spread from features::measureShape. Results that stand for a frequency or a bandwidth pass
 * through features::mapFrequencyFraction with the Nyquist frequency; the others are ratios scaled
 * here. SpectralFlux alone keeps data between blocks, so its result depends on the order of calls.
 * Every constructor passes false for runsWithoutFrame.
 */
#include "dsp/modulation/followers/SpectralFeatures.h"

#include "dsp/modulation/followers/FeatureMaths.h"

#include <algorithm>
#include <cmath>

namespace velqo::dsp::modulation
{
using features::Magnitudes;

namespace
{
    // Dividing this by the Nyquist frequency gives the position of 1200 Hz in bins: 614400 / 24000
    // = 25.6, so the high band starts at bin 26.
    constexpr float brightnessEdgeTimesBins = 1200.0f * 512.0f;
    constexpr float flatnessFloor = 0.0001f; // -80 dB
    constexpr float rolloffShare = 0.85f;
    constexpr float kurtosisLimit = 3.0f;
    constexpr float skewnessScale = 60.0f;

    // Returns a local copy on the stack, so nothing is allocated on the audio thread. The array
    // starts uninitialised and relies on readMagnitudes to write all its bins.
    Magnitudes magnitudesOf (const juce::dsp::AudioBlock<const float>& view) noexcept
    {
        Magnitudes magnitudes;
        features::readMagnitudes (view, magnitudes);
        return magnitudes;
    }
} // namespace

//==============================================================================
SpectralBrightness::SpectralBrightness (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float SpectralBrightness::extractFeature (const velqo::utilities::TransportState& transport, const juce::dsp::AudioBlock<const float>& view)
{
    const auto nyquist = features::nyquistOf (transport);

    // Written as a negation so that NaN is turned away along with zero and negative values before
    // the division below.
    if (! (nyquist > 0.0f))
        return 0.0f;

    const auto magnitudes = magnitudesOf (view);
    // The first bin at or above 1200 Hz; beyond the spectrum at very low rates.
    const auto edge = std::min (static_cast<float> (numBins), std::ceil (brightnessEdgeTimesBins / nyquist));
    // The limit to numBins comes before this cast, since converting a float too large for an int
    // is undefined. An edge of numBins leaves the high band empty and the result 0.
    const auto firstHighBin = static_cast<int> (edge);
    auto total = 0.0f;
    auto high = 0.0f;

    for (int k = 0; k < numBins; ++k)
    {
        total += magnitudes[static_cast<size_t> (k)];

        if (k >= firstHighBin)
            high += magnitudes[static_cast<size_t> (k)];
    }

    if (! (total > 0.0f))
        return 0.0f;

    // The two sums round differently, so high can come out slightly above total when the low bins
    // hold next to nothing; the test caps the share at 1.
    return high >= total ? 1.0f : high / total;
}

//==============================================================================
SpectralCentroid::SpectralCentroid (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

// The centroid is a bin fraction, not a frequency, until the mapping scales it by the Nyquist
// frequency.
float SpectralCentroid::extractFeature (const velqo::utilities::TransportState& transport, const juce::dsp::AudioBlock<const float>& view)
{
    const auto shape = features::measureShape (magnitudesOf (view));
    return features::mapFrequencyFraction (shape.centroid, features::nyquistOf (transport));
}

//==============================================================================
SpectralFlatness::SpectralFlatness (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float SpectralFlatness::extractFeature (const velqo::utilities::TransportState&, const juce::dsp::AudioBlock<const float>& view)
{
    const auto magnitudes = magnitudesOf (view);
    auto arithmeticSum = 0.0f;
    auto logSum = 0.0f;

    for (const auto m : magnitudes)
    {
        // The floor keeps the logarithm finite: a single zero bin would otherwise pull the
        // geometric mean to 0. With the floor as first argument, std::max also replaces a NaN
        // magnitude by it.
        const auto y = std::max (flatnessFloor, m);
        arithmeticSum += y;
        logSum += std::log (y);
    }

    if (! (arithmeticSum > 0.0f))
        return 0.0f;

    const auto count = static_cast<float> (numBins);
    // The mean of the logarithms gives the geometric mean without a product of 512 small factors,
    // which would underflow. One bin at 1 with the rest at the floor gives about 0.000102 /
    // 0.00205, or 0.05; silence gives equal means and so 1.
    return juce::jlimit (0.0f, 1.0f, std::exp (logSum / count) / (arithmeticSum / count));
}

//==============================================================================
SpectralFlux::SpectralFlux (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float SpectralFlux::extractFeature (const velqo::utilities::TransportState&, const juce::dsp::AudioBlock<const float>& view)
{
    const auto magnitudes = magnitudesOf (view);
    auto difference = 0.0f;

    for (size_t k = 0; k < magnitudes.size(); ++k)
        difference += std::abs (magnitudes[k] - previousSpectrum[k]);

    // Must follow the loop above: stored earlier, the block would be compared with itself and the
    // flux would be 0.
    previousSpectrum = magnitudes;

    // The root lifts small changes: a summed difference of 0.25 reads as 0.5, and 1 or more reads
    // as 1. A NaN sum fails the comparison and gives 0.
    return difference > 0.0f ? std::min (1.0f, std::sqrt (difference)) : 0.0f;
}

//==============================================================================
SpectralIrregularity::SpectralIrregularity (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float SpectralIrregularity::extractFeature (const velqo::utilities::TransportState&, const juce::dsp::AudioBlock<const float>& view)
{
    const auto magnitudes = magnitudesOf (view);
    auto irregularity = 0.0f;
    auto energy = 0.0f;

    // Bin 0 (the DC term) takes no part.
    for (size_t k = 1; k + 1 < magnitudes.size(); ++k)
    {
        // The loop stops one bin early because each step reads the next bin. A lone peak m away
        // from the ends adds m squared twice, a ratio of 2 that the clamp below brings to 1; equal
        // neighbours add nothing.
        const auto step = magnitudes[k] - magnitudes[k + 1];
        irregularity += step * step;
    }

    for (size_t k = 1; k < magnitudes.size(); ++k)
        energy += magnitudes[k] * magnitudes[k];

    if (! (energy > 0.0f))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, irregularity / energy);
}

//==============================================================================
SpectralKurtosis::SpectralKurtosis (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float SpectralKurtosis::extractFeature (const velqo::utilities::TransportState&, const juce::dsp::AudioBlock<const float>& view)
{
    const auto magnitudes = magnitudesOf (view);
    const auto shape = features::measureShape (magnitudes);
    auto excess = 0.0f;

    // A spectrum held in one bin has no spread to divide by, so its excess stays 0 and the result
    // is 0.5, as for silence.
    if (shape.sum > 0.0f && shape.spread > 0.0f)
    {
        const auto fourth = features::centralMomentSum (magnitudes, shape.centroid, 4);
        const auto spreadSquared = shape.spread * shape.spread;
        // Dividing by the sum and the fourth power of the spread removes level and width;
        // subtracting 3 puts a normal distribution at 0.
        excess = fourth / (shape.sum * spreadSquared * spreadSquared) - 3.0f;
    }

    // Shifts -3..3 to 0..6 and divides by 6: an excess of -1.2 gives 0.3.
    return (juce::jlimit (-kurtosisLimit, kurtosisLimit, excess) + kurtosisLimit) / (2.0f * kurtosisLimit);
}

//==============================================================================
SpectralRolloff::SpectralRolloff (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float SpectralRolloff::extractFeature (const velqo::utilities::TransportState& transport, const juce::dsp::AudioBlock<const float>& view)
{
    const auto magnitudes = magnitudesOf (view);
    auto total = 0.0f;

    for (const auto m : magnitudes)
        total += m;

    const auto target = rolloffShare * total;
    // Bin 0 is counted here because the loop starts at 1, while total includes it.
    auto running = magnitudes[0];
    auto fraction = 0.0f;

    // The search starts at bin 1 and reports the bin below the one that
    // reaches the target.
    for (int k = 1; k < numBins; ++k)
    {
        running += magnitudes[static_cast<size_t> (k)];

        if (running >= target)
        {
            // For 512 equal magnitudes of 1 the target is 435.2, reached at k = 435, so bin 434 is
            // reported. In silence 0 >= 0 holds at k = 1, which gives bin 0.
            fraction = features::binFraction (k - 1);
            break;
        }
    }

    return features::mapFrequencyFraction (fraction, features::nyquistOf (transport));
}

//==============================================================================
SpectralSkewness::SpectralSkewness (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float SpectralSkewness::extractFeature (const velqo::utilities::TransportState&, const juce::dsp::AudioBlock<const float>& view)
{
    const auto magnitudes = magnitudesOf (view);
    const auto shape = features::measureShape (magnitudes);
    auto skew = 0.0f;

    if (shape.sum > 0.0f && shape.spread > 0.0f)
    {
        const auto third = features::centralMomentSum (magnitudes, shape.centroid, 3);
        // The cube of the spread makes the third moment independent of width while keeping its
        // sign; a skew of 30 then gives 0.5.
        skew = third / (shape.sum * shape.spread * shape.spread * shape.spread);
    }

    return juce::jlimit (0.0f, 1.0f, skew / skewnessScale);
}

//==============================================================================
SpectralSpread::SpectralSpread (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float SpectralSpread::extractFeature (const velqo::utilities::TransportState& transport, const juce::dsp::AudioBlock<const float>& view)
{
    const auto shape = features::measureShape (magnitudesOf (view));
    // The spread is measured in the same bin fractions as the centroid, so the same mapping reads
    // it as a width in Hz.
    return features::mapFrequencyFraction (shape.spread, features::nyquistOf (transport));
}
} // namespace velqo::dsp::modulation
