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

        storage.setSize (newNumChannels, 2 * capacity);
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
        const auto* const source = channel < block.getNumChannels() ? block.getReadPointer (channel) : nullptr;
        writeRun (channel, write, source, firstRun);

        if (secondRun > 0)
            writeRun (channel, 0, source != nullptr ? source + firstRun : nullptr, secondRun);
    }

    frameWrite = wrap (write + count);
    fftWrite = wrap (fftWrite.load() + count);
    return count;
}

void FrameInputBuffer::writeRun (int channel, int position, const float* source, int count) noexcept
{
    // The copy one capacity on keeps every frame one contiguous run.
    auto* const samples = ring.getChannelPointer (static_cast<size_t> (channel));

    for (auto* const target : { samples + position, samples + position + frameCapacity })
    {
        if (source != nullptr)
            Vector::copy (target, source, count);
        else
            Vector::clear (target, count);
    }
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

bool FrameInputBuffer::isFftFrameDue() const noexcept
{
    // Not before the analysis frame lies wholly after the reset point, once
    // per pass, and only when the synthesis frame it ends with is complete.
    return leadingFrames == 0 && setup->fftSize > 0 && fftRead.load() == alignedFftRead() && getFrameFill() >= setup->frameSize;
}

bool FrameInputBuffer::readFftFrame (juce::dsp::AudioBlock<float> destination) noexcept
{
    if (! isFftFrameDue())
        return false;

    const auto aligned = alignedFftRead();
    copyOut (aligned, setup->fftSize, setup->fftSize, destination);
    fftRead = wrap (aligned + setup->hopSize);
    return true;
}

juce::dsp::AudioBlock<const float> FrameInputBuffer::takeFftFrame() noexcept
{
    if (! isFftFrameDue() || setup->fftSize > frameCapacity)
        return {};

    const auto aligned = alignedFftRead();
    fftRead = wrap (aligned + setup->hopSize);
    return juce::dsp::AudioBlock<const float> (ring).getSubBlock (static_cast<size_t> (aligned), static_cast<size_t> (setup->fftSize));
}

int FrameInputBuffer::alignedFftRead() const noexcept
{
    return wrap (frameRead.load() + setup->frameSize - setup->fftSize);
}
} // namespace velqo::dsp::fd
