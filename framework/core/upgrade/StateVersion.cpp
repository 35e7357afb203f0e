/*
 * Finds the state layout a release wrote, from which upgradeState picks its first step. Releases
 * whose layout differs between products are keyed by both names, the others by release alone.
 */
#include "core/upgrade/StateVersion.h"

namespace velqo::utilities
{
const ProductVersionTable productVersionTable {
    { { "Quillot", "2022.0" }, StateVersion::V1 },
    { { "Quillot", "2022.1" }, StateVersion::V2 },
    { { "Tarnelo", "2022.0" }, StateVersion::V2 },
    { { "Quillot", "2022.2" }, StateVersion::V3 },
    { { "Tarnelo", "2022.1" }, StateVersion::V3 },
};

const VersionTable versionTable {
    { "2022.3", StateVersion::V4 },
    { "2022.4", StateVersion::V5 },
    { "2022.5", StateVersion::V6 },
    { "2023.0", StateVersion::V6 },
    { "2023.1", StateVersion::V6 },
    { "2023.2", StateVersion::V6 },
    { "2023.3", StateVersion::V7 },
};

std::optional<StateVersion> findStateVersion (const juce::String& productName, const juce::String& release)
{
    // Exact text match: "2022.1" is V2 for one product and V3 for the other.
    if (const auto row = productVersionTable.find ({ productName, release }); row != productVersionTable.end())
        return row->second;

    if (const auto row = versionTable.find (release); row != versionTable.end())
        return row->second;

    // upgradeState then answers false, so a new release needs a row.
    return std::nullopt;
}
} // namespace velqo::utilities
