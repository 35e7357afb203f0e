#include "dsp/modulation/followers/PitchFollower.h"

#include "dsp/modulation/followers/FeatureMaths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velqo::dsp::modulation
{
namespace
{
    struct Candidate
    {
        float salience = -1.0f;
        int bin = 0;
    };

    bool isNear (int bin, int lastBin) noexcept
    {
        return std::abs (lastBin - bin) < 2;
    }
} // namespace

PitchFollower::PitchFollower (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float PitchFollower::noPitch() noexcept
{
    lastChosenBin = 0;
    return 0.0f;
}

float PitchFollower::extractFeature (const velqo::utilities::TransportState& transport, const juce::dsp::AudioBlock<const float>& view)
{
    const auto sampleRate = transport.getSampleRate();

    if (! (sampleRate > 0.0))
        return noPitch();

    const auto* const spectrum = view.getChannelPointer (1);
    auto total = 0.0f;

    for (size_t k = 0; k < work.size(); ++k)
    {
        work[k] = spectrum[k] * spectrum[k];
        total += work[k];
    }

    // Bin 0 is not a pitch, and the interpolation needs a neighbour on each
    // side: at high sample rates 80 Hz falls into bin 0, at very low ones
    // 2 kHz lies beyond the spectrum.
    const auto pointsPerHz = static_cast<double> (frameSize) / sampleRate;
    const auto lowBin = std::max (1, static_cast<int> (std::floor (lowestFrequency * pointsPerHz)));
    const auto highBin = std::min (numBins - 2, static_cast<int> (std::ceil (highestFrequency * pointsPerHz)));

    if (lowBin > highBin)
        return noPitch();

    const auto powerAt = [this] (int bin) { return bin < numBins ? work[static_cast<size_t> (bin)] : 0.0f; };

    // In ascending order: the harmonics 2k and 3k lie above k and still hold power.
    for (int k = lowBin; k <= highBin; ++k)
    {
        // A harmonic counts only for a bin with some power of its own: else the
        // empty bins at a half or a third of a pure tone's bin would claim the
        // tone's power, and (ranking first on ties) report it an octave or a
        // twelfth low.
        const auto own = powerAt (k);
        auto harmonic = own;

        for (const auto multiple : { 2, 3 })
            if (const auto power = powerAt (multiple * k); own >= minimumFundamentalShare * power)
                harmonic += power;

        const auto rest = total - harmonic;
        auto salience = 0.0f;

        if (rest > 0.0f)
            salience = harmonic / rest;
        else if (harmonic > 0.0f)
            salience = std::numeric_limits<float>::infinity();

        work[static_cast<size_t> (k)] = salience;
    }

    std::array<Candidate, 3> ranked {};

    for (int k = lowBin; k <= highBin; ++k)
    {
        const Candidate candidate { work[static_cast<size_t> (k)], k };

        if (candidate.salience > ranked[0].salience)
        {
            ranked[2] = ranked[1];
            ranked[1] = ranked[0];
            ranked[0] = candidate;
        }
        else if (candidate.salience > ranked[1].salience)
        {
            ranked[2] = ranked[1];
            ranked[1] = candidate;
        }
        else if (candidate.salience > ranked[2].salience)
        {
            ranked[2] = candidate;
        }
    }

    if (! (ranked[0].salience > salienceThreshold))
        return noPitch();

    int chosen = 0;

    if (lastChosenBin == 0 || isNear (ranked[0].bin, lastChosenBin))
        chosen = ranked[0].bin;
    else if (ranked[1].salience > salienceThreshold && isNear (ranked[1].bin, lastChosenBin))
        chosen = ranked[1].bin;
    else if (ranked[2].salience > salienceThreshold && isNear (ranked[2].bin, lastChosenBin))
        chosen = ranked[2].bin;
    else
        return noPitch();

    const auto below = work[static_cast<size_t> (chosen - 1)];
    const auto centre = work[static_cast<size_t> (chosen)];
    const auto above = work[static_cast<size_t> (chosen + 1)];
    auto offset = (below - above) / (2.0f * (below - 2.0f * centre + above));

    // A flat top (0 / 0) or an unbounded salience gives no refinement.
    if (! std::isfinite (offset))
        offset = 0.0f;

    lastChosenBin = chosen;

    const auto position = static_cast<float> (chosen) + offset;
    const auto frequency = static_cast<float> (sampleRate) / static_cast<float> (frameSize) * position;
    const auto nyquist = features::nyquistOf (transport);
    const auto lo = lowestFrequency / nyquist;
    const auto hi = highestFrequency / nyquist;

    return features::normaliseLog (juce::jlimit (lo, hi, frequency / nyquist), lo, hi);
}
} // namespace velqo::dsp::modulation
