#pragma once

#include <utility>

namespace velqo::products
{
/** The input and output gains of a spectral product around its set-up
    changes: both 0 while a change is pending, held for a further 0.1 s of
    samples once it was made, then the level knobs' gains (-60 dB and below
    being silence). [audio thread, except prepare] */
class ResolutionMute
{
public:
    struct Gains
    {
        float input = 1.0f;
        float output = 1.0f;
    };

    /** A preparation starts unmuted: the levels apply from the first block.
        [host's prepare call] */
    void prepare (double sampleRate) noexcept;

    /** The gains for this block. */
    Gains update (bool changePending, float inputLevelDb, float outputLevelDb, int numSamples) noexcept;

    int getMuteLength() const noexcept { return muteLength; }
    int getMuteCounter() const noexcept { return muteCounter; }

private:
    int muteLength = 0;
    int muteCounter = 0;
    Gains gains;
};
} // namespace velqo::products
