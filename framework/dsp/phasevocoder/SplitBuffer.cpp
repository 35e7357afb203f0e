/*
 * Lays out rows of floats for several channels inside one vector and keeps two pointer tables to
 * each channel's first aligned row. allocate sets the shape and has to come first, since the views
 * and pointers are computed from its spacings. After that setPartLength only changes how much of
 * each row is visible, and the clearing methods leave the layout as it is.
 */
#include "dsp/phasevocoder/SplitBuffer.h"

#include <cstdint>

namespace velqo::dsp::fd
{
namespace
{
/** 64 bytes, in values. */
constexpr int lineValues = 16;

// Expects values >= 0: 0 stays 0, 1 gives 16 and 17 gives 32.
int roundUpToLine (int values) noexcept
{
    return (values + lineValues - 1) / lineValues * lineValues;
}
} // namespace

void SplitBuffer::allocate (int numChannels, int newNumParts, int newStride)
{
    numChannels = juce::jmax (0, numChannels);
    const auto parts = juce::jmax (0, newNumParts);
    // The extra line is added after rounding, so a stride of 1024 gives a spacing of 1040.
    const auto newSpacing = roundUpToLine (juce::jmax (0, newStride)) + lineValues;
    const auto newChannelSpacing = parts * newSpacing + 2 * lineValues;

    if (numChannels != getNumChannels() || parts != numParts || newStride != stride)
    {
        numParts = parts;
        stride = juce::jmax (0, newStride);
        partSpacing = newSpacing;
        channelSpacing = newChannelSpacing;

        storage.assign (static_cast<size_t> (numChannels) * static_cast<size_t> (channelSpacing) + static_cast<size_t> (lineValues), 0.0f);

        const auto address = reinterpret_cast<std::uintptr_t> (storage.data());
        // Counted in floats: an address 16 bytes past a boundary gives 4, and the first part
        // starts 12 floats in. The spare line in storage pays for this shift.
        const auto misalignment = static_cast<int> ((address / sizeof (float)) % static_cast<std::uintptr_t> (lineValues));
        auto* const first = storage.data() + (misalignment == 0 ? 0 : lineValues - misalignment);

        channels.resize (static_cast<size_t> (numChannels));
        constChannels.resize (static_cast<size_t> (numChannels));

        for (int channel = 0; channel < numChannels; ++channel)
        {
            channels[static_cast<size_t> (channel)] = first + channel * channelSpacing;
            constChannels[static_cast<size_t> (channel)] = channels[static_cast<size_t> (channel)];
        }
    }

    partLength = stride;
    clear();
}

void SplitBuffer::setPartLength (int length) noexcept
{
    partLength = juce::jlimit (0, stride, length);
}

void SplitBuffer::clear() noexcept
{
    juce::FloatVectorOperations::clear (storage.data(), static_cast<int> (storage.size()));
}

void SplitBuffer::clearParts() noexcept
{
    for (int channel = 0; channel < getNumChannels(); ++channel)
        for (int part = 0; part < numParts; ++part)
            juce::FloatVectorOperations::clear (getPointer (channel, part), partLength);
}
} // namespace velqo::dsp::fd
