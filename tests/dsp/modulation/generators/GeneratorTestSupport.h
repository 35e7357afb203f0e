#pragma once

#include "core/parameters/MessageLoop.h"
#include "core/state/Identifiers.h"
#include "core/transport/TransportState.h"
#include "dsp/modulation/IModulate.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/ModulationState.h"
#include "support/AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace velqo::test
{
/** A play head that answers whatever the test scripted, or nothing. */
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    juce::Optional<PositionInfo> info;
};

/** A host that runs blocks through a TransportState, as the processor does.
    While it plays, its position moves on by each block's length (no jumps
    unless the test moves it). */
class ScriptedHost
{
public:
    explicit ScriptedHost (double sampleRate = 48000.0) : rate (sampleRate) { transport.prepare (sampleRate, false); }

    /** No position at all from now on. */
    void removePosition() { playHead.info = juce::nullopt; }

    /** The position of the next block. */
    void setPosition (double bpm, double ppq, juce::int64 timeInSamples, bool playing, int numerator = 4, int denominator = 4)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (playing);
        playHead.info = info;
    }

    void play (bool playing)
    {
        if (playHead.info.hasValue())
            playHead.info->setIsPlaying (playing);
    }

    /** Moves the position of the next block to that quarter note, keeping the
        time in samples in step with it. */
    void moveTo (double ppq)
    {
        if (! playHead.info.hasValue())
            return;

        const auto bpm = *playHead.info->getBpm();
        playHead.info->setPpqPosition (ppq);
        playHead.info->setTimeInSamples (static_cast<juce::int64> (std::llround (ppq * 60.0 / bpm * rate)));
    }

    /** One block of numSamples: the transport update and `process (transport)`,
        both under the allocation guard; then, while playing, the scripted
        position moves on by the block's length. */
    template <typename Process>
    void runBlock (juce::int64 numSamples, Process&& process)
    {
        withoutAllocations ([&] {
            transport.update (&playHead, numSamples);
            process (static_cast<const utilities::TransportState&> (transport));
        });

        if (playHead.info.hasValue() && playHead.info->getIsPlaying())
        {
            const auto bpm = *playHead.info->getBpm();
            playHead.info->setPpqPosition (*playHead.info->getPpqPosition() + static_cast<double> (numSamples) * bpm / (60.0 * rate));
            playHead.info->setTimeInSamples (*playHead.info->getTimeInSamples() + numSamples);
        }
    }

    /** One block of a modulator, as runBlock. */
    void runBlock (dsp::modulation::IModulate& modulator, juce::int64 numSamples)
    {
        runBlock (numSamples, [&] (const utilities::TransportState& t) { modulator.process (t, {}); });
    }

    double rate;
    ScriptedPlayHead playHead;
    utilities::TransportState transport;
};

/** A modulator element with every default. */
inline juce::ValueTree makeDefaultModulatorTree()
{
    juce::ValueTree modulatorTree (velqo::modulator);
    dsp::modulation::createModulatorState (0, modulatorTree);
    return modulatorTree;
}

/** Writes the stored (normalised) value of one key of a modulator element. */
inline void setStoredValue (juce::ValueTree& modulatorTree, const juce::Identifier& key, const juce::var& storedValue)
{
    modulatorTree.getChildWithName (key).setProperty (velqo::value, storedValue, nullptr);
}

/** A default modulator element whose tempo rate is one cycle per four bars
    (16 quarter notes), so that a restart at quarter note 16 p puts the
    phase at exactly p. */
inline juce::ValueTree makeFourBarModulatorTree()
{
    auto modulatorTree = makeDefaultModulatorTree();
    setStoredValue (modulatorTree, velqo::genBPMDivision, 0.0);
    return modulatorTree;
}

/** Puts a generator built on makeFourBarModulatorTree at phase p (a multiple
    of 1/1024 keeps it exact): the host stops at quarter note 16 p, the
    generator is reset and runs one block. */
inline void runBlockAtPhase (ScriptedHost& host, dsp::modulation::IModulate& generator, double p)
{
    host.setPosition (120.0, 16.0 * p, static_cast<juce::int64> (std::llround (16.0 * p * 0.5 * host.rate)), false);
    generator.reset();
    host.runBlock (generator, 256);
}

/** The stored value of member `index` of an enumeration of numMembers. */
inline double storedEnum (int index, int numMembers)
{
    return static_cast<double> (dsp::modulation::normalisedFromEnumIndex (index, numMembers));
}

/** The stored value of a plain value of a -1..1 key. */
inline double storedSigned (float plainValue)
{
    return static_cast<double> ((plainValue + 1.0f) / 2.0f);
}
} // namespace velqo::test
