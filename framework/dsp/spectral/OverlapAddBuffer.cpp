/*
 * Sums overlapping frames in a ring walked by two cursors. addFrame adds a whole frame at the
 * write cursor but moves that cursor by just one hop, so the samples before it are finished and
 * those after it are partial sums that later frames still add to. readBlock hands out samples up
 * to the write cursor and zeroes them behind itself, which addFrame relies on. resize has to come
 * first, as it gives the ring its memory.
 */
#include "dsp/spectral/OverlapAddBuffer.h"

namespace velqo::dsp::fd
{
namespace
{
using Vector = juce::FloatVectorOperations;
} // namespace

void OverlapAddBuffer::resize (int blockSize, int newNumChannels)
{
    newNumChannels = juce::jmax (0, newNumChannels);
    // With blocks of 512 samples and maxFrameSize 8192 this gives 2 x 8704 = 17408 samples, and
    // getMaxBlockSize() then returns 9215.
    const auto needed = 2 * (setup->maxFrameSize + juce::jmax (0, blockSize));

    // Grow for a larger block; never shrink, so re-preparing costs nothing.
    if (newNumChannels != numChannels || needed > capacity)
    {
        const auto newCapacity = newNumChannels != numChannels ? needed : juce::jmax (needed, capacity);

        storage.setSize (newNumChannels, newCapacity);
        // The block is a view of the storage's channels, so it must be rebuilt after each setSize.
        ring = juce::dsp::AudioBlock<float> (storage);
        numChannels = newNumChannels;
        capacity = newCapacity;
        read = write = 0;
    }

    resetWithGain();
}

void OverlapAddBuffer::reset() noexcept
{
    ring.clear();
    read = 0;
    write = wrap (setup->hopSize);
}

// At overlap 4 the squared windows sum to 1.5, and 16 / 24 = 0.667 brings that back to 1.
void OverlapAddBuffer::resetWithGain() noexcept
{
    // Hann-squared frames at overlap R sum to 3R / 8.
    gain = 16.0f / (6.0f * static_cast<float> (juce::jmax (1, setup->frameOverlap)));
    reset();
}

int OverlapAddBuffer::wrap (int position) const noexcept
{
    const auto wrapped = position % capacity;
    return wrapped < 0 ? wrapped + capacity : wrapped;
}

int OverlapAddBuffer::getMaxBlockSize() const noexcept
{
    // Between blocks fewer than fftSize samples are waiting, and a frame needs room past them.
    return juce::jmax (0, capacity - setup->maxFrameSize - 1);
}

void OverlapAddBuffer::addFrame (const juce::dsp::AudioBlock<const float>& frame) noexcept
{
    const auto position = write.load();
    // One sample stays unused, because equal cursors mean an empty ring and a full one would look
    // the same.
    const auto free = capacity - 1 - getAvailable();
    const auto count = juce::jlimit (0, free, juce::jmin (setup->frameSize, static_cast<int> (frame.getNumSamples())));
    const auto firstRun = juce::jmin (count, capacity - position);
    const auto secondRun = count - firstRun;
    const auto channels = juce::jmin (numChannels, static_cast<int> (frame.getNumChannels()));

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* const samples = ring.getChannelPointer (static_cast<size_t> (channel));
        const auto* const source = frame.getChannelPointer (static_cast<size_t> (channel));

        if (firstRun > 0)
            Vector::addWithMultiply (samples + position, source, gain, firstRun);

        if (secondRun > 0)
            Vector::addWithMultiply (samples, source + firstRun, gain, secondRun);
    }

    // Held to the free room so that the write cursor cannot pass the read cursor.
    write = wrap (position + juce::jlimit (0, juce::jmax (0, free), setup->hopSize));
}

void OverlapAddBuffer::readBlock (juce::AudioBuffer<float>& block) noexcept
{
    const auto position = read.load();
    const auto length = block.getNumSamples();
    const auto count = juce::jlimit (0, length, getAvailable());
    const auto firstRun = juce::jmin (count, capacity - position);
    const auto secondRun = count - firstRun;
    const auto channels = juce::jmin (numChannels, block.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* const samples = ring.getChannelPointer (static_cast<size_t> (channel));
        auto* const target = block.getWritePointer (channel);

        if (firstRun > 0)
        {
            Vector::copy (target, samples + position, firstRun);
            // Frames are added, not stored, so a sample left here would be heard again one lap
            // later.
            Vector::clear (samples + position, firstRun);
        }

        if (secondRun > 0)
        {
            Vector::copy (target + firstRun, samples, secondRun);
            Vector::clear (samples, secondRun);
        }

        // The block still holds its input there.
        if (count < length)
            Vector::clear (target + count, length - count);
    }

    read = wrap (position + count);
}
} // namespace velqo::dsp::fd
