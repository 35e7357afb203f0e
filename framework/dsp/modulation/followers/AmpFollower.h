#pragma once

#include "dsp/modulation/followers/Follower.h"

namespace velqo::dsp::modulation
{
/** Follows the level of the analysed block: its RMS in decibels from the
    floor (-60 dB, feature 0) up to full scale (0 dBFS, feature 1). */
class AmpFollower : public Follower
{
public:
    /** [message thread] */
    explicit AmpFollower (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;

private:
    const float floorDecibels = -60.0f;
};
} // namespace velqo::dsp::modulation
