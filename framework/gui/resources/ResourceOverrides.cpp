#include "gui/resources/ResourceOverrides.h"

#include "gui/resources/ResourceRegistry.h"
#include "gui/skins/SkinState.h"

#include <algorithm>

namespace velqo::gui
{
std::vector<juce::File> splitOverrideFolders (const juce::String& value)
{
    std::vector<juce::File> folders;
    const auto here = juce::File::getCurrentWorkingDirectory();

    for (const auto& piece : juce::StringArray::fromTokens (value, ";", {}))
        if (piece.isNotEmpty())
            folders.push_back (here.getChildFile (piece));  // keeps an absolute path as it is

    return folders;
}

void loadResourceOverrides (const juce::File& folder)
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);

    if (! folder.isDirectory())
        return;

    // The order in which a file system lists a folder is not fixed: sort it,
    // so that the same folder always gives the same winner.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compare (b.getFileName()) < 0;
    });

    for (const auto& file : files)
    {
        const auto id = findResourceIndex (toResourceName (file.getFileName().toStdString()));

        if (! id.has_value() || state.resourceOverrides.count (*id) != 0)
            continue;

        juce::MemoryBlock content;
        std::vector<char> bytes;

        if (file.loadFileAsData (content))
            bytes.assign (static_cast<const char*> (content.getData()),
                          static_cast<const char*> (content.getData()) + content.getSize());

        state.resourceOverrides.emplace (*id, std::move (bytes));
    }
}

void readResourceOverrides()
{
    const auto value = juce::SystemStats::getEnvironmentVariable (resourceOverrideVariable, {});

    for (const auto& folder : splitOverrideFolders (value))
        loadResourceOverrides (folder);
}

void clearResourceOverrides()
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);
    // Pictures being decoded read these bytes.
    detail::settlePendingPictures (state);
    state.resourceOverrides.clear();
}
} // namespace velqo::gui
