#pragma once

#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace velqo::dsp::fd::fx
{
/** A one-pole smoother per bin, over time: every frame each bin moves
    towards its new value by the coefficient a, y = a x + (1 - a) y'.
    a = 1 passes the values unchanged; a = 0 holds them.

    prepare runs in the host's prepare; the rest on the audio thread,
    allocation-free. */
class BinSmoother
{
public:
    /** The set-up must outlive the smoother. */
    explicit BinSmoother (const SpectralProcessingSetup& setupToUse) noexcept : setup (setupToUse) {}

    /** Sizes the state for `numChannels` x the largest bin count (allocating
        only when that changes), clears it and recomputes the coefficient.
        [host's prepare call] */
    void prepare (int numChannels);

    /** rate = 1 / seconds, or half the frame rate (no smoothing) when seconds
        is not above 0. [audio thread] */
    void setTime (float seconds) noexcept;

    /** How fast the smoother follows, in Hz; half the frame rate or more
        passes everything. [audio thread] */
    void setRate (float hz) noexcept;

    /** State 0. [audio thread] */
    void reset() noexcept;

    /** Every bin's state becomes `value`. [audio thread] */
    void fill (float value) noexcept;

    /** Smooths the block in place, channel by channel, and keeps the result
        as the new state. [audio thread] */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    float getRate() const noexcept { return rate; }
    float getCoefficient() const noexcept { return coefficient; }
    int getNumChannels() const noexcept { return numChannels; }
    float getState (int channel, int bin) const noexcept { return state.getSample (channel, bin); }

private:
    void updateCoefficient() noexcept;

    const SpectralProcessingSetup& setup;
    juce::AudioBuffer<float> state;
    int numChannels = 0;
    float rate = 0.0f;
    float coefficient = 0.0f;
};
} // namespace velqo::dsp::fd::fx
