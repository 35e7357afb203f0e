/*
 * Turns a release text into a pair of numbers that can be compared. Both public readers cut the
 * text at its first dot and read each half separately. They differ only when the year has no
 * digits: parseVersion takes 0, tryParseVersion gives nothing.
 */
#include "core/update/Version.h"

#include <limits>

namespace velqo::utilities
{
namespace
{
bool isAsciiWhitespace (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/** The leading integer of the text, or nothing when no digit follows the
    white space and sign. */
std::optional<int> readLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (isAsciiWhitespace (*p))
        ++p;

    const auto negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    if (*p < '0' || *p > '9')
        return std::nullopt;

    // Accumulate towards the sign's side and clamp instead of overflowing.
    constexpr auto lowest = static_cast<juce::int64> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<juce::int64> (std::numeric_limits<int>::max());
    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = static_cast<juce::int64> (*p - '0');
        // Clamping after each digit keeps the next value * 10 well inside 64 bits, however long
        // the text is: 2147483648 stops at 2147483647 and further digits leave it there.
        value = negative ? std::max (lowest, value * 10 - digit)
                         : std::min (highest, value * 10 + digit);
    }

    return static_cast<int> (value);
}

struct VersionParts
{
    juce::String year, release;
};

VersionParts split (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');

    // Without a dot the release is empty and reads as 0, so "2023" equals "2023.0".
    if (dot < 0)
        return { text, {} };

    // Later dots stay in the release, where reading stops at them: "2023.4.1" gives 2023 and 4.
    return { text.substring (0, dot), text.substring (dot + 1) };
}
} // namespace

Version parseVersion (const juce::String& text)
{
    const auto parts = split (text);
    return { readLeadingInt (parts.year).value_or (0), readLeadingInt (parts.release).value_or (0) };
}

std::optional<Version> tryParseVersion (const juce::String& text)
{
    const auto parts = split (text);
    const auto year = readLeadingInt (parts.year);

    if (! year)
        return std::nullopt;

    return Version { *year, readLeadingInt (parts.release).value_or (0) };
}
} // namespace velqo::utilities
