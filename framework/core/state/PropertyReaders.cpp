/*
 * Reads a single property from a state tree and converts it to a C++ type, or gives the caller's
 * fallback. Each reader starts with findValue, which treats an invalid tree, a missing property
 * and a void value alike. The numeric readers then use toInteger or toFiniteDouble, which choose a
 * path by the type the var holds and parse text strictly. Failure travels up as an empty optional,
 * so a stored 0 stays distinct from an unreadable value.
 */
#include "core/state/PropertyReaders.h"

#include <cmath>
#include <limits>
#include <optional>

namespace velqo::utilities
{
namespace
{
    // The pointer refers to the var held inside the tree, so use it before that property is
    // changed or removed.
    const juce::var* findValue (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        if (! tree.isValid())
            return nullptr;

        const auto* value = tree.getPropertyPointer (key);
        return value != nullptr && ! value->isVoid() ? value : nullptr;
    }

    // Whole text as a decimal number, independent of the C library's locale.
    std::optional<double> parseDouble (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // Demands a digit, so that empty text or a lone "-" or "." never counts as 0.
        if (! trimmed.containsAnyOf ("0123456789"))
            return std::nullopt;

        auto cursor = trimmed.getCharPointer();
        const auto parsed = juce::CharacterFunctions::readDoubleValue (cursor);

        // The parser stops at the first character it cannot use; leftover text, as in "12 dB",
        // rejects the whole value.
        if (! cursor.isEmpty())
            return std::nullopt;

        return parsed;
    }

    // Optional sign and digits only, exact over the 64-bit range.
    std::optional<juce::int64> parseInteger (const juce::String& text)
    {
        const auto trimmed = text.trim();
        auto cursor = trimmed.getCharPointer();
        const auto negative = *cursor == '-';

        if (negative || *cursor == '+')
            ++cursor;

        if (cursor.isEmpty())
            return std::nullopt;

        // Accumulate as a negative number: its range is one larger.
        juce::int64 result = 0;
        constexpr auto lowest = std::numeric_limits<juce::int64>::lowest();

        for (; ! cursor.isEmpty(); ++cursor)
        {
            const auto character = *cursor;

            if (character < '0' || character > '9')
                return std::nullopt;

            const auto digit = static_cast<juce::int64> (character - '0');

            // Tests before multiplying, as signed overflow is undefined. After the digits
            // 922337203685477580, a final 8 is still accepted and gives the lowest value, while a
            // final 9 is refused.
            if (result < (lowest + digit) / 10)
                return std::nullopt;

            result = result * 10 - digit;
        }

        if (negative)
            return result;

        // The lowest value has no positive counterpart, so "9223372036854775808" without a minus
        // sign is refused rather than negated.
        if (result == lowest)
            return std::nullopt;

        return -result;
    }

    std::optional<double> toFiniteDouble (const juce::var& value)
    {
        std::optional<double> result;

        if (value.isString())
            result = parseDouble (value.toString());
        else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
            result = static_cast<double> (value);

        if (result.has_value() && ! std::isfinite (*result))
            return std::nullopt;

        return result;
    }

    // Tries exact integers first, because a double cannot hold every integer beyond 2^53. "12.7"
    // fails parseInteger and comes back through toFiniteDouble as 12.
    std::optional<juce::int64> toInteger (const juce::var& value, juce::int64 minimum, juce::int64 maximum)
    {
        std::optional<juce::int64> result;

        if (value.isInt() || value.isInt64() || value.isBool())
            result = static_cast<juce::int64> (value);
        else if (value.isString())
            result = parseInteger (value.toString());

        if (! result.has_value())
        {
            // Decimal forms truncate towards zero, as juce::var does.
            if (const auto asDouble = toFiniteDouble (value))
            {
                const auto truncated = std::trunc (*asDouble);
                const auto limit = std::ldexp (1.0, 63); // the cast is only defined inside +-2^63

                // The upper bound is exclusive: 2^63 itself does not fit, and the largest 64-bit
                // integer would round up to it as a double.
                if (truncated >= -limit && truncated < limit)
                    result = static_cast<juce::int64> (truncated);
            }
        }

        // Checked after truncation, so for an int "2147483647.5" still fits and "2147483648" does
        // not.
        if (result.has_value() && (*result < minimum || *result > maximum))
            return std::nullopt;

        return result;
    }
} // namespace

int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    if (const auto* value = findValue (tree, key))
        if (const auto result = toInteger (*value, std::numeric_limits<int>::lowest(), std::numeric_limits<int>::max()))
            return static_cast<int> (*result);

    return fallback;
}

juce::int64 readInt64 (const juce::ValueTree& tree, const juce::Identifier& key, juce::int64 fallback)
{
    if (const auto* value = findValue (tree, key))
        if (const auto result = toInteger (*value, std::numeric_limits<juce::int64>::lowest(), std::numeric_limits<juce::int64>::max()))
            return *result;

    return fallback;
}

double readDouble (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    if (const auto* value = findValue (tree, key))
        if (const auto result = toFiniteDouble (*value))
            return *result;

    return fallback;
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    const auto* value = findValue (tree, key);

    if (value == nullptr)
        return fallback;

    if (value->isString())
    {
        const auto text = value->toString().trim();

        if (text.equalsIgnoreCase ("true"))
            return true;

        if (text.equalsIgnoreCase ("false"))
            return false;
    }

    // Text other than the two words must parse as a number: "0.0" is false, and "yes" gives the
    // fallback.
    if (const auto number = toFiniteDouble (*value))
        return *number != 0.0;

    return fallback;
}

juce::String readString (const juce::ValueTree& tree, const juce::Identifier& key, const juce::String& fallback)
{
    if (const auto* value = findValue (tree, key))
        return value->toString();

    return fallback;
}
} // namespace velqo::utilities
