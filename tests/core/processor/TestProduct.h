#pragma once

#include "core/processor/LiveInstances.h"
#include "core/processor/VELQOAudioProcessorBase.h"

#include <functional>

namespace velqo::test
{
/** A product whose hooks are set by the test. By default it passes audio
    through; `delaySamples` turns its wet path into a pure delay. */
class TestProduct : public VELQOAudioProcessorBase
{
public:
    TestProduct()
        : VELQOAudioProcessorBase ({ "TestProduct", "2023.4", false, false }, {}, {}, {}, {}, {}, {}, {},
                                   std::nullopt, std::nullopt, std::nullopt, makeBusesProperties())
    {
    }

    std::function<void (TestProduct&)> onUpdateParameters;
    int delaySamples = 0;
    int processCalls = 0;
    int bypassedCalls = 0;
    int sideChainAChannelsSeen = -1;
    float sideChainAFirstSample = 0.0f;

    void setMix (float newMix) { mix = newMix; }
    void setSoftClip (bool soft) { softClip = soft; }

    void prepareResources (bool, bool, bool, bool) override
    {
        delayLine.setSize (2, std::max (delaySamples, 1));
        delayLine.clear();
        delayPosition = 0;
    }

    bool hasReleasableMemory() override { return false; }
    bool releaseMemory() override { return false; }

    void updateParameters() override
    {
        if (onUpdateParameters)
            onUpdateParameters (*this);
    }

    void processAudio (juce::AudioBuffer<float>& block, juce::MidiBuffer&) override
    {
        ++processCalls;
        sideChainAChannelsSeen = getSideChainA().getNumChannels();
        sideChainAFirstSample = sideChainAChannelsSeen > 0 ? getSideChainA().getSample (0, 0) : 0.0f;

        if (delaySamples == 0)
            return;

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            for (int channel = 0; channel < std::min (2, block.getNumChannels()); ++channel)
            {
                const auto in = block.getSample (channel, i);
                block.setSample (channel, i, delayLine.getSample (channel, delayPosition));
                delayLine.setSample (channel, delayPosition, in);
            }
            delayPosition = (delayPosition + 1) % delaySamples;
        }
    }

    void processAudioBypassed() override { ++bypassedCalls; }
    int getWetLatencySamples() override { return delaySamples; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

private:
    juce::AudioBuffer<float> delayLine;
    int delayPosition = 0;
};
} // namespace velqo::test
