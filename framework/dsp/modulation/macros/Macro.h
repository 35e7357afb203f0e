#pragma once

#include "core/parameters/InternalAudioParameter.h"
#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "dsp/modulation/IModulate.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <optional>

namespace velqo::dsp::modulation
{
/** A knob as a modulator: the `macroValue` of its `modulator` element
    (-1..1), moved towards at a limited rate when `smoothMacro` is above 0,
    then bent by the skew curve of `skewMacro` (0.5 = straight).

    Each slot's macro can also be bound to a host parameter (attachToNAP), so
    that automation and external controllers drive it; the state key then
    follows the host.

    Settings arrive on the message thread and are published as atomics; the
    smoothing state belongs to the audio thread. A stored value that is not a
    number is not taken: the setting keeps what it had. */
class Macro : public IModulate
{
public:
    /** Reads `macroValue`, `skewMacro` and `smoothMacro` now and follows
        their changes. A missing `macroValue` element gets a free-standing
        default (0); a missing skew or smoothing element reads its default
        (0.5, 0) and never changes. [message thread] */
    explicit Macro (juce::ValueTree& modulatorTree);

    ~Macro() override;

    //==============================================================================
    /** Follows a host parameter: every later change of its normalised value v
        sets the macro value to the plain value of v (-1 + 2 v) and writes v
        into the `macroValue` key, so the state and the editor follow the host.
        Binding sets no value by itself; binding again replaces the previous
        binding. Changes arrive on the message thread, whatever thread the
        host used; a value that is not a number is ignored. [message thread] */
    void attachToNAP (velqo::utilities::NormalisedAudioParameter& parameter);

    /** Whether a host parameter is bound. [message thread] */
    bool isAttachedToNAP() const noexcept { return hostAttachment.has_value(); }

    //==============================================================================
    /** Moves the smoothed value by at most the rate of the smoothing setting
        over the previous block's length, and publishes it through the skew
        curve on the first output. A previous block of 0 samples (or no sample
        rate yet) moves nothing; without smoothing the value jumps to the
        knob. Allocation- and lock-free. [audio thread] */
    void process (const velqo::utilities::TransportState& transport, const AnalysisFrame& frame) override;

    //==============================================================================
    /** The knob value, the target of the smoothing, -1..1. [any thread] */
    float getMacroValue() const noexcept { return macroValue.load(); }

    /** The skew of the value curve, 0..1, 0.5 = straight. [any thread] */
    float getSkewMacro() const noexcept { return skewMacro.load(); }

    /** The smoothing after its knob curve, 0..1; 0 = no smoothing. [any thread] */
    float getSmoothAmount() const noexcept { return smoothAmount.load(); }

    /** The largest change per second at a smoothing amount above 0: from 4
        (amount near 0) down to 0.01 (amount 1). */
    static double getMaximumRatePerSecond (float smoothingAmount) noexcept;

private:
    void setMacroValueFromStored (const juce::var& storedValue);
    void setSkewFromStored (const juce::var& storedValue);
    void setSmoothingFromStored (const juce::var& storedValue);
    void hostValueChanged (const juce::var& newValue);

    velqo::utilities::InternalAudioParameter macroHolder;
    velqo::utilities::ValueAttachment macroValueAttachment;
    std::atomic<float> macroValue { 0.0f };
    velqo::utilities::ValueAttachment skewAttachment;
    std::atomic<float> skewMacro { 0.5f };
    velqo::utilities::ValueAttachment smoothAttachment;
    std::atomic<float> smoothAmount { 0.0f };

    // Audio thread only.
    float currentValue = 0.0f;
    float lastTarget = 0.0f;
    float stepPerSample = 0.0f;

    // Last, so that it goes first: its callback writes into the holder.
    std::optional<velqo::utilities::ValueAttachment> hostAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Macro)
};
} // namespace velqo::dsp::modulation
