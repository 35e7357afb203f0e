/*
 * Keeps a parameter in step with a number stored in a state element. The two setters write only to
 * the element; its attachment reports the change in a later message, and the parameter then reads
 * the element again and stores the result. Until that message arrives the parameter still answers
 * with its old value.
 */
#include "core/parameters/InternalAudioParameter.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"

#include <cmath>
#include <limits>
#include <optional>

namespace velqo::utilities
{
namespace
{
    // The element's value as a normalised float; nothing when it is missing
    // or not a finite number.
    std::optional<float> readNormalisedValue (const juce::ValueTree& element)
    {
        // NaN as the fallback lets the one finiteness test below reject a missing value too.
        const auto stored = readDouble (element, velqo::value, std::numeric_limits<double>::quiet_NaN());

        if (!std::isfinite (stored))
            return std::nullopt;

        return juce::jlimit (0.0f, 1.0f, static_cast<float> (stored));
    }

    float sanitisedDefault (float normalisedDefault) noexcept
    {
        // The finiteness test comes first because clamping alone would let NaN through.
        return std::isfinite (normalisedDefault) ? juce::jlimit (0.0f, 1.0f, normalisedDefault) : 0.0f;
    }
} // namespace

// The base reads elementToUse before it is moved from, and element is declared ahead of
// attachment, whose initialiser uses it.
InternalAudioParameter::InternalAudioParameter (juce::ValueTree elementToUse, juce::UndoManager* undoManager)
    : NormalisedAudioParameter ({}, elementToUse.getType().toString(), ValueRange (elementToUse),
                                getPropertyAsValue (elementToUse, velqo::value, undoManager)),
      element (std::move (elementToUse)), attachment (getPropertyAsValue (element, velqo::value, undoManager))
{
    jassert (element.isValid());

    setValue (readNormalisedValue (element).value_or (sanitisedDefault (getDefaultValue())));

    attachment.callback = [this] (const juce::var&) { elementValueChanged(); };
}

InternalAudioParameter::~InternalAudioParameter() = default;

void InternalAudioParameter::setRealValue (float valueInRange)
{
    setNormalisedValue (getValueRangeRef().convertTo0To1 (valueInRange));
}

void InternalAudioParameter::setNormalisedValue (float normalisedValue)
{
    // Not clamped on the way in: 1.2 stays 1.2 in the element and is read back as 1.0.
    attachment.getWatchedValue().setValue (static_cast<double> (normalisedValue));
}

void InternalAudioParameter::elementValueChanged()
{
    const auto normalised = readNormalisedValue (element);

    if (!normalised.has_value())
        return;

    // Stored before the owner is called, so that a callback reading the parameter sees the new
    // value.
    setValue (*normalised);

    // A copy, so that an owner destroying this parameter from the callback is safe.
    if (const auto notify = onValueChange)
        notify (convertFrom0To1Snapped (*normalised));
}
} // namespace velqo::utilities
