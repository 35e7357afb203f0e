#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace velqo::dsp::fd
{
/** Several same-length rows per channel in one allocation: part p of channel c
    starts at p x stride. The stride is fixed when the buffer is allocated (the
    set-up's limits), so a change of part length never reallocates. */
class SplitBuffer
{
public:
    SplitBuffer() = default;

    /** Makes room for `numChannels` x `numParts` x `stride` samples, cleared;
        allocates only when that shape changes. The part length becomes the
        stride. [message thread] */
    void allocate (int numChannels, int numParts, int stride);

    /** The length of every part's view, limited to 0 .. stride. [audio thread] */
    void setPartLength (int length) noexcept;

    /** Zeroes every part of every channel, whatever the part length. [audio thread] */
    void clear() noexcept;

    /** Zeroes every part of every channel over the part length. [audio thread] */
    void clearParts() noexcept;

    /** Every channel of one part, over the current part length. [audio thread] */
    juce::dsp::AudioBlock<float> getPart (int part) noexcept
    {
        return { storage.getArrayOfWritePointers(), static_cast<size_t> (storage.getNumChannels()), partOffset (part), static_cast<size_t> (partLength) };
    }

    juce::dsp::AudioBlock<const float> getPart (int part) const noexcept
    {
        return { storage.getArrayOfReadPointers(), static_cast<size_t> (storage.getNumChannels()), partOffset (part), static_cast<size_t> (partLength) };
    }

    /** The first sample of one part of one channel. [audio thread] */
    float* getPointer (int channel, int part) noexcept { return storage.getWritePointer (channel) + part * stride; }
    const float* getPointer (int channel, int part) const noexcept { return storage.getReadPointer (channel) + part * stride; }

    int getNumChannels() const noexcept { return storage.getNumChannels(); }
    int getNumParts() const noexcept { return numParts; }
    int getStride() const noexcept { return stride; }
    int getPartLength() const noexcept { return partLength; }

private:
    size_t partOffset (int part) const noexcept
    {
        jassert (juce::isPositiveAndBelow (part, numParts));
        return static_cast<size_t> (juce::jlimit (0, juce::jmax (0, numParts - 1), part) * stride);
    }

    juce::AudioBuffer<float> storage;
    int numParts = 0;
    int stride = 0;
    int partLength = 0;
};
} // namespace velqo::dsp::fd
