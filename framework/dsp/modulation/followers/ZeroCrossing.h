#pragma once

#include "dsp/modulation/followers/Follower.h"

namespace velqo::dsp::modulation
{
/** Follows the zero-crossing rate of the analysed block, read as a frequency
    (crossings per sample approximate frequency / Nyquist for a periodic
    signal) and mapped logarithmically from 50 Hz to 20 kHz. */
class ZeroCrossing : public Follower
{
public:
    /** [message thread] */
    explicit ZeroCrossing (juce::ValueTree modulatorTree);

    /** [audio thread] */
    float extractFeature (const velqo::utilities::TransportState& transport,
                          const juce::dsp::AudioBlock<const float>& view) override;
};
} // namespace velqo::dsp::modulation
