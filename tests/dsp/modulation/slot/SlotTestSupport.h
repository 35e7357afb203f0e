#pragma once

#include "core/parameters/MessageLoop.h"
#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "core/transport/TransportState.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/ModulationState.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <vector>

namespace velqo::test
{
/** A host that is stopped at the start of the song: a valid position, so
    that the generators carry out their reset requests. */
class StoppedPlayHead final : public juce::AudioPlayHead
{
public:
    StoppedPlayHead()
    {
        info.setBpm (120.0);
        info.setPpqPosition (0.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (0);
        info.setIsPlaying (false);
    }

    juce::Optional<PositionInfo> getPosition() const override { return info; }

private:
    PositionInfo info;
};

/** A board of slots over a handful of free-standing host parameters, each
    bound to the `value` of its own PARAM element as the parameter manager
    binds them. Blocks run as the parameter manager runs them. */
class SlotFixture : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    /** The target ids, in index order. */
    inline static const juce::StringArray targetIds { "Gain", "Cutoff", "Mix", "Modulator_Amount_1", "Modulator_Amount_2", "Macro_1" };

    explicit SlotFixture (int numSlots = 8) : board (dsp::modulation::createModulationBoardState (numSlots))
    {
        transport.prepare (48000.0, false);

        for (const auto& parameterId : targetIds)
        {
            juce::ValueTree element ("PARAM", { { velqo::id, parameterId }, { velqo::value, 1.0 } });
            hostParameters.appendChild (element, nullptr);
            parameters.push_back (std::make_unique<utilities::NormalisedAudioParameter> (
                parameterId, parameterId, utilities::ValueRange (1.0f, parameterId, {}, { 0.0f, 1.0f }),
                utilities::getPropertyAsValue (element, velqo::value, &undoManager)));
            targets.add (parameterId, parameters.back().get());
        }

        // A frame as the analysers give it: a loud 440 Hz tone and its spectrum.
        frameBuffer.clear();
        for (int i = 0; i < frameBuffer.getNumSamples(); ++i)
            frameBuffer.setSample (0, i, 0.8f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * static_cast<float> (i) / 48000.0f));
        frameBuffer.setSample (1, 9, 0.8f);
    }

    juce::ValueTree modulatorTree (int slot) { return board.getChildWithProperty (velqo::id, slot); }

    juce::ValueTree hostElement (const juce::String& parameterId) { return hostParameters.getChildWithProperty (velqo::id, parameterId); }

    std::unique_ptr<dsp::modulation::ModulatorDSP> makeSlot (int slot = 0)
    {
        auto tree = modulatorTree (slot);
        return std::make_unique<dsp::modulation::ModulatorDSP> (tree, globalSettings, "Modulator_Amount_" + juce::String (slot + 1), targets, undoManager);
    }

    /** Writes one setting's stored value (no undo) and lets the listeners follow. */
    void setSetting (int slot, const juce::Identifier& key, const juce::var& stored, bool deliver = true)
    {
        modulatorTree (slot).getChildWithName (key).setProperty (velqo::value, stored, nullptr);
        if (deliver)
            deliverPendingMessages();
    }

    void setKind (int slot, dsp::modulation::ModulatorKind newKind)
    {
        setSetting (slot, velqo::kind, dsp::modulation::normalisedFromEnum (newKind));
    }

    void setText (int slot, const juce::Identifier& key, const juce::String& text)
    {
        modulatorTree (slot).setProperty (key, text, nullptr);
        deliverPendingMessages();
    }

    dsp::modulation::AnalysisFrame activeFrame() const
    {
        return { juce::dsp::AudioBlock<const float> (frameBuffer), true };
    }

    /** One block for one slot, as the parameter manager runs it. [audio thread] */
    void runSlot (dsp::modulation::ModulatorDSP& slot)
    {
        if (! slot.isOn())
            return;

        if (dsp::modulation::ModulatorDSP::runsWithoutAnalysis (slot.getKind()))
        {
            if (auto* modulator = slot.getSelectedModulator())
                modulator->process (transport, {});
        }
        else
        {
            slot.process (transport, activeFrame());
        }
    }

    /** Blocks for a set of slots under the allocation guard. */
    void runBlocks (std::initializer_list<dsp::modulation::ModulatorDSP*> slots, int numBlocks)
    {
        withoutAllocations ([&] {
            for (int block = 0; block < numBlocks; ++block)
            {
                transport.update (&playHead, blockSize);
                for (auto* slot : slots)
                    runSlot (*slot);
            }
        });
    }

    juce::UndoManager undoManager;
    juce::ValueTree board;
    juce::ValueTree globalSettings { velqo::globalSettings };
    juce::ValueTree hostParameters { "parameters" };
    std::vector<std::unique_ptr<utilities::NormalisedAudioParameter>> parameters;
    dsp::modulation::ModulationTargets targets;
    utilities::TransportState transport;
    StoppedPlayHead playHead;
    juce::AudioBuffer<float> frameBuffer { 2, 1024 };
};
} // namespace velqo::test
