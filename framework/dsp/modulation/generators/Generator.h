#pragma once

#include "core/parameters/BoolAttachment.h"
#include "core/parameters/InternalAudioParameter.h"
#include "core/transport/TempoSync.h"
#include "dsp/modulation/EnumClassAttachment.h"
#include "dsp/modulation/IModulate.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/generators/PhaseGeneratorLFO.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velqo::dsp::modulation
{
/** The base of the clocked modulators (LFO, custom LFO, random source): the
    modulator interface joined with a phase generator whose rate, tempo sync
    and host locking follow five keys of the modulator's tree:
    `genUseBPM`, `genFrequency` (through the rate curve), `genBPMType`,
    `genBPMDivision` and `sync`.

    A derived kind calls advance first thing in its process, then reads the
    phase. A setting that is missing from the tree keeps its default. */
class Generator : public IModulate, public velqo::dsp::utilities::PhaseGeneratorLFO
{
public:
    /** Reads the five keys and follows their later changes.
        @throws std::runtime_error "Bad enum index" when the stored tempo type
                or division selects no member. [message thread] */
    explicit Generator (juce::ValueTree& modulatorTree);

    ~Generator() override;

    /** Asks for a restart of the phase at the next block with a host
        position; safe while the audio thread processes. [any thread] */
    void reset() override;

    //==============================================================================
    /** The rate curve of `genFrequency`: 0.001 + 3.999 (40^v - 1) / 39 Hz,
        0.001 Hz at 0 and 4 Hz at 1; v is clamped to 0..1. [any thread] */
    static float rateFromNormalised (float normalisedValue) noexcept;

    /** The inverse of rateFromNormalised, clamped to 0..1. [any thread] */
    static float normalisedFromRate (float rateHz) noexcept;

    /** The slowest and fastest free rates, in Hz. */
    static constexpr float minimumRate = 0.001f;
    static constexpr float maximumRate = 4.0f;

protected:
    /** The modulator's child of that type, or, when the tree has none, a
        detached default element (which follows nothing). [message thread] */
    static juce::ValueTree getSettingElement (const juce::ValueTree& modulatorTree, const juce::Identifier& type);

private:
    velqo::utilities::BoolAttachment useBPMAttachment;
    velqo::utilities::InternalAudioParameter frequencyParameter;
    velqo::utilities::EnumClassAttachment<velqo::utilities::BPMType> bpmTypeAttachment;
    velqo::utilities::EnumClassAttachment<velqo::utilities::BPMDivision> bpmDivisionAttachment;
    velqo::utilities::BoolAttachment syncAttachment;

    JUCE_LEAK_DETECTOR (Generator)
};
} // namespace velqo::dsp::modulation
