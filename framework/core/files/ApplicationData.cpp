/*
 * Works out a product's data folder purely as a path. The folder lookup first checks the product
 * name, then asks for a base, which comes from the override, the environment variable or the
 * system folder, in that order. The first source that is present decides: if its path is refused,
 * the answer is std::nullopt and later sources are not tried. The override is the one piece of
 * shared state, and its mutex guards every access to it.
 */
#include "core/files/ApplicationData.h"

#include <filesystem>
#include <mutex>

namespace velqo::utilities
{
namespace
{
struct OverrideHolder
{
    std::mutex mutex;
    std::optional<juce::File> base;
};

// A function-local static is built on first use, so the holder exists even when another file's
// static initialiser sets the override.
OverrideHolder& getOverrideHolder()
{
    static OverrideHolder holder;
    return holder;
}

/** Folds "." and ".." so that spellings like "/." or "/tmp/.." are recognised as the
    root (juce::File does not fold a ".." that climbs above its start reliably). */
juce::String lexicallyNormal (const juce::String& pathText)
{
    const auto utf8 = pathText.toStdString();
    // The u8string makes the path read the bytes as UTF-8; a plain std::string would be read in
    // the system's code page on Windows and could spoil accented folder names.
    const std::filesystem::path path (std::u8string (utf8.begin(), utf8.end()));
    const auto normal = path.lexically_normal().u8string();
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (normal.data()), static_cast<int> (normal.size()));
}

std::optional<juce::File> usableBase (const juce::File& candidate)
{
    if (candidate == juce::File())
        return std::nullopt;

    const auto normalText = lexicallyNormal (candidate.getFullPathName());

    if (! juce::File::isAbsolutePath (normalText))
        return std::nullopt;

    // Rebuilt from the folded text, so that "/tmp/.." arrives here as "/" and the root test
    // catches it.
    const juce::File normal (normalText);

    // Never put our folders at the top of a file system.
    if (normal == juce::File() || normal.isRoot())
        return std::nullopt;

    return normal;
}

std::optional<juce::File> usableBase (const juce::String& path)
{
    // A relative path would depend on the host's working folder.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return std::nullopt;

    const auto normal = lexicallyNormal (path);

    if (! juce::File::isAbsolutePath (normal))
        return std::nullopt;

    // The File overload adds the root check, so both kinds of input obey the same rules.
    return usableBase (juce::File (normal));
}

// Accepts a name only if making it legal changes nothing: "a/b" would lose its slash, so it is
// refused and cannot add a folder level. The dot names need their own test because dots are legal
// characters.
bool isPlainFolderName (const juce::String& name)
{
    return name.isNotEmpty()
        && name != "." && name != ".."
        && name == juce::File::createLegalFileName (name);
}
} // namespace

void setApplicationDataBaseOverride (std::optional<juce::File> base)
{
    auto& holder = getOverrideHolder();
    const std::scoped_lock lock (holder.mutex);
    holder.base = std::move (base);
}

std::optional<juce::File> getApplicationDataBaseOverride()
{
    auto& holder = getOverrideHolder();
    const std::scoped_lock lock (holder.mutex);
    return holder.base;
}

std::optional<juce::File> getApplicationDataBase()
{
    // An override holding an empty File still counts as set, so it ends here with std::nullopt and
    // the environment is not consulted.
    if (const auto overridden = getApplicationDataBaseOverride())
        return usableBase (*overridden);

    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (applicationDataBaseVariable, {});

    if (fromEnvironment.isNotEmpty())
        return usableBase (fromEnvironment);

    return usableBase (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

std::optional<juce::File> getApplicationDataFolder (const juce::String& productName)
{
    if (! isPlainFolderName (productName))
        return std::nullopt;

    const auto base = getApplicationDataBase();

    if (! base)
        return std::nullopt;

    return base->getChildFile (applicationDataMakerFolderName).getChildFile (productName);
}
} // namespace velqo::utilities
