#include "dsp/phasevocoder/SplitBuffer.h"

namespace velqo::dsp::fd
{
void SplitBuffer::allocate (int numChannels, int newNumParts, int newStride)
{
    numChannels = juce::jmax (0, numChannels);
    numParts = juce::jmax (0, newNumParts);
    stride = juce::jmax (0, newStride);

    storage.setSize (numChannels, numParts * stride);
    partLength = stride;
    clear();
}

void SplitBuffer::setPartLength (int length) noexcept
{
    partLength = juce::jlimit (0, stride, length);
}

void SplitBuffer::clear() noexcept
{
    // Not AudioBuffer::clear: its "already clear" flag misses writes made
    // through views taken earlier.
    for (int channel = 0; channel < storage.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (storage.getWritePointer (channel), storage.getNumSamples());
}

void SplitBuffer::clearParts() noexcept
{
    for (int channel = 0; channel < storage.getNumChannels(); ++channel)
        for (int part = 0; part < numParts; ++part)
            juce::FloatVectorOperations::clear (getPointer (channel, part), partLength);
}
} // namespace velqo::dsp::fd
