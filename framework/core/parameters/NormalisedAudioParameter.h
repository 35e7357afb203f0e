#pragma once

#include "core/parameters/ValueRange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace velqo::utilities
{
/** A host parameter whose value is always normalised 0..1 towards the host,
    presets and state; its ValueRange holds the real domain for display,
    parsing and snapping. Also the base of the internal parameters.

    The value and the two modulation fields are atomics; everything else is
    set up on the message thread before the parameter is shared. */
class NormalisedAudioParameter : public juce::RangedAudioParameter
{
public:
    /** Takes a value in range units and a maximum length (<= 0: no limit). */
    using StringFromValueFunction = std::function<juce::String (float, int)>;
    /** Returns a value in range units. */
    using ValueFromStringFunction = std::function<float (const juce::String&)>;

    /** The value starts at the range's default. `value` is the handle on the
        state property that mirrors the parameter; it may be empty until bound. */
    NormalisedAudioParameter (const juce::String& parameterId,
                              const juce::String& parameterName,
                              ValueRange range,
                              juce::Value value = {});

    ~NormalisedAudioParameter() override;

    //==============================================================================
    /** [any thread] */
    float getValue() const override;
    /** Stores the value and nothing else. [any thread] */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    /** Numeric text of the snapped value, also for choice parameters. */
    juce::String getText (float normalisedValue, int maximumLength) const override;
    /** Parsed, snapped and normalised. */
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;
    juce::StringArray getAllValueStrings() const override;
    /** Always 0..1: the host never sees the real range. */
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    //==============================================================================
    /** The current normalised value, without a virtual call. [any thread] */
    float getCurrentValue() const noexcept { return value.load (std::memory_order_relaxed); }

    /** A normalised value as the legal value in range units. [any thread] */
    float convertFrom0To1Snapped (float normalisedValue) const noexcept;

    ValueRange getValueRange() const { return valueRange; }
    /** Read-only access to the range, for readers that must not copy. */
    const ValueRange& getValueRangeRef() const noexcept { return valueRange; }

    /** A juce::Value referring to the same source as the parameter's handle. [message thread] */
    juce::Value getValueObject() const { return juce::Value (valueObject); }
    /** Points the handle at another source (the parameter's state property). [message thread] */
    void bindValueObject (const juce::Value& source) { valueObject.referTo (source); }

    /** Cleared by the owner before handing the parameter to a processor. */
    void setAutomatable (bool shouldBeAutomatable) noexcept { automatable = shouldBeAutomatable; }

    /** The modulation sum last applied, in normalised units. [any thread] */
    float getModulationOffset() const noexcept { return modulationOffset.load (std::memory_order_relaxed); }
    void setModulationOffset (float offset) noexcept { modulationOffset.store (offset, std::memory_order_relaxed); }
    /** True while at least one active route reaches this parameter. [any thread] */
    bool isModulated() const noexcept { return modulated.load (std::memory_order_relaxed); }
    void setModulated (bool isNowModulated) noexcept { modulated.store (isNowModulated, std::memory_order_relaxed); }

    /** Draws a value within +-amount of the current one (anywhere when amount
        >= 1), snaps it to a legal step and sets it as one host gesture.
        The parameter must belong to a processor. [message thread] */
    void randomise (float amount);

protected:
    /** Installs the numeric value-to-text function, if none is set. */
    void initDefaultStringFromValueFunction();
    /** Installs the parse-and-snap text-to-value function, if none is set. */
    void initDefaultValueFromStringFunction();

private:
    juce::NormalisableRange<float> hostRange { 0.0f, 1.0f };
    ValueRange valueRange;
    juce::Value valueObject;
    std::atomic<float> value;
    std::atomic<float> modulationOffset { 0.0f };
    std::atomic<bool> modulated { false };

protected:
    StringFromValueFunction stringFromValueFunction;
    ValueFromStringFunction valueFromStringFunction;

private:
    bool automatable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NormalisedAudioParameter)
};
} // namespace velqo::utilities
