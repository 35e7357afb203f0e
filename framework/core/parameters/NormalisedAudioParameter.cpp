/*
 * Holds a normalised value in an atomic and translates between it and range units through a
 * ValueRange. Text goes through two replaceable functions that work in range units, so the callers
 * here convert before formatting and after parsing. Storing a value and telling listeners about it
 * are separate steps, which randomise performs in that order inside a gesture.
 */
#include "core/parameters/NormalisedAudioParameter.h"

namespace velqo::utilities
{
// The base class reads the label while range is still intact; only then is range moved into
// valueRange. That member is declared before value, which starts from its default.
NormalisedAudioParameter::NormalisedAudioParameter (const juce::String& parameterId,
                                                    const juce::String& parameterName,
                                                    ValueRange range,
                                                    juce::Value valueHandle)
    : juce::RangedAudioParameter (juce::ParameterID { parameterId, 1 },
                                  parameterName,
                                  juce::AudioProcessorParameterWithIDAttributes()
                                      .withLabel (range.getLabel())
                                      .withCategory (juce::AudioProcessorParameter::genericParameter)
                                      .withMeta (false)
                                      .withAutomatable (true)
                                      .withInverted (false)),
      valueRange (std::move (range)),
      valueObject (std::move (valueHandle)),
      value (valueRange.getDefaultValue())
{
    initDefaultStringFromValueFunction();
    initDefaultValueFromStringFunction();
}

NormalisedAudioParameter::~NormalisedAudioParameter() = default;

//==============================================================================
float NormalisedAudioParameter::getValue() const
{
    return value.load (std::memory_order_relaxed);
}

void NormalisedAudioParameter::setValue (float newValue)
{
    // Neither clamped nor snapped, so callers must pass a value already in 0..1. Relaxed order is
    // enough for a lone float, but seeing the new value does not promise a reader that other
    // writes are visible.
    value.store (newValue, std::memory_order_relaxed);
}

float NormalisedAudioParameter::getDefaultValue() const
{
    return valueRange.getDefaultValue();
}

int NormalisedAudioParameter::getNumSteps() const
{
    return valueRange.getNumSteps();
}

bool NormalisedAudioParameter::isDiscrete() const
{
    return valueRange.isDiscrete();
}

bool NormalisedAudioParameter::isBoolean() const
{
    return valueRange.isBoolean();
}

juce::String NormalisedAudioParameter::getText (float normalisedValue, int maximumLength) const
{
    // The function expects range units, unlike the text function ValueRange builds for itself,
    // which takes a normalised value.
    return stringFromValueFunction (valueRange.convertFrom0To1 (normalisedValue), maximumLength);
}

float NormalisedAudioParameter::getValueForText (const juce::String& text) const
{
    return valueRange.convertTo0To1 (valueFromStringFunction (text));
}

bool NormalisedAudioParameter::isAutomatable() const
{
    return automatable;
}

juce::StringArray NormalisedAudioParameter::getAllValueStrings() const
{
    return valueRange.getChoices();
}

const juce::NormalisableRange<float>& NormalisedAudioParameter::getNormalisableRange() const
{
    return hostRange;
}

//==============================================================================
float NormalisedAudioParameter::convertFrom0To1Snapped (float normalisedValue) const noexcept
{
    return valueRange.snapToLegalValue (valueRange.convertFrom0To1 (normalisedValue));
}

void NormalisedAudioParameter::randomise (float amount)
{
    const auto r = juce::Random().nextFloat();
    // 2r - 1 spreads the draw over -1..1. With amount 0.2, a current value of 0.5 and r = 0.75 the
    // target is 0.5 * 0.2 + 0.5 = 0.6; near the ends the clamp cuts the spread short.
    const auto target = amount < 1.0f ? juce::jlimit (0.0f, 1.0f, (2.0f * r - 1.0f) * amount + getCurrentValue())
                                      : r;
    // Snapping happens in range units, then the result is normalised again: on a linear 1..15
    // range with step 1, 0.6 becomes 9.4, then 9, then 8/14.
    const auto snapped = valueRange.convertTo0To1 (convertFrom0To1Snapped (target));

    beginChangeGesture();
    // setValue notifies nobody, so the listeners are told separately, after the store, and can
    // already read the new value.
    setValue (snapped);
    sendValueChangedMessageToListeners (snapped);
    endChangeGesture();
}

//==============================================================================
void NormalisedAudioParameter::initDefaultStringFromValueFunction()
{
    if (stringFromValueFunction != nullptr)
        return;

    // Capturing this is possible because the class cannot be copied; the function must not be used
    // after the parameter is gone.
    stringFromValueFunction = [this] (float x, int maximumLength)
    {
        const juce::String text (valueRange.snapToLegalValue (x), valueRange.getDecimalPlaces());
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    };
}

void NormalisedAudioParameter::initDefaultValueFromStringFunction()
{
    if (valueFromStringFunction != nullptr)
        return;

    valueFromStringFunction = [this] (const juce::String& text)
    {
        // Returns range units; getValueForText does the normalising.
        return valueRange.snapToLegalValue (static_cast<float> (text.getDoubleValue()));
    };
}
} // namespace velqo::utilities
