#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velqo::gui
{
/** The environment variable through which a developer replaces embedded
    resources with files, without rebuilding: a ";"-separated list of folders
    whose files stand in for the resources of the same resource name. */
inline constexpr const char* resourceOverrideVariable = "VELQO_RES_FROM_MONOREPO";

/** The folders a value of that variable names, in the order written: split at
    every ";", empty pieces skipped, nothing trimmed; a relative path is taken
    from the process's current folder. */
std::vector<juce::File> splitOverrideFolders (const juce::String& value);

/** Registers the files directly inside one folder (not its sub-folders,
    hidden files included), taken in sorted name order: a file whose name, with
    every "." replaced by "_", is a resource name is read whole (a file that
    cannot be read gives no bytes) and registered for that resource unless one
    is already; other files are not read. A missing folder registers nothing.
    Locks the skin mutex. */
void loadResourceOverrides (const juce::File& folder);

/** Reads the variable from the process environment now and registers the
    folders it names, the first folder winning. Called when the skins load.
    Locks the skin mutex. */
void readResourceOverrides();

/** Drops every registered override. Locks the skin mutex. */
void clearResourceOverrides();
} // namespace velqo::gui
