#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velqo::utilities
{
/** Environment variable that moves the base of the application-data folders
    (developer and test use). Read only while no override is set with
    setApplicationDataBaseOverride. */
inline constexpr const char* applicationDataBaseVariable = "VELQO_APP_DATA_BASE";

/** The maker's folder under the base. */
inline constexpr const char* applicationDataMakerFolderName = "Velqo";

/** Replaces the per-user application-data folder for the whole process.

    std::nullopt removes the override (the environment variable and then the
    system folder apply again); an empty juce::File means "no folder", which
    turns the file features off. Any thread. */
void setApplicationDataBaseOverride (std::optional<juce::File> base);

/** The override last set with setApplicationDataBaseOverride. Any thread. */
std::optional<juce::File> getApplicationDataBaseOverride();

/** The folder the maker's folder lies in: the override if set, otherwise the
    environment variable if set and not empty, otherwise JUCE's per-user
    application-data folder (the roaming folder on Windows, ~/.config on Linux).

    std::nullopt when that gives no usable folder: an empty path, a relative
    path, or the root of a file system. Any thread. */
std::optional<juce::File> getApplicationDataBase();

/** The product's own folder: base / "Velqo" / productName. It is not created here.

    std::nullopt when there is no base (see getApplicationDataBase) or when the
    product name is not a plain folder name; the file features are then off.
    Any thread. */
std::optional<juce::File> getApplicationDataFolder (const juce::String& productName);
} // namespace velqo::utilities
