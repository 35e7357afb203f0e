#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>

/** Input signals that differ by channel, for tests that feed a main input
    and a side chain. */
namespace velqo::test
{
using ChannelSignal = std::function<float (int channel, juce::int64 sample)>;

/** The same sine on every channel. */
inline ChannelSignal sine (double frequency, float amplitude = 0.5f, double rate = 48000.0)
{
    return [=] (int, juce::int64 n) {
        return amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (n) / rate));
    };
}

/** White noise of the same values on every call for the same sample. */
inline ChannelSignal noise (float amplitude = 0.5f)
{
    return [=] (int channel, juce::int64 n) {
        juce::Random random (n * 7919 + channel);
        return amplitude * (2.0f * random.nextFloat() - 1.0f);
    };
}

inline ChannelSignal silent()
{
    return [] (int, juce::int64) { return 0.0f; };
}
} // namespace velqo::test
