#pragma once

#include <juce_core/juce_core.h>

#include <compare>
#include <optional>

namespace velqo::utilities
{
/** A release number: the year, then the release within that year. Ordered by
    year first. */
struct Version
{
    int year = 0;
    int release = 0;

    auto operator<=> (const Version&) const = default;
};

/** Reads a release text such as "2023.4": the part before the first "." is the
    year, the part after it the release. Each part is read like strtol in base
    10 (leading white space, an optional sign, then the leading digits, clamped
    to the int range); a part without leading digits gives 0. [any thread] */
Version parseVersion (const juce::String& text);

/** Like parseVersion, but gives nothing when the year part has no leading
    digits, so that an answer that is no version can be told from release 0.0.
    [any thread] */
std::optional<Version> tryParseVersion (const juce::String& text);
} // namespace velqo::utilities
