#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace velqo::utilities
{
/** The real domain of a parameter or internal setting: its range, default,
    texts and step count, and how a value turns into text and back.

    Immutable once built; copies may be read from any thread. */
class ValueRange
{
public:
    /** Takes a normalised value (0..1) and a maximum length (<= 0: no limit). */
    using StringFromValueFunction = std::function<juce::String (float, int)>;
    /** Returns a value in the range's own units. */
    using ValueFromStringFunction = std::function<float (const juce::String&)>;

    /** The default is given in range units and stored normalised. */
    ValueRange (float defaultValue,
                juce::String name,
                juce::String label,
                juce::NormalisableRange<float> range,
                juce::StringArray choices = {});

    /** Reads `start`, `end`, `interval`, `defaultValue` (already normalised),
        `name`, `label` and `endless` from a ranged state element. A missing
        `interval` means continuous. */
    explicit ValueRange (const juce::ValueTree& element);

    //==============================================================================
    const StringFromValueFunction& getStringFromValueFunction() const noexcept { return stringFromValueFunction; }
    const ValueFromStringFunction& getValueFromStringFunction() const noexcept { return valueFromStringFunction; }
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    /** Normalised 0..1. */
    float getDefaultValue() const noexcept { return defaultValue; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getLabel() const noexcept { return label; }
    const juce::StringArray& getChoices() const noexcept { return choices; }
    int getNumSteps() const noexcept { return numSteps; }
    bool isDiscrete() const noexcept { return discrete; }
    bool isBoolean() const noexcept { return boolean; }
    bool isEndless() const noexcept { return endless; }
    /** Decimal places shown by the numeric text. */
    int getDecimalPlaces() const noexcept { return decimalPlaces; }

    /** Text of a normalised value, through the stored function. */
    juce::String getText (float normalisedValue, int maximumLength = 0) const { return stringFromValueFunction (normalisedValue, maximumLength); }
    /** Value in range units parsed from text, through the stored function. */
    float getValueForText (const juce::String& text) const { return valueFromStringFunction (text); }

    float convertFrom0To1 (float normalisedValue) const noexcept { return range.convertFrom0to1 (normalisedValue); }
    float convertTo0To1 (float value) const noexcept { return range.convertTo0to1 (value); }
    float snapToLegalValue (float value) const noexcept { return range.snapToLegalValue (value); }

private:
    void deriveStepsAndFlags() noexcept;
    void init();

    StringFromValueFunction stringFromValueFunction;
    ValueFromStringFunction valueFromStringFunction;
    juce::NormalisableRange<float> range;
    float defaultValue = 0.0f;
    juce::String name;
    juce::String label;
    juce::StringArray choices;
    int numSteps = 0;
    bool discrete = false;
    bool boolean = false;
    bool endless = false;
    int decimalPlaces = 2;
};
} // namespace velqo::utilities
