#pragma once

#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace velqo::dsp::fd
{
/** The output FIFO: overlap-adds synthesis frames one hop apart, scaled by a
    fixed gain that undoes the Hann window applied at analysis and synthesis,
    and hands the sum out in host blocks.

    Frames are written from `hopSize` on, which with the input FIFO's head
    start of fftSize makes the chain's delay exactly fftSize samples.

    The ring takes 2 x (maxFrameSize + block size) samples per channel and
    grows (in resize only) whenever a preparation needs more. Cursors never
    overtake each other. resize runs in the host's prepare; the rest on the
    audio thread, allocation-free. */
class OverlapAddBuffer
{
public:
    explicit OverlapAddBuffer (const SpectralProcessingSetup& setupToUse) noexcept : setup (&setupToUse) {}

    OverlapAddBuffer (const OverlapAddBuffer&) = delete;
    OverlapAddBuffer& operator= (const OverlapAddBuffer&) = delete;

    /** Makes room for blocks of `blockSize` samples of `numChannels` channels
        (reallocating only when the channel count changes or more room is
        needed), then resetWithGain. [message thread, audio stopped] */
    void resize (int blockSize, int numChannels);

    /** Clears the ring and places the cursors for the current set-up. [audio thread] */
    void reset() noexcept;

    /** Recomputes the gain for the current overlap (16 / (6 x frameOverlap)), then reset. [audio thread] */
    void resetWithGain() noexcept;

    /** Adds one synthesis frame (frameSize samples per channel) times the gain
        at the write cursor and advances one hop. [audio thread] */
    void addFrame (const juce::dsp::AudioBlock<const float>& frame) noexcept;

    /** Moves the next block's worth of finished samples into `block` (channels
        the FIFO lacks are left alone) and advances. Samples the FIFO does not
        hold, which happens only for a block longer than getMaxBlockSize(), read
        as silence. [audio thread] */
    void readBlock (juce::AudioBuffer<float>& block) noexcept;

    //==============================================================================
    /** The longest block that always fits. */
    int getMaxBlockSize() const noexcept;

    float getGain() const noexcept { return gain; }
    int getNumChannels() const noexcept { return numChannels; }
    int getCapacity() const noexcept { return capacity; }

    /** Finished samples waiting to be read. */
    int getAvailable() const noexcept { return wrap (write.load() - read.load()); }

private:
    int wrap (int position) const noexcept;

    const SpectralProcessingSetup* setup;
    int numChannels = 0;
    float gain = 1.0f;

    juce::AudioBuffer<float> storage;
    juce::dsp::AudioBlock<float> ring;

    int capacity = 1;
    std::atomic<int> read { 0 };
    std::atomic<int> write { 0 };
};
} // namespace velqo::dsp::fd
