#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace velqo::dsp::fd
{
/** Several same-length rows per channel in one allocation: part p of channel
    c starts p part spacings after the channel's first part. The stride (the
    longest a part can be) is fixed when the buffer is allocated (the set-up's
    limits), so a change of part length never reallocates.

    Every part starts on a 64-byte boundary, whatever the allocator returns,
    and parts and channels lie a few cache lines more than a power of two
    apart: rows read and written side by side then never share their offset
    within a 4 KiB page, which would make loads wait on unrelated stores. At
    least 16 values of room follow every part. */
class SplitBuffer
{
public:
    SplitBuffer() = default;

    SplitBuffer (const SplitBuffer&) = delete;
    SplitBuffer& operator= (const SplitBuffer&) = delete;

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
        return { channels.data(), channels.size(), partOffset (part), static_cast<size_t> (partLength) };
    }

    juce::dsp::AudioBlock<const float> getPart (int part) const noexcept
    {
        return { constChannels.data(), constChannels.size(), partOffset (part), static_cast<size_t> (partLength) };
    }

    /** The first sample of one part of one channel. [audio thread] */
    float* getPointer (int channel, int part) noexcept { return channels[static_cast<size_t> (channel)] + part * partSpacing; }
    const float* getPointer (int channel, int part) const noexcept { return constChannels[static_cast<size_t> (channel)] + part * partSpacing; }

    int getNumChannels() const noexcept { return static_cast<int> (channels.size()); }
    int getNumParts() const noexcept { return numParts; }
    int getStride() const noexcept { return stride; }
    int getPartLength() const noexcept { return partLength; }

private:
    size_t partOffset (int part) const noexcept
    {
        jassert (juce::isPositiveAndBelow (part, numParts));
        return static_cast<size_t> (juce::jlimit (0, juce::jmax (0, numParts - 1), part) * partSpacing);
    }

    std::vector<float> storage;
    std::vector<float*> channels;
    std::vector<const float*> constChannels;
    int numParts = 0;
    int stride = 0;
    int partSpacing = 0;
    int channelSpacing = 0;
    int partLength = 0;
};
} // namespace velqo::dsp::fd
