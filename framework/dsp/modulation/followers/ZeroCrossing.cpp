#include "dsp/modulation/followers/ZeroCrossing.h"

#include "dsp/modulation/followers/FeatureMaths.h"

namespace velqo::dsp::modulation
{
ZeroCrossing::ZeroCrossing (juce::ValueTree modulatorTree) : Follower (std::move (modulatorTree), false)
{
}

float ZeroCrossing::extractFeature (const velqo::utilities::TransportState& transport, const juce::dsp::AudioBlock<const float>& view)
{
    const auto* const x = features::samplesOf (view);
    int crossings = 0;

    // Only two neighbours of the same strict sign are not a crossing, so a
    // zero sample always counts.
    for (int n = 1; n < frameSize; ++n)
    {
        const auto sameSign = (x[n - 1] > 0.0f && x[n] > 0.0f) || (x[n - 1] < 0.0f && x[n] < 0.0f);

        if (! sameSign)
            ++crossings;
    }

    const auto rate = static_cast<float> (crossings) / static_cast<float> (frameSize);
    return features::mapFrequencyFraction (rate, features::nyquistOf (transport));
}
} // namespace velqo::dsp::modulation
