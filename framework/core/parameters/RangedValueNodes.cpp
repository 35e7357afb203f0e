/*
 * Builds state elements that carry a number together with its range. The builders describe the
 * range in range units, let ValueRange normalise the default, and pass both to one writer that
 * sets the properties.
 */
#include "core/parameters/RangedValueNodes.h"

#include "core/state/Identifiers.h"

namespace velqo::utilities
{
juce::ValueTree createRangedValueNode (const juce::Identifier& type, bool on)
{
    return writeRangedValue (type, makeValueRange (0.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f));
}

juce::ValueTree createUnitRangedValueNode (const juce::Identifier& type, float defaultValueInRange)
{
    return writeRangedValue (type, makeValueRange (0.0f, 1.0f, 0.0f, defaultValueInRange));
}

juce::ValueTree createRangedValueNode1To2 (const juce::Identifier& type)
{
    return writeRangedValue (type, makeValueRange (1.0f, 2.0f, 1.0f, 1.0f));
}

juce::ValueTree createRangedValueNode1To15 (const juce::Identifier& type)
{
    // The default is stored as (7 - 1) / (15 - 1) = 6/14.
    return writeRangedValue (type, makeValueRange (1.0f, 15.0f, 1.0f, 7.0f));
}

// Skew, name, label and choices are not written. A ValueRange read back from the element has skew
// 1, so only linear ranges survive the round trip.
juce::ValueTree writeRangedValue (const juce::Identifier& type, const ValueRange& range, float normalisedValue)
{
    const auto& r = range.getRange();
    juce::ValueTree element (type);
    element.setProperty (velqo::value, static_cast<double> (normalisedValue), nullptr);
    element.setProperty (velqo::defaultValue, static_cast<double> (normalisedValue), nullptr);
    element.setProperty (velqo::start, static_cast<double> (r.start), nullptr);
    element.setProperty (velqo::end, static_cast<double> (r.end), nullptr);
    element.setProperty (velqo::interval, static_cast<double> (r.interval), nullptr);
    return element;
}

juce::ValueTree writeRangedValue (const juce::Identifier& type, const ValueRange& range)
{
    return writeRangedValue (type, range, range.getDefaultValue());
}

ValueRange makeValueRange (float rangeStart, float rangeEnd, float rangeInterval, float defaultValueInRange)
{
    // The constructor normalises the default, so it must be given in range units here.
    return ValueRange (defaultValueInRange, {}, {}, juce::NormalisableRange<float> (rangeStart, rangeEnd, rangeInterval, 1.0f, false));
}

// The value compared is the normalised one: a 1..2 element is on at 2. A missing value converts to
// 0 and counts as off, as does 0.5.
bool isSwitchOn (const juce::ValueTree& rangedNode)
{
    // A var holding text would compare as text: take it as a number.
    return rangedNode.isValid() && static_cast<double> (rangedNode.getProperty (velqo::value)) == 1.0;
}
} // namespace velqo::utilities
