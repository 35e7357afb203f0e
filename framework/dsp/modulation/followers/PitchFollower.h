#pragma once

#include "dsp/modulation/followers/Follower.h"

#include <array>

namespace velqo::dsp::modulation
{
/** Follows the pitch of the analysed block with a harmonic-salience tracker.

    For each bin between 80 Hz and 2 kHz the salience is the power of the bin
    and of its second and third harmonics over the power of everything else;
    a harmonic counts only when the bin holds at least a tenth of its power,
    so that a pure tone is not taken for its own subharmonic.
    Of the three most salient bins above the threshold (0.25), the tracker
    prefers one within a bin of the last chosen bin; a jump of two bins or
    more with no such candidate reports no pitch for that block and starts
    afresh on the next. The chosen bin is refined by parabolic interpolation,
    and its frequency mapped logarithmically from 80 Hz (0) to 2 kHz (1). */
class PitchFollower : public Follower
{
public:
    /** [message thread] */
    explicit PitchFollower (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;

    /** The bin chosen for the last block; 0 when it had no pitch. [audio thread] */
    int getLastChosenBin() const noexcept { return lastChosenBin; }

private:
    float noPitch() noexcept;

    std::array<float, numBins> work {};
    const float lowestFrequency = 80.0f;
    const float highestFrequency = 2000.0f;
    const float salienceThreshold = 0.25f;
    const float minimumFundamentalShare = 0.1f;
    int lastChosenBin = 0;
};
} // namespace velqo::dsp::modulation
