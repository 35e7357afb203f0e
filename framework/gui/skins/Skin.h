#pragma once

#include "gui/resources/ResourceRegistry.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <string>

namespace velqo::gui
{
/** One skin after inheritance: everything an editor looks up by key. The maps
    are ordered by plain string comparison; they also take std::string_view
    keys for lookups. A default Skin is not public, has no name and no entries. */
struct Skin
{
    template <typename Value>
    using Map = std::map<std::string, Value, std::less<>>;

    bool isPublic = false;
    std::string name;
    Map<ResourceId> images;                 ///< image key -> picture
    Map<juce::Colour> colours;              ///< colour key -> ARGB colour
    Map<juce::Rectangle<int>> bounds;       ///< rectangle key -> unscaled x, y, width, height
    Map<juce::String> fonts;                ///< font key -> "family, height" as written
    Map<juce::String> fontFiles;            ///< font family -> font file name as written
};

/** Skins by name, in plain string order. */
using SkinTable = std::map<std::string, Skin, std::less<>>;

/** A skin font: the family and the height in unscaled pixels. */
struct SkinFont
{
    juce::String family;
    float height = 14.0f;
};
} // namespace velqo::gui
