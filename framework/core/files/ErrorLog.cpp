#include "core/files/ErrorLog.h"

#include "core/files/ApplicationData.h"
#include "core/files/SafeFile.h"

#include <mutex>

namespace velqo::utilities
{
namespace
{
std::mutex& getLogMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

juce::String formatLogEntry (juce::int64 millisecondsSince1970, const juce::String& message)
{
    return juce::String (millisecondsSince1970) + "\n" + message + "\n";
}

void appendToLog (const juce::String& productName, const juce::String& fileName, const juce::String& message) noexcept
{
    if (message.isEmpty())
        return;

    try
    {
        const auto folder = getApplicationDataFolder (productName);

        if (! folder)
            return;

        const auto file = folder->getChildFile (fileName);

        // Only a plain file name: nothing may be written outside the folder.
        if (fileName.isEmpty() || file.getParentDirectory() != *folder)
            return;

        const std::scoped_lock lock (getLogMutex());

        // A log that can't be written has nowhere to report to.
        const auto appended = appendToFile (file, formatLogEntry (juce::Time::currentTimeMillis(), message));
        juce::ignoreUnused (appended);
    }
    catch (...)
    {
        // A log that cannot be written must never take the plug-in down.
    }
}
} // namespace velqo::utilities
