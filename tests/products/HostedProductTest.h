#pragma once

#include "products/HostedPlugin.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
        warmedUp = false;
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

    /** The names of the automatable hosted parameters, in host order. */
    juce::StringArray automatableNames() const
    {
        juce::StringArray names;
        for (auto* hosted : plugin->getParameters())
            if (hosted->isAutomatable())
                names.add (hosted->getName (100));
        return names;
    }

    void prepare() { prepareAndSettle (*plugin, sampleRate, blockSize); }

    /** A sine at the loaded sample rate. */
    std::function<float (juce::int64)> sine (double frequency, float amplitude = 0.5f) const
    {
        return [frequency, amplitude, rate = sampleRate] (juce::int64 n) {
            return amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * static_cast<double> (n) / rate));
        };
    }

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
                withAtMostAllocations (velqo::test::wrapperAllocationsPerBlock (*plugin),
                                       [&] { plugin->processBlock (buffer, midi); });
            warmedUp = true;

            for (int i = 0; i < blockSize; ++i)
                output.push_back (buffer.getSample (0, i));
        }

        return output;
    }

    /** Runs `numSamples` of a signal on every main input channel, any other
        input silent, under the same guard as run(); returns every main
        output channel. */
    std::vector<std::vector<float>> runChannels (const std::function<float (juce::int64)>& signal, int numSamples)
    {
        const auto channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        const auto outputs = plugin->getMainBusNumOutputChannels();
        std::vector<std::vector<float>> output (static_cast<size_t> (outputs));
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block * blockSize < numSamples; ++block)
        {
            buffer.clear();
            for (int i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < plugin->getMainBusNumInputChannels(); ++channel)
                    buffer.setSample (channel, i, signal (block * blockSize + i));

            if (! warmedUp)
                plugin->processBlock (buffer, midi);
            else
                withAtMostAllocations (velqo::test::wrapperAllocationsPerBlock (*plugin),
                                       [&] { plugin->processBlock (buffer, midi); });
            warmedUp = true;

            for (int channel = 0; channel < outputs; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    output[static_cast<size_t> (channel)].push_back (buffer.getSample (channel, i));
        }

        return output;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    double sampleRate = 48000.0;
    bool warmedUp = false;
};
} // namespace velqo::test
