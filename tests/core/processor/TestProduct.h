/*
 * Stands in for a real product, so that tests can drive the shared processor base and see which
 * hooks it calls. A TestProductSetup is turned into a parameter layout and matching id lists while
 * the base is being constructed. After that, the test steers the overrides through public fields
 * and reads back the counters and side-chain values they leave there. The delay path shares one
 * ring buffer: prepareResources sizes and clears it, processAudio runs through it, and
 * getWetLatencySamples reports the same length. Set delaySamples before the resources are
 * prepared.
 */
#pragma once

#include "core/processor/LiveInstances.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"

#include <functional>
#include <optional>

namespace velqo::test
{
/** How a TestProduct is built. */
struct TestProductSetup
{
    juce::String name = "TestProduct";
    juce::String version = "2023.4";
    /** Adds the host parameters "Gain" (0..10), "Mode" (three choices) and
        "Switch", and the internal parameter "Depth". */
    bool withParameters = false;
    /** Adds "BypassModulation", "GlobalModulationAmount" and, for i = 1..n,
        "Macro_i" and "Modulator_Amount_i", and passes them as the product's
        modulation ids (with the board's hold switch): n slots. */
    int numModulationSlots = 0;
    // Moved into the base by the constructor; empty unless the test sets it.
    VELQOAudioProcessorBase::AddProductState addProductState;
};

/** A product whose hooks are set by the test. By default it passes audio
    through; `delaySamples` turns its wet path into a pure delay. */
class TestProduct : public VELQOAudioProcessorBase
{
public:
    TestProduct() : TestProduct (TestProductSetup {}) {}

    // The layout and the id lists come from the same two settings and so stay in step; with no
    // slots the id lists are empty and the optional ids are nullopt. The upgrade callback uses
    // members that are initialised only after the base, so it may run only once construction has
    // finished.
    explicit TestProduct (TestProductSetup setup)
        : VELQOAudioProcessorBase ({ setup.name, setup.version, false, false },
                                   makeLayout (setup.withParameters, setup.numModulationSlots),
                                   makeParameterIds (setup.withParameters, setup.numModulationSlots),
                                   std::move (setup.addProductState),
                                   [this] (juce::ValueTree& patch, const juce::String& fromVersion) {
                                       // Counted before the hook is consulted, so an upgrade that
                                       // the hook refuses still counts.
                                       ++upgradeCalls;
                                       return upgradePatch ? upgradePatch (patch, fromVersion) : true;
                                   },
                                   {},
                                   makeNumberedIds ("Macro_", setup.numModulationSlots),
                                   makeNumberedIds ("Modulator_Amount_", setup.numModulationSlots),
                                   setup.numModulationSlots > 0 ? std::optional<juce::String> ("BypassModulation") : std::nullopt,
                                   setup.numModulationSlots > 0 ? std::optional<juce::String> ("GlobalModulationAmount") : std::nullopt,
                                   setup.numModulationSlots > 0 ? std::optional<juce::Identifier> (velqo::holdModulation) : std::nullopt,
                                   makeBusesProperties())
    {
    }

    /** The product's patch upgrade; answers true while empty. */
    std::function<bool (juce::ValueTree&, const juce::String&)> upgradePatch;
    int upgradeCalls = 0;

    // The answer hasReleasableMemory gives; releaseMemory does not reset it.
    bool releasableMemory = false;
    int hasReleasableMemoryCalls = 0;
    int releaseMemoryCalls = 0;

    std::function<void (TestProduct&)> onUpdateParameters;
    int delaySamples = 0;
    int processCalls = 0;
    int bypassedCalls = 0;
    // Stays -1 until processAudio has run, which tells "not processed yet" from 0, a side chain
    // without channels.
    int sideChainAChannelsSeen = -1;
    float sideChainAFirstSample = 0.0f;

    void setMix (float newMix) { mix = newMix; }
    void setSoftClip (bool soft) { softClip = soft; }

    void prepareResources (bool, bool, bool, bool) override
    {
        // At least one sample is allocated, so the buffer is never empty even without a delay.
        delayLine.setSize (2, std::max (delaySamples, 1));
        // setSize alone does not promise silence, and audio from an earlier run would otherwise
        // come out first.
        delayLine.clear();
        delayPosition = 0;
    }

    bool hasReleasableMemory() override
    {
        ++hasReleasableMemoryCalls;
        return releasableMemory;
    }

    bool releaseMemory() override
    {
        ++releaseMemoryCalls;
        return true;
    }

    void updateParameters() override
    {
        // Runs ahead of the test's hook, so the hook acts after the modulation update.
        getParameterManager().updateModulation();

        if (onUpdateParameters)
            onUpdateParameters (*this);
    }

    void processAudio (juce::AudioBuffer<float>& block, juce::MidiBuffer&) override
    {
        ++processCalls;
        sideChainAChannelsSeen = getSideChainA().getNumChannels();
        // Sample 0 of channel 0 may be read only if the side chain has a channel; otherwise 0 is
        // recorded.
        sideChainAFirstSample = sideChainAChannelsSeen > 0 ? getSideChainA().getSample (0, 0) : 0.0f;

        // Leaves the block as it came in, and keeps the modulo below from dividing by zero.
        if (delaySamples == 0)
            return;

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // The ring has two channels, so further channels of the block pass undelayed.
            for (int channel = 0; channel < std::min (2, block.getNumChannels()); ++channel)
            {
                const auto in = block.getSample (channel, i);
                // The old sample is read before the new one overwrites it, which makes the delay
                // exactly delaySamples. With 3, inputs 0 to 2 fill slots 0 to 2 while silence
                // comes out, and input 3 then reads input 0 from slot 0.
                block.setSample (channel, i, delayLine.getSample (channel, delayPosition));
                delayLine.setSample (channel, delayPosition, in);
            }
            // Moves once per sample frame, after both channels have used the slot, and carries
            // over to the next block.
            delayPosition = (delayPosition + 1) % delaySamples;
        }
    }

    void processAudioBypassed() override { ++bypassedCalls; }
    int getWetLatencySamples() override { return delaySamples; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

private:
    static juce::StringArray makeNumberedIds (const juce::String& stem, int count)
    {
        juce::StringArray ids;
        // Numbering starts at 1: "Macro_" with a count of 2 gives "Macro_1" and "Macro_2", the
        // names makeLayout builds.
        for (int i = 1; i <= count; ++i)
            ids.add (stem + juce::String (i));
        return ids;
    }

    static juce::StringArray makeParameterIds (bool withParameters, int numModulationSlots)
    {
        juce::StringArray ids;
        // "Depth" is internal and is not listed here, although makeLayout adds it.
        if (withParameters)
            ids.addArray (juce::StringArray { "Gain", "Mode", "Switch" });
        if (numModulationSlots > 0)
        {
            ids.addArray (juce::StringArray { "BypassModulation", "GlobalModulationAmount" });
            ids.addArray (makeNumberedIds ("Macro_", numModulationSlots));
            ids.addArray (makeNumberedIds ("Modulator_Amount_", numModulationSlots));
        }
        return ids;
    }

    static utilities::AudioParameterLayout makeLayout (bool withParameters, int numModulationSlots)
    {
        auto layout = withParameters ? makeLayout() : utilities::AudioParameterLayout {};

        if (numModulationSlots > 0)
        {
            utilities::addBoolParameter (layout, "BypassModulation", "Bypass Modulation", false);
            utilities::addFloatParameter (layout, "GlobalModulationAmount", "Global Modulation Amount", { 0.0f, 1.0f }, 1.0f);

            for (int i = 1; i <= numModulationSlots; ++i)
            {
                utilities::addFloatParameter (layout, "Macro_" + juce::String (i), "Macro " + juce::String (i), { 0.0f, 1.0f }, 0.5f);
                utilities::addFloatParameter (layout, "Modulator_Amount_" + juce::String (i), "Modulator Amount " + juce::String (i), { 0.0f, 1.0f }, 1.0f);
            }
        }

        return layout;
    }

    static utilities::AudioParameterLayout makeLayout()
    {
        utilities::AudioParameterLayout layout;
        utilities::addFloatParameter (layout, "Gain", "Gain", { 0.0f, 10.0f }, 5.0f);
        utilities::addChoiceParameter (layout, "Mode", "Mode", { "One", "Two", "Three" }, 0);
        utilities::addBoolParameter (layout, "Switch", "Switch", false);
        utilities::addInternalParameter (layout, std::make_unique<utilities::NormalisedAudioParameter> (
                                                     "Depth", "Depth", utilities::ValueRange (0.25f, {}, {}, { 0.0f, 1.0f }, {})));
        return layout;
    }

    juce::AudioBuffer<float> delayLine;
    int delayPosition = 0;
};
} // namespace velqo::test
