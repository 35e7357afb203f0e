#pragma once

#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace velqo::dsp::fd
{
/** The input FIFO: takes host blocks and hands out overlapping frames, the
    synthesis frame (frameSize) and the analysis frame (fftSize), both one hop
    apart and both ending on the same input sample.

    One ring holds the input; two cursor pairs read it independently. Right
    after reset the ring holds fftSize samples of silence, so every input
    sample leaves the whole chain fftSize samples later. Every sample is kept
    twice, one capacity apart, so that any frame can also be read in place as
    one contiguous run.

    The ring takes 2 x (maxFrameSize + block size) samples per channel and
    grows (in resize only) whenever a preparation needs more. Cursors never
    overtake each other: data that does not fit is dropped, never written over
    unread samples. resize runs in the host's prepare; the rest on the audio
    thread, allocation-free. */
class FrameInputBuffer
{
public:
    explicit FrameInputBuffer (const SpectralProcessingSetup& setupToUse) noexcept : setup (&setupToUse) {}

    FrameInputBuffer (const FrameInputBuffer&) = delete;
    FrameInputBuffer& operator= (const FrameInputBuffer&) = delete;

    /** Makes room for blocks of `blockSize` samples of `numChannels` channels
        (reallocating only when the channel count changes or more room is
        needed), then resets. [message thread, audio stopped] */
    void resize (int blockSize, int numChannels);

    /** Clears the ring and places the cursors for the current set-up. [audio thread] */
    void reset() noexcept;

    /** Appends a block. FIFO channels the block lacks get silence. Returns the
        samples taken: the whole block whenever it is no longer than
        getMaxBlockSize(); a longer block loses its end. [audio thread] */
    int push (const juce::AudioBuffer<float>& block) noexcept;

    /** Synthesis frames ready to be read. [audio thread] */
    int framesAvailable() const noexcept;

    /** Copies the next synthesis frame (frameSize samples per channel) into
        `destination` and advances one hop. Call only while framesAvailable()
        is positive; what the FIFO does not hold reads as silence. [audio thread] */
    void readFrame (juce::dsp::AudioBlock<float> destination) noexcept;

    /** Copies the analysis frame (fftSize samples) that ends where the next
        synthesis frame ends, and advances one hop. Returns false, changing
        nothing, while that frame would reach back before the last reset (the
        first (fftSize - frameSize) / hopSize passes) and when it was already
        read in this pass. Call it before readFrame of the same pass. [audio thread] */
    bool readFftFrame (juce::dsp::AudioBlock<float> destination) noexcept;

    /** readFftFrame without the copy: the analysis frame as a view of the
        ring (one channel per FIFO channel), or an empty block where
        readFftFrame would return false. The view holds until the next push.
        [audio thread] */
    juce::dsp::AudioBlock<const float> takeFftFrame() noexcept;

    //==============================================================================
    /** The longest block that always fits. */
    int getMaxBlockSize() const noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getCapacity() const noexcept { return frameCapacity; }

    /** Unread samples of the synthesis and the analysis cursor pair. */
    int getFrameFill() const noexcept { return fillOf (frameRead.load(), frameWrite.load()); }
    int getFftFill() const noexcept { return fillOf (fftRead.load(), fftWrite.load()); }

private:
    int fillOf (int read, int write) const noexcept;
    int wrap (int position) const noexcept;
    int alignedFftRead() const noexcept;
    bool isFftFrameDue() const noexcept;
    void writeRun (int channel, int position, const float* source, int count) noexcept;
    void copyOut (int from, int available, int wanted, juce::dsp::AudioBlock<float>& destination) const noexcept;

    const SpectralProcessingSetup* setup;
    int numChannels = 0;

    juce::AudioBuffer<float> storage;
    juce::dsp::AudioBlock<float> ring;

    int frameCapacity = 1;
    std::atomic<int> frameRead { 0 };
    std::atomic<int> frameWrite { 0 };

    int fftCapacity = 1;
    std::atomic<int> fftRead { 0 };
    std::atomic<int> fftWrite { 0 };

    int leadingFrames = 0;
};
} // namespace velqo::dsp::fd
