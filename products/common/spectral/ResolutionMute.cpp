#include "common/spectral/ResolutionMute.h"

#include "common/parameters/CommonParameters.h"

#include <cmath>

namespace velqo::products
{
void ResolutionMute::prepare (double sampleRate) noexcept
{
    muteLength = static_cast<int> (std::lround (sampleRate * 0.1));
    // Nothing was changed yet, so nothing needs hiding: unity gains for the
    // first 0.1 s would ignore a level of -60 dB.
    muteCounter = muteLength;
}

ResolutionMute::Gains ResolutionMute::update (bool changePending, float inputLevelDb, float outputLevelDb, int numSamples) noexcept
{
    if (changePending)
    {
        muteCounter = 0;
        gains = { 0.0f, 0.0f };
    }
    else if (muteCounter < muteLength)
    {
        muteCounter += numSamples;
    }
    else
    {
        gains = { levelToGain (inputLevelDb), levelToGain (outputLevelDb) };
    }

    return gains;
}
} // namespace velqo::products
