/*
 * Times the parameter manager's modulation update under a full load of routes, without any audio
 * processing. A minimal processor supplies the parameters; the benchmark then sets up every slot
 * through the state tree and the modulators, lets the message loop run and processes one block of
 * noise. Only after that does the timed loop start, which advances the transport and calls
 * updateModulation directly. The setup has to stay in this order, ahead of the loop, so that its
 * cost is not measured.
 */
#include "core/parameters/AudioParameterLayout.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/slot/ModulatorDSP.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr int numSlots = 8;
constexpr int numTargets = 40;

// Numbering starts at 1: "Macro_" with a count of 8 gives Macro_1 to Macro_8.
juce::StringArray numberedIds (const juce::String& stem, int count)
{
    juce::StringArray ids;
    for (int i = 1; i <= count; ++i)
        ids.add (stem + juce::String (i));
    return ids;
}

// The ids added here have to agree with those from makeParameterIds and those passed to the base
// class in ModulatedProduct, as they are matched by text alone.
velqo::utilities::AudioParameterLayout makeLayout()
{
    velqo::utilities::AudioParameterLayout layout;

    for (const auto& parameterId : numberedIds ("Target_", numTargets))
        velqo::utilities::addFloatParameter (layout, parameterId, parameterId, { 0.0f, 100.0f, 0.5f }, 50.0f);

    velqo::utilities::addBoolParameter (layout, "BypassModulation", "Bypass Modulation", false);
    velqo::utilities::addFloatParameter (layout, "GlobalModulationAmount", "Global Modulation Amount", { 0.0f, 1.0f }, 1.0f);

    for (int i = 1; i <= numSlots; ++i)
    {
        velqo::utilities::addFloatParameter (layout, "Macro_" + juce::String (i), "Macro " + juce::String (i), { 0.0f, 1.0f }, 0.5f);
        velqo::utilities::addFloatParameter (layout, "Modulator_Amount_" + juce::String (i), "Modulator Amount " + juce::String (i), { 0.0f, 1.0f }, 1.0f);
    }

    return layout;
}

// Lists 40 + 2 + 8 + 8 = 58 ids, the same set makeLayout declares, though grouped by stem where
// the layout alternates macros and amounts.
juce::StringArray makeParameterIds()
{
    auto ids = numberedIds ("Target_", numTargets);
    ids.addArray (juce::StringArray { "BypassModulation", "GlobalModulationAmount" });
    ids.addArray (numberedIds ("Macro_", numSlots));
    ids.addArray (numberedIds ("Modulator_Amount_", numSlots));
    return ids;
}

/** A product with 40 modulation targets and 8 slots, and nothing else. */
class ModulatedProduct final : public velqo::VELQOAudioProcessorBase
{
public:
    ModulatedProduct()
        : VELQOAudioProcessorBase ({ "ModulationBenchmark", "2023.4", false, false },
                                   makeLayout(), makeParameterIds(), {}, {}, {},
                                   numberedIds ("Macro_", numSlots), numberedIds ("Modulator_Amount_", numSlots),
                                   juce::String ("BypassModulation"), juce::String ("GlobalModulationAmount"),
                                   velqo::holdModulation, makeBusesProperties())
    {
    }

    void prepareResources (bool, bool, bool, bool) override {}
    bool hasReleasableMemory() override { return false; }
    bool releaseMemory() override { return false; }
    // The same call the timed loop makes directly.
    void updateParameters() override { getParameterManager().updateModulation(); }
    // Leaves the buffer as it is, so the product adds no signal processing of its own.
    void processAudio (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};

// Argument: the kind every slot runs (0 LFO, 3 Macro, 5 Amp Follower, 12 Macro 2D).
// Each of the 8 slots is on and routed to all 40 targets from every output it has.
void updateModulation (benchmark::State& state)
{
    using velqo::dsp::modulation::ModulatorDSP;

    // Declared before the product so that it is destroyed after it; the dispatch loop below needs
    // its message manager too.
    const juce::ScopedJuceInitialiser_GUI juce;
    ModulatedProduct product;
    product.prepareToPlay (48000.0, 512);

    // The argument is the enumerator's numeric value, so renumbering Kind changes what the
    // registered arguments select.
    const auto kind = static_cast<ModulatorDSP::Kind> (state.range (0));
    auto& manager = product.getParameterManager();
    auto board = product.getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        // Slots are found by an id counted from 0, unlike the parameter names, which count from 1.
        auto element = board.getChildWithProperty (velqo::id, slot);
        // The tree holds the kind as a normalised value, so the enumerator is converted first
        // rather than stored as its number.
        element.getChildWithName (velqo::kind).setProperty (velqo::value, velqo::dsp::modulation::normalisedFromEnum (kind), nullptr);
        element.getChildWithName (velqo::on).setProperty (velqo::value, 1.0, nullptr);

        // 40 targets times 2 outputs make 80 setRoute calls per slot, 640 over the 8 slots.
        for (int target = 1; target <= numTargets; ++target)
            for (int output = 0; output < 2; ++output)
                manager.getModulator (slot)->setRoute ("Target_" + juce::String (target), true, 0.01f, output);
    }

    // Gives messages queued by the changes above 100 ms to be delivered before anything is timed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // The analysers hold a frame of noise, as after a block of input.
    juce::AudioBuffer<float> buffer (2, 512);
    // A fixed seed keeps the noise equal between runs; the samples lie between -0.25 and 0.25.
    juce::Random random (1);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
    juce::MidiBuffer midi;
    product.processBlock (buffer, midi);

    auto& transport = product.getTransportState();

    for (auto _ : state)
    {
        // Moves on by one block of 512 samples per iteration, matching prepareToPlay, so
        // successive updates do not all see the same transport position.
        transport.update (nullptr, 512);
        manager.updateModulation();
        // Reading a value back keeps the compiler from discarding the update's result.
        benchmark::DoNotOptimize (manager.getFloat (0));
    }

    // An item is one target, not one route: 1000 iterations count as 40,000 items.
    state.SetItemsProcessed (state.iterations() * numTargets);
}
} // namespace

BENCHMARK (updateModulation)->Arg (0)->Arg (3)->Arg (5)->Arg (12)->Unit (benchmark::kMicrosecond);
