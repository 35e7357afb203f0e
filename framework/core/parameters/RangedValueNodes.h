#pragma once

#include "core/parameters/ValueRange.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velqo::utilities
{
/** Builders of ranged elements: state elements that carry a normalised value
    with its range, as the properties `value`, `defaultValue` (both 0..1),
    `start`, `end` and `interval` (range units; 0 is continuous), all doubles.
    Each returns a new element written without an undo manager; its value is
    its default. [message thread] */

/** 0..1 in steps of 1, default 1 when on, else 0. */
juce::ValueTree createRangedValueNode (const juce::Identifier& type, bool on);

/** 0..1, continuous, with the given default. */
juce::ValueTree createUnitRangedValueNode (const juce::Identifier& type, float defaultValueInRange);

/** 1..2 in steps of 1, default 1 (stored as 0). */
juce::ValueTree createRangedValueNode1To2 (const juce::Identifier& type);

/** 1..15 in steps of 1, default 7 (stored as 3/7). */
juce::ValueTree createRangedValueNode1To15 (const juce::Identifier& type);

/** The range's start, end and interval; the given normalised value as both
    `value` and `defaultValue`. */
juce::ValueTree writeRangedValue (const juce::Identifier& type, const ValueRange& range, float normalisedValue);

/** The range's start, end and interval; its default as both `value` and `defaultValue`. */
juce::ValueTree writeRangedValue (const juce::Identifier& type, const ValueRange& range);

/** A switch element reads as on when its `value` is 1, compared as a number:
    older presets store it as the text "1.0" or "1". An invalid element is off. */
bool isSwitchOn (const juce::ValueTree& rangedNode);

/** A range with skew 1 and no name, label or choices; the default is in range units. */
ValueRange makeValueRange (float rangeStart, float rangeEnd, float rangeInterval, float defaultValueInRange);
} // namespace velqo::utilities
