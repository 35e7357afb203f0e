#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velqo::dsp::fd
{
/** Calls `function (juce::AudioBuffer<float>& part)` for consecutive parts of
    `buffer` of at most `maxLength` samples, each a view of the same channels
    (no copy, no allocation for up to 32 channels). A host block longer than
    the spectral FIFOs were prepared for goes through the whole chain part by
    part, so that it keeps its timing. A maxLength below 1 passes the buffer
    whole. [audio thread] */
template <typename Function>
void forEachSubBlock (juce::AudioBuffer<float>& buffer, int maxLength, Function&& function)
{
    const auto length = buffer.getNumSamples();

    if (maxLength < 1 || length <= maxLength)
    {
        function (buffer);
        return;
    }

    for (int start = 0; start < length; start += maxLength)
    {
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(),
                                       buffer.getNumChannels(),
                                       start,
                                       juce::jmin (maxLength, length - start));
        function (part);
    }
}
} // namespace velqo::dsp::fd
