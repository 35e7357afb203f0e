#pragma once

#include <juce_core/juce_core.h>

namespace velqo::utilities
{
/** Log of the preset library's problems. */
inline constexpr const char* errorLogFileName = "errors.txt";
/** Log of the update check's problems. */
inline constexpr const char* updateErrorLogFileName = "updateErrors.txt";

/** One log entry as written: the time in milliseconds since 1970 as decimal
    digits, a line feed, the message unchanged and a line feed. */
juce::String formatLogEntry (juce::int64 millisecondsSince1970, const juce::String& message);

/** Appends one entry (see formatLogEntry, stamped with the current time) to the
    log file of that name in the product's application-data folder, creating
    the folders and the file when missing.

    Never throws and reports nothing: an empty message, no application-data
    folder, a file name that is not a plain name in that folder, or a folder or
    file that cannot be created or opened all leave the logs unchanged. Calls
    within the process are serialised, so entries never interleave.
    [message thread or any background thread] */
void appendToLog (const juce::String& productName, const juce::String& fileName, const juce::String& message) noexcept;
} // namespace velqo::utilities
