#pragma once

#include "core/parameters/EnumConversions.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <utility>

namespace velqo::utilities
{
/** The layouts of the stored state, oldest first. A patch names the release
    that wrote it; the global settings and the plug-in configuration store
    the layout itself as an integer (V1 = 0 ... V7 = 6). */
enum class StateVersion
{
    V1 = 0,
    V2,
    V3,
    V4,
    V5,
    V6,
    V7
};

template <> struct EnumTraits<StateVersion>
{
    static constexpr int count = 7;
};

/** The layout this build reads and writes. */
inline constexpr StateVersion currentStateVersion = StateVersion::V7;

/** Releases whose layout depended on the product, keyed by (product name,
    release text). Keys compare as exact, case-sensitive text. Built once when
    the library loads; read-only afterwards. */
using ProductVersionTable = std::map<std::pair<juce::String, juce::String>, StateVersion>;
extern const ProductVersionTable productVersionTable;

/** The layout of every product's patches by release text. The running
    release is not in it: patches of this release are never upgraded. */
using VersionTable = std::map<juce::String, StateVersion>;
extern const VersionTable versionTable;

/** The layout that a product's release wrote: its row of productVersionTable
    when it has one, else the release's row of versionTable, else nothing.
    The product name is taken as it is (no build suffixes removed). */
std::optional<StateVersion> findStateVersion (const juce::String& productName, const juce::String& release);
} // namespace velqo::utilities
