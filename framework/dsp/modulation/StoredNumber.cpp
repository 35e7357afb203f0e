/*
 * Turns a stored setting into a double: numbers and bools convert directly (true gives 1.0), and
 * text goes through parseDecimal. Both paths end at the same finite check.
 */
#include "dsp/modulation/StoredNumber.h"

#include <cmath>

namespace velqo::dsp::modulation
{
namespace
{
    std::optional<double> parseDecimal (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // The reader below would also take words such as "nan", so text without a digit ends here,
        // as does an empty string.
        if (!trimmed.containsAnyOf ("0123456789"))
            return std::nullopt;

        auto cursor = trimmed.getCharPointer();
        const auto parsed = juce::CharacterFunctions::readDoubleValue (cursor);

        // Leftover characters mean the text was only partly a number: "0.5 dB" is refused rather
        // than read as 0.5.
        if (!cursor.isEmpty())
            return std::nullopt;

        return parsed;
    }
} // namespace

std::optional<double> readStoredNumber (const juce::var& storedValue)
{
    std::optional<double> number;

    if (storedValue.isDouble() || storedValue.isInt() || storedValue.isInt64() || storedValue.isBool())
        number = static_cast<double> (storedValue);
    else if (storedValue.isString())
        number = parseDecimal (storedValue.toString());

    if (number.has_value() && !std::isfinite (*number))
        return std::nullopt;

    return number;
}
} // namespace velqo::dsp::modulation
