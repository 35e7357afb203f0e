#include "dsp/spectral/FrameInputBuffer.h"

namespace velqo::dsp::fd
{
namespace
{
using Vector = juce::FloatVectorOperations;
} // namespace

void FrameInputBuffer::resize (int blockSize, int newNumChannels)
{
    newNumChannels = juce::jmax (0, newNumChannels);
    const auto needed = 2 * (setup->maxFrameSize + juce::jmax (0, blockSize));

    // Grow for a larger block; never shrink, so re-preparing costs nothing.
    if (newNumChannels != numChannels || needed > frameCapacity)
    {
        const auto capacity = newNumChannels != numChannels ? needed : juce::jmax (needed, frameCapacity);

        storage.setSize (newNumChannels, capacity);
        ring = juce::dsp::AudioBlock<float> (storage);
        numChannels = newNumChannels;
        frameCapacity = capacity;
        fftCapacity = capacity;
        frameRead = frameWrite = fftRead = fftWrite = 0;
    }

    reset();
}

void FrameInputBuffer::reset() noexcept
{
    ring.clear();

    // The ring starts with fftSize samples of silence.
    frameWrite = wrap (setup->fftSize);
    fftWrite = wrap (setup->fftSize);
    frameRead = wrap (setup->hopSize);

    // The analysis frame looks further back than the synthesis frame: the
    // first passes would reach before the reset point and have none.
    const auto hop = setup->hopSize;
    const auto lookBack = juce::jmax (0, setup->fftSize - setup->frameSize);
    leadingFrames = hop > 0 ? (lookBack + hop - 1) / hop : 0;
    fftRead = leadingFrames > 0 ? wrap (hop) : alignedFftRead();
}

int FrameInputBuffer::wrap (int position) const noexcept
{
    const auto wrapped = position % frameCapacity;
    return wrapped < 0 ? wrapped + frameCapacity : wrapped;
}

int FrameInputBuffer::fillOf (int read, int write) const noexcept
{
    return wrap (write - read);
}

int FrameInputBuffer::getMaxBlockSize() const noexcept
{
    // Between blocks fewer than fftSize samples are kept.
    return juce::jmax (0, frameCapacity - setup->maxFrameSize);
}

int FrameInputBuffer::push (const juce::AudioBuffer<float>& block) noexcept
{
    const auto write = frameWrite.load();
    // The analysis frame still needs the samples fftSize - frameSize before the synthesis cursor.
    const auto used = getFrameFill() + juce::jmax (0, setup->fftSize - setup->frameSize);
    const auto count = juce::jlimit (0, juce::jmax (0, frameCapacity - 1 - used), block.getNumSamples());

    if (count == 0 || numChannels == 0)
        return count;

    const auto firstRun = juce::jmin (count, frameCapacity - write);
    const auto secondRun = count - firstRun;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* const samples = ring.getChannelPointer (static_cast<size_t> (channel));

        if (channel < block.getNumChannels())
        {
            const auto* const source = block.getReadPointer (channel);
            Vector::copy (samples + write, source, firstRun);

            if (secondRun > 0)
                Vector::copy (samples, source + firstRun, secondRun);
        }
        else
        {
            Vector::clear (samples + write, firstRun);

            if (secondRun > 0)
                Vector::clear (samples, secondRun);
        }
    }

    frameWrite = wrap (write + count);
    fftWrite = wrap (fftWrite.load() + count);
    return count;
}

int FrameInputBuffer::framesAvailable() const noexcept
{
    const auto hop = setup->hopSize;

    if (hop <= 0)
        return 0;

    return juce::jmax (0, (hop + getFrameFill() - setup->frameSize) / hop);
}

void FrameInputBuffer::copyOut (int from, int available, int wanted, juce::dsp::AudioBlock<float>& destination) const noexcept
{
    // Frames short of samples read as silence up to their length; the destination past it is left alone.
    const auto length = juce::jlimit (0, static_cast<int> (destination.getNumSamples()), wanted);
    const auto copied = juce::jlimit (0, length, available);
    const auto firstRun = juce::jmin (copied, frameCapacity - from);
    const auto secondRun = copied - firstRun;

    for (size_t channel = 0; channel < destination.getNumChannels(); ++channel)
    {
        auto* const target = destination.getChannelPointer (channel);

        if (static_cast<int> (channel) < numChannels)
        {
            const auto* const samples = ring.getChannelPointer (channel);
            Vector::copy (target, samples + from, firstRun);

            if (secondRun > 0)
                Vector::copy (target + firstRun, samples, secondRun);

            if (copied < length)
                Vector::clear (target + copied, length - copied);
        }
        else
        {
            Vector::clear (target, length);
        }
    }
}

void FrameInputBuffer::readFrame (juce::dsp::AudioBlock<float> destination) noexcept
{
    const auto read = frameRead.load();
    const auto fill = getFrameFill();

    copyOut (read, fill, setup->frameSize, destination);
    frameRead = wrap (read + juce::jmin (setup->hopSize, fill));

    if (leadingFrames > 0)
        --leadingFrames;

    // The analysis cursor follows the synthesis cursor, whether or not the
    // caller reads analysis frames.
    if (leadingFrames == 0)
        fftRead = alignedFftRead();
}

bool FrameInputBuffer::readFftFrame (juce::dsp::AudioBlock<float> destination) noexcept
{
    const auto fftSize = setup->fftSize;
    const auto aligned = alignedFftRead();

    // Not before the analysis frame lies wholly after the reset point, once
    // per pass, and only when the synthesis frame it ends with is complete.
    if (leadingFrames > 0 || fftSize <= 0 || fftRead.load() != aligned || getFrameFill() < setup->frameSize)
        return false;

    copyOut (aligned, fftSize, fftSize, destination);
    fftRead = wrap (aligned + setup->hopSize);
    return true;
}

int FrameInputBuffer::alignedFftRead() const noexcept
{
    return wrap (frameRead.load() + setup->frameSize - setup->fftSize);
}
} // namespace velqo::dsp::fd
