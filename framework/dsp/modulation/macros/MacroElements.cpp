/*
 * Turns stored, normalised settings into numbers the macros can use, with an empty optional for a
 * value that is not a number, so that callers can keep what they had.
 */
#include "dsp/modulation/macros/MacroElements.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "dsp/modulation/StoredNumber.h"

namespace velqo::dsp::modulation
{
juce::ValueTree findOrCreateSignedElement (const juce::ValueTree& modulatorTree, const juce::Identifier& type)
{
    if (auto element = velqo::utilities::getChild (modulatorTree, type); element.isValid())
        return element;

    return velqo::utilities::writeRangedValue (type, velqo::utilities::makeValueRange (-1.0f, 1.0f, 0.0f, 0.0f));
}

float signedPlainValue (const velqo::utilities::NormalisedAudioParameter& holder, float normalisedValue) noexcept
{
    // Limited on both sides: the input must lie in 0..1 for the conversion, and the result stays
    // in -1..1 even if the holder's element has a wider range.
    return juce::jlimit (-1.0f, 1.0f, holder.convertFrom0To1Snapped (juce::jlimit (0.0f, 1.0f, normalisedValue)));
}

std::optional<float> readSignedPlainValue (const velqo::utilities::NormalisedAudioParameter& holder, const juce::var& storedValue)
{
    if (const auto normalised = readFraction (storedValue))
        return signedPlainValue (holder, *normalised);

    return std::nullopt;
}

std::optional<float> readFraction (const juce::var& storedValue)
{
    // A number outside the range is limited, not refused: 1.7 becomes 1.
    if (const auto number = readStoredNumber (storedValue))
        return juce::jlimit (0.0f, 1.0f, static_cast<float> (*number));

    return std::nullopt;
}
} // namespace velqo::dsp::modulation
