#include "gui/skins/SkinAccess.h"

#include "gui/skins/SkinImages.h"
#include "gui/skins/SkinState.h"

#include <cstring>
#include <algorithm>
#include <future>
#include <string>
#include <system_error>
#include <utility>

namespace velqo::gui
{
namespace
{
    using detail::SkinLock;

    template <typename Value>
    Value& getOrAdd (Skin::Map<Value>& map, std::string_view key, Value fallback)
    {
        if (const auto found = map.find (key); found != map.end())
            return found->second;

        return map.emplace (std::string (key), std::move (fallback)).first->second;
    }

    ResourceId getImageOrBroken (const Skin& skin, std::string_view key)
    {
        if (const auto id = findSkinImageIndex (skin, key))
            return *id;

        return findResourceIndex ("broken_png").value_or (getNoResource());
    }

    /** The picture of a resource; broken_png's when it does not decode. */
    juce::Image decodeOrBroken (ResourceId id)
    {
        const auto isUsable = [] (const juce::Image& image) {
            return image.isValid() && image.getWidth() >= 1 && image.getHeight() >= 1;
        };

        if (auto image = loadSkinImage (getSkinResource (id)); isUsable (image))
            return image;

        if (const auto broken = findResourceIndex ("broken_png"))
            if (auto image = loadSkinImage (getSkinResource (*broken)); isUsable (image))
                return image;

        return {};
    }

    bool isUsablePicture (const juce::Image& image) { return image.isValid() && image.getWidth() >= 1 && image.getHeight() >= 1; }

    void keepStripFrames (detail::SkinState& state, const juce::Image& strip, std::vector<juce::Image> frames)
    {
        if (! frames.empty())
            state.stripFrames.insert_or_assign (strip.getPixelData(), std::move (frames));
    }

    /** The resource's picture, decoded once until the skins are loaded again. */
    juce::Image decodeShared (detail::SkinState& state, ResourceId id)
    {
        if (const auto found = state.decodedPictures.find (id); found != state.decodedPictures.end())
            return found->second;

        // Decoded ahead: waits only for what the worker has not finished.
        if (const auto pending = state.pendingPictures.find (id); pending != state.pendingPictures.end())
        {
            auto image = pending->second.get();
            state.pendingPictures.erase (pending);

            if (isUsablePicture (image))
            {
                state.decodedPictures.emplace (id, image);
                return image;
            }
        }

        if (state.pictureDecoder != nullptr)
        {
            if (auto ahead = state.pictureDecoder->take (id); ahead.has_value() && isUsablePicture (*ahead))
            {
                keepStripFrames (state, *ahead, state.pictureDecoder->takeFrames (id));
                return state.decodedPictures.emplace (id, std::move (*ahead)).first->second;
            }
        }

        auto image = decodeOrBroken (id);
        state.decodedPictures.emplace (id, image);
        return image;
    }
} // namespace

//==============================================================================
std::string setSkin (const juce::String& name)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    if (const auto found = state.table.find (name.toStdString()); found != state.table.end())
    {
        state.currentSkinName = found->first;
    }
    else
    {
        for (const auto& [skinName, skin] : state.table)
        {
            if (skin.isPublic)
            {
                state.currentSkinName = skinName;
                break;
            }
        }
    }

    detail::getCurrentImageCache (state);
    return state.currentSkinName;
}

std::string getCurrentSkinName()
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);
    return state.currentSkinName;
}

std::vector<std::string> getPublicSkinNames()
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    std::vector<std::string> names;

    for (const auto& [name, skin] : state.table)
        if (skin.isPublic)
            names.push_back (name);

    return names;
}

//==============================================================================
juce::Colour getSkinColour (std::string_view key)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);
    return getOrAdd (detail::getCurrentSkin (state).colours, key, juce::Colour());
}

std::optional<juce::Colour> getOptionalSkinColour (std::string_view key)
{
    if (key.empty())
        return std::nullopt;

    return getSkinColour (key);
}

juce::Rectangle<int> getSkinBounds (std::string_view key)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);
    return getOrAdd (detail::getCurrentSkin (state).bounds, key, juce::Rectangle<int>());
}

std::optional<juce::Rectangle<int>> getOptionalSkinBounds (std::string_view key)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    const auto& bounds = detail::getCurrentSkin (state).bounds;

    if (const auto found = bounds.find (key); found != bounds.end())
        return found->second;

    return std::nullopt;
}

SkinFont getSkinFont (std::string_view key)
{
    juce::String text;

    {
        auto& state = detail::getSkinState();
        const SkinLock lock (state.mutex);
        text = getOrAdd (detail::getCurrentSkin (state).fonts, key, juce::String());
    }

    const auto comma = text.indexOfChar (',');

    if (comma < 0)
        return { text, 14.0f };

    const auto heightText = text.substring (comma + 1).trim();
    return { text.substring (0, comma), heightText.isEmpty() ? 14.0f : heightText.getFloatValue() };
}

ResourceData getSkinFontFile (const juce::String& family)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    const auto& fontFiles = detail::getCurrentSkin (state).fontFiles;
    const auto found = fontFiles.find (family.toStdString());

    if (found == fontFiles.end())
        return {};

    if (const auto id = findResourceIndex (toResourceName (found->second.toStdString())))
        return getSkinResource (*id);

    return {};
}

//==============================================================================
juce::Image getSkinImage (std::string_view key, std::optional<std::string_view> colourKey)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    // An empty colour key still tints (black): it must not share the untinted entry.
    auto cacheKey = std::string (key) + ":" + std::string (colourKey.value_or (std::string_view {}));

    if (colourKey.has_value() && colourKey->empty())
        cacheKey += ":";
    auto& cache = detail::getCurrentImageCache (state);

    if (const auto cached = cache.find (cacheKey); cached != cache.end())
        return cached->second;

    auto image = decodeShared (state, getImageOrBroken (detail::getCurrentSkin (state), key));

    if (colourKey.has_value())
        image = tintImage (image, getSkinColour (*colourKey));

    // getSkinColour may have added the colour; the cache itself is untouched.
    return cache.insert_or_assign (std::move (cacheKey), image).first->second;
}

juce::Image getFilmstripFrame (int frame, const juce::Image& strip, std::string_view key)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    auto cacheKey = std::string (key) + "#" + std::to_string (frame);
    auto& cache = detail::getCurrentImageCache (state);

    if (const auto cached = cache.find (cacheKey); cached != cache.end())
        return cached->second;

    // A strip the decoder cut already: its frames, shared.
    if (const auto cut = state.stripFrames.find (strip.getPixelData());
        cut != state.stripFrames.end() && frame >= 0 && static_cast<std::size_t> (frame) < cut->second.size())
        return cache.insert_or_assign (std::move (cacheKey), cut->second[static_cast<std::size_t> (frame)]).first->second;

    auto copy = cutFilmstripFrame (strip, frame);
    if (! copy.isValid())
        return {};

    return cache.insert_or_assign (std::move (cacheKey), copy).first->second;
}

void cacheFilmstripFrames (const juce::Image& strip, std::string_view key)
{
    if (! strip.isValid() || strip.getHeight() <= 0)
        return;

    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);
    // An empty picture under "key#*" marks a strip whose frames are all cached.
    auto& cache = detail::getCurrentImageCache (state);
    auto marker = std::string (key) + "#*";
    if (cache.find (marker) != cache.end())
        return;

    for (int frame = 0, count = strip.getWidth() / strip.getHeight(); frame < count; ++frame)
        getFilmstripFrame (frame, strip, key);
    cache.insert_or_assign (std::move (marker), juce::Image());
}

std::unique_ptr<juce::Drawable> getSkinDrawable (std::string_view key, std::optional<std::string_view> colourKey)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    const auto tinted = colourKey.has_value() && ! colourKey->empty();
    auto cacheKey = std::string (key);

    if (tinted)
        cacheKey += ":" + std::string (*colourKey);

    auto& cache = state.drawableCache[state.currentSkinName];

    if (const auto cached = cache.find (cacheKey); cached != cache.end())
        return cached->second != nullptr ? cached->second->createCopy() : nullptr;

    const auto bytes = getSkinResource (getImageOrBroken (detail::getCurrentSkin (state), key));
    auto drawable = tinted ? makeTintedDrawable (bytes, getSkinColour (*colourKey)) : makeDrawable (bytes);
    auto copy = drawable != nullptr ? drawable->createCopy() : nullptr;
    cache.insert_or_assign (std::move (cacheKey), std::move (drawable));
    return copy;
}

std::unique_ptr<juce::Drawable> getCachedSkinDrawable (std::string_view key, std::optional<std::string_view> colourKey)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    const auto bytes = getSkinResource (getImageOrBroken (detail::getCurrentSkin (state), key));
    static constexpr unsigned char pngSignature[] { 0x89, 'P', 'N', 'G' };

    if (bytes.size < sizeof (pngSignature) || std::memcmp (bytes.data, pngSignature, sizeof (pngSignature)) != 0)
        return getSkinDrawable (key, colourKey);

    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (getSkinImage (key, colourKey.has_value() && ! colourKey->empty() ? colourKey : std::nullopt));
    return drawable;
}

std::optional<std::unique_ptr<juce::Drawable>> getOptionalSkinDrawable (std::optional<std::string_view> key,
                                                                         std::optional<std::string_view> colourKey)
{
    if (! key.has_value() || key->empty())
        return std::nullopt;

    return getSkinDrawable (*key, colourKey);
}

void decodeLargeSkinPicturesAhead()
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    if (state.userCount < 1 || state.pictureDecoder != nullptr)
        return;

    // Only the large ones (a millisecond or more each here): the small ones
    // decode in a fraction of a millisecond. A PNG's time goes with its
    // pixels, whatever its file size; other formats are judged by their bytes.
    constexpr std::size_t largeBytes = 32 * 1024;
    constexpr std::int64_t largePixels = 100'000;
    struct Candidate
    {
        detail::PictureDecoder::Picture picture;
        std::int64_t cost;
    };
    std::vector<Candidate> candidates;

    for (const auto& [key, id] : detail::getCurrentSkin (state).images)
    {
        const auto bytes = getSkinResource (id);
        const auto pixels = getPngPixelCount (bytes);
        if ((pixels < largePixels && bytes.size < largeBytes) || state.decodedPictures.count (id) > 0
            || state.pendingPictures.count (id) > 0
            || std::any_of (candidates.begin(), candidates.end(), [id = id] (const auto& entry) { return entry.picture.first == id; }))
            continue;
        // About one pixel's decoding per byte of other formats.
        candidates.push_back ({ { id, bytes }, pixels > 0 ? pixels : static_cast<std::int64_t> (bytes.size) });
    }

    // The longest first, so that the two workers finish close together.
    std::sort (candidates.begin(), candidates.end(), [] (const auto& a, const auto& b) { return a.cost > b.cost; });
    std::vector<detail::PictureDecoder::Picture> pictures;
    for (const auto& candidate : candidates)
        pictures.push_back (candidate.picture);
    state.pictureDecoder = std::make_unique<detail::PictureDecoder> (std::move (pictures), 2);
}

void prefetchSkinImages (std::initializer_list<std::string_view> keys)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    std::vector<std::pair<ResourceId, ResourceData>> pending;
    const auto& skin = detail::getCurrentSkin (state);

    for (const auto key : keys)
    {
        const auto id = findSkinImageIndex (skin, key);

        if (! id.has_value() || state.decodedPictures.count (*id) > 0 || state.pendingPictures.count (*id) > 0
            || std::any_of (pending.begin(), pending.end(), [&id] (const auto& entry) { return entry.first == *id; }))
            continue;

        // Decoded, or being decoded, ahead: taken from there.
        if (state.pictureDecoder != nullptr)
            if (auto ahead = state.pictureDecoder->take (*id); ahead.has_value() && isUsablePicture (*ahead))
            {
                keepStripFrames (state, *ahead, state.pictureDecoder->takeFrames (*id));
                state.decodedPictures.emplace (*id, std::move (*ahead));
                continue;
            }

        pending.emplace_back (*id, getSkinResource (*id));
    }

    // The workers decode copies of the bytes, which the caller may replace
    // (overrides, tests) while it goes on building. Whatever fails is left
    // to getSkinImage, which shows the broken picture.
    try
    {
        for (const auto& [id, bytes] : pending)
        {
            auto decode = [copy = bytes.isEmpty() ? std::string() : std::string (bytes.data, bytes.size)]
            { return loadSkinImage ({ copy.data(), copy.size() }); };
            state.pendingPictures.emplace (id, std::async (std::launch::async, std::move (decode)).share());
        }
    }
    catch (const std::system_error&)
    {
    }
}

std::optional<ResourceId> findSkinImageIndex (const Skin& skin, std::string_view key)
{
    if (const auto found = skin.images.find (key); found != skin.images.end())
        return found->second;

    return std::nullopt;
}

//==============================================================================
std::vector<std::string> getSkinNames()
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    std::vector<std::string> names;

    for (const auto& [name, skin] : state.table)
        names.push_back (name);

    return names;
}

std::optional<Skin> findSkin (std::string_view name)
{
    auto& state = detail::getSkinState();
    const SkinLock lock (state.mutex);

    if (const auto found = state.table.find (name); found != state.table.end())
        return found->second;

    return std::nullopt;
}
} // namespace velqo::gui
