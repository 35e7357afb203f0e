#pragma once

#include "core/processor/VELQOAudioProcessorBase.h"

namespace velqo::products
{
/** A product that leaves its audio as it is: the base's audio road around
    empty hooks, with the framework editor. */
class PassThroughProduct : public VELQOAudioProcessorBase
{
public:
    explicit PassThroughProduct (ProductIdentity productIdentity);

    void prepareResources (bool, bool, bool, bool) override {}
    bool hasReleasableMemory() override { return false; }
    bool releaseMemory() override { return false; }
    void updateParameters() override {}
    void processAudio (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    juce::AudioProcessorEditor* createEditor() override;
};
} // namespace velqo::products
