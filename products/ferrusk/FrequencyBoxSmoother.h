#pragma once

#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace velqo::dsp::fd::fx
{
/** A moving average over neighbouring bins with a fractional width w.

    Two-pass mode smooths twice with the half-width h = w / 2, rounded down
    and up, and blends the two results by the fraction of h; one-pass mode
    smooths once with w rounded down and up. Each pass is a centred average
    of 2n + 1 bins that repeats the edge bins beyond the ends, at a constant
    cost per bin whatever its width.

    prepare runs in the host's prepare; the rest on the audio thread,
    allocation-free. */
class FrequencyBoxSmoother
{
public:
    /** `capacity` is the longest window, 2n + 1 bins. The set-up must
        outlive the smoother. */
    FrequencyBoxSmoother (const SpectralProcessingSetup& setupToUse, int capacity);

    /** Sizes the scratch for `numChannels` x the largest bin count.
        [host's prepare call] */
    void prepare (int numChannels);

    /** [audio thread] */
    void setWidth (float width) noexcept;
    void setTwoPass (bool shouldUseTwoPasses) noexcept;

    /** Smooths the block in place over its first `bins` samples (the set-up's
        bin count, at most the block's length). [audio thread] */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    /** One centred average of 2n + 1 bins over the block's whole length, in
        place; nothing for n below 1. [audio thread] */
    void boxPass (juce::dsp::AudioBlock<float> block, int halfWidth) noexcept;

    float getWidth() const noexcept { return width; }
    bool isTwoPass() const noexcept { return twoPass; }
    int getCapacity() const noexcept { return capacity; }
    /** The two half-widths and the blend of the last width. */
    int getLowerHalfWidth() const noexcept { return lowerHalfWidth; }
    int getUpperHalfWidth() const noexcept { return upperHalfWidth; }
    float getBlend() const noexcept { return blend; }

private:
    void updateHalfWidths() noexcept;

    /** boxPass of `block` and, when not null, of `other` (the same length)
        with its own half-width, side by side. */
    void boxPasses (juce::dsp::AudioBlock<float> block, int halfWidth, juce::dsp::AudioBlock<float>* other, int otherHalfWidth) noexcept;

    /** boxPass one row at a time. */
    void boxPassOfRows (juce::dsp::AudioBlock<float> block, int halfWidth) noexcept;

    const SpectralProcessingSetup& setup;
    int capacity = 1;
    int numChannels = 0;
    float width = 0.0f;
    bool twoPass = true;
    bool changed = true;
    int lowerHalfWidth = 0, upperHalfWidth = 0;
    float blend = 0.0f;

    std::vector<float> window;
    // Two passes of two rows each, interleaved in double precision.
    std::vector<double> pairValues;
    juce::AudioBuffer<float> scratch;
};
} // namespace velqo::dsp::fd::fx
