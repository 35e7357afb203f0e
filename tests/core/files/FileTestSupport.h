#pragma once

#include "core/files/ApplicationData.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace velqo::test
{
/** A fresh folder under the system temp folder, removed with everything in it. */
class ScopedTemporaryFolder
{
public:
    // A unique name: tests run in parallel processes.
    ScopedTemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("velqo-file-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~ScopedTemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryFolder)
};

/** Sets or removes an environment variable and puts back what was there. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToUse, std::optional<juce::String> value)
        : name (nameToUse)
    {
        if (auto* old = std::getenv (name))
            previous = juce::String::fromUTF8 (old);

        set (value);
    }

    ~ScopedEnvironmentVariable() { set (previous); }

private:
    void set (const std::optional<juce::String>& value)
    {
       #if JUCE_WINDOWS
        _putenv_s (name, value ? value->toRawUTF8() : "");
       #else
        if (value)
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
       #endif
    }

    const char* name;
    std::optional<juce::String> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

/** Sets the process-wide application-data override and restores the previous one. */
class ScopedApplicationDataOverride
{
public:
    explicit ScopedApplicationDataOverride (std::optional<juce::File> base)
        : previous (utilities::getApplicationDataBaseOverride())
    {
        utilities::setApplicationDataBaseOverride (std::move (base));
    }

    ~ScopedApplicationDataOverride() { utilities::setApplicationDataBaseOverride (previous); }

private:
    std::optional<juce::File> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedApplicationDataOverride)
};

/** The root of the file system that holds the temp folder. */
inline juce::File fileSystemRoot()
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory);

    while (! f.isRoot())
        f = f.getParentDirectory();

    return f;
}

/** Whole file content as raw bytes, for exact comparisons. */
inline juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

inline juce::String readUtf8 (const juce::File& file)
{
    const auto block = readBytes (file);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), static_cast<int> (block.getSize()));
}
} // namespace velqo::test
