#pragma once

#include "support/AllocationGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace velqo::test
{
/** A product's processor as the plug-in entry makes it, fed block by block
    in process: the fixture the products' processing tests share. */
template <typename Processor>
class ProductFixture : public ::testing::Test
{
protected:
    ProductFixture()
        : owner (createPluginFilter()),
          processor (*dynamic_cast<Processor*> (owner.get()))
    {
    }

    template <typename Parameter>
    void setPlain (Parameter which, float plain)
    {
        auto& hostParameter = processor.getParameter (which);
        hostParameter.setValueNotifyingHost (hostParameter.getValueRangeRef().convertTo0To1 (plain));
    }

    /** Two channels of blocks of `size` samples. */
    void prepare (double rate, int size)
    {
        sampleRate = rate;
        buffer.setSize (2, size);
        processor.prepareToPlay (rate, size);
    }

    /** One block of the signal (a function of the sample index, the same on
        both channels), under the allocation guard; returns the output's peak. */
    template <typename Signal>
    float processBlock (Signal&& signal)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, signal (elapsed + i));

        elapsed += buffer.getNumSamples();
        withoutAllocations ([&] { processor.processBlock (buffer, midi); });
        return buffer.getMagnitude (0, buffer.getNumSamples());
    }

    /** A 440 Hz sine at half scale. */
    float sine (juce::int64 n) const
    {
        return 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * static_cast<double> (n) / sampleRate));
    }

    int blockSize() const { return buffer.getNumSamples(); }

    std::unique_ptr<juce::AudioProcessor> owner;
    Processor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double sampleRate = 48000.0;
    juce::int64 elapsed = 0;
};
} // namespace velqo::test
