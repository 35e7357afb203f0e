#pragma once

#include "products/HostedPlugin.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velqo::test
{
/** A product loaded from its bundle and fed block by block, as a host does:
    the fixture the products' host tests share. */
class HostedProductTest : public ::testing::Test
{
public:
    static constexpr int blockSize = 512;

protected:
    void load (const juce::String& bundle, double rate = 48000.0)
    {
        sampleRate = rate;
        plugin = loadVst3 (bundle, sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
    }

    /** The hosted parameter of that name; throws when there is none. */
    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        auto* found = findParameterByName (*plugin, name);
        if (found == nullptr)
            throw std::runtime_error (("no parameter " + name).toStdString());
        return *found;
    }

    void prepare() { prepareAndSettle (*plugin, sampleRate, blockSize); }

    /** Runs `numSamples` of a signal (the same on both channels) through the
        plug-in and returns channel 0 of the output; `everyBlock` runs before
        each block. Every block after the first runs under the audio-thread
        guard, with the one allocation per input bus of JUCE 7.0.5's VST3
        wrapper allowed. */
    std::vector<float> run (const std::function<float (juce::int64)>& signal, int numSamples,
                            const std::function<void (int)>& everyBlock = {})
    {
        std::vector<float> output;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block * blockSize < numSamples; ++block)
        {
            if (everyBlock)
                everyBlock (block);

            for (int i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, signal (block * blockSize + i));

            if (block == 0 && ! warmedUp)
                plugin->processBlock (buffer, midi);
            else
                withAtMostAllocations (static_cast<size_t> (plugin->getBusCount (true)),
                                       [&] { plugin->processBlock (buffer, midi); });
            warmedUp = true;

            for (int i = 0; i < blockSize; ++i)
                output.push_back (buffer.getSample (0, i));
        }

        return output;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    double sampleRate = 48000.0;
    bool warmedUp = false;
};
} // namespace velqo::test
