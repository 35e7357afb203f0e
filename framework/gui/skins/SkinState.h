#pragma once

#include "gui/skins/PictureDecoder.h"
#include "gui/skins/PictureSpans.h"
#include "gui/skins/Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace velqo::gui::detail
{
/** The skins' process-wide state: one copy per loaded library, shared by all
    its instances. Everything here is touched only with `mutex` held; skin and
    resource operations call each other while holding it, so it is recursive. */
struct SkinState
{
    using ImageCache = std::unordered_map<std::string, juce::Image>;

    std::recursive_mutex mutex;
    SkinTable table;
    std::string currentSkinName;
    std::string defaultSkinName;
    int userCount = 0;
    /** The developer override: each registered file's whole content. */
    std::unordered_map<ResourceId, std::vector<char>> resourceOverrides;
    /** Per skin name: decoded and tinted pictures ("key:colourKey") and film
        strip frames ("key#frame"). */
    std::unordered_map<std::string, ImageCache> imageCache;
    /** Per skin name: the parts of the image cache's pictures that are drawn
        pixel for pixel, under the same keys. */
    std::unordered_map<std::string, std::unordered_map<std::string, std::shared_ptr<const PictureSpans>>> spansCache;
    /** Each resource's picture as decoded, shared read-only by every key and
        skin that names it (skins name one knob strip under several keys). */
    std::unordered_map<ResourceId, juce::Image> decodedPictures;
    /** The frames the decoder cut of film strips in decodedPictures, by the
        strip's pixels; emptied with it. */
    std::unordered_map<const juce::ImagePixelData*, std::vector<juce::Image>> stripFrames;
    /** Pictures being decoded on worker threads (prefetchSkinImages), moved
        into decodedPictures when first asked for; loading and releasing the
        skins wait for them first. */
    std::unordered_map<ResourceId, std::shared_future<juce::Image>> pendingPictures;
    /** Per skin name: the drawable of "key:colourKey" ("key" untinted), of
        which callers get copies; null where the bytes gave none. Parsing an
        SVG or decoding a PNG on every call was most of an editor's opening. */
    std::unordered_map<std::string, std::unordered_map<std::string, std::unique_ptr<juce::Drawable>>> drawableCache;
    /** The large pictures being decoded ahead of the first editor; it reads
        bytes of the overrides above, so it goes before they do. */
    std::unique_ptr<PictureDecoder> pictureDecoder;
};

SkinState& getSkinState();

using SkinLock = std::scoped_lock<std::recursive_mutex>;

/** The current skin; an empty, non-public one is added when the table has
    none of that name, so that a getter in a missing skin sees an empty skin. */
Skin& getCurrentSkin (SkinState& state);

/** Waits for the pictures still being decoded and keeps those that decoded. */
void settlePendingPictures (SkinState& state);

/** The current skin's image cache, made when missing. */
SkinState::ImageCache& getCurrentImageCache (SkinState& state);
} // namespace velqo::gui::detail
