#pragma once

#include "core/parameters/NormalisedAudioParameter.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace velqo::dsp::modulation
{
/** Small readers shared by the two macro modulators. [message thread] */

/** The child of that type of a `modulator` element; when the element lacks
    it (an old or damaged state), a free-standing signed element (-1..1,
    default 0), so that the setting still has a holder and works from the
    host, it only is not saved. */
juce::ValueTree findOrCreateSignedElement (const juce::ValueTree& modulatorTree, const juce::Identifier& type);

/** A normalised value (0..1) as the plain value over the holder's range,
    kept within -1..1. */
float signedPlainValue (const velqo::utilities::NormalisedAudioParameter& holder, float normalisedValue) noexcept;

/** A stored normalised value as a plain value over the holder's range, kept
    within -1..1; nothing when the stored value is not a number. */
std::optional<float> readSignedPlainValue (const velqo::utilities::NormalisedAudioParameter& holder, const juce::var& storedValue);

/** A stored value as a fraction 0..1; nothing when it is not a number. */
std::optional<float> readFraction (const juce::var& storedValue);
} // namespace velqo::dsp::modulation
