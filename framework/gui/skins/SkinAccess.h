#pragma once

#include "gui/skins/Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** The skins: how every widget, panel and editor takes its look.

    One skin is current for the whole process (one copy per loaded plug-in
    library, shared by all its instances); the getters below read it by key.
    No getter fails: a missing colour is transparent black, a missing
    rectangle empty, a missing font an empty family at height 14, a missing
    or undecodable picture the broken_png picture, a missing font file no
    bytes. Getters that add what they miss say so.

    Everything here locks one process-wide recursive mutex for its whole call
    and may be called on any thread; widgets call it on the message thread.
    Pictures, tinted pictures and film-strip frames are decoded once per skin
    and cache key and then served from the cache, so paint code may call the
    image getters freely; drawables are made anew on every call (make them
    when building a widget or when its look and feel changes, never in paint).

    The keys are short texts such as "bg", "knob_primary", "header"; each
    widget documents the keys it reads. Rectangles are unscaled: multiply them
    with the GUI scale (GUIScale.h) before laying out. */
namespace velqo::gui
{
//==============================================================================
// Lifecycle: the processor base loads the skins in its constructor and
// releases them in its destructor, on whatever thread the host uses.

/** Counts one more user of the skins. The first user after none reads the
    developer override (VELQO_RES_FROM_MONOREPO, ResourceOverrides.h) and the
    product's skin documents and makes the document's default skin ("Default"
    when it names none) current; later users only count.

    Never throws. When a document fails to load (it is not JSON or breaks the
    format), the loader drops the override, loads the embedded documents
    instead and reports the problem in the result; should those fail too, the
    skins read until the failure stay and every getter falls back as
    described above. The user is counted in every case: balance each call
    with releaseSkins. */
juce::Result loadSkins();

/** Counts one user less; the last one empties the skin table, the image
    cache and the overrides and clears the current skin's name. The default
    skin's name and the GUI scale are kept. */
void releaseSkins();

/** Starts decoding the current skin's large pictures on worker threads, so
    that the first editor of a process finds them decoded; the last release
    stops them. Does nothing without users or when already started. */
void decodeLargeSkinPicturesAhead();

/** How many users the skins have. */
int getSkinUserCount();

//==============================================================================
// Selection

/** Makes the skin of that exact name current (public or not) and returns the
    name that became current: when the table has no such skin, the first
    public skin in name order; when there is none, the current one stays.
    Called by the look and feel's constructor with the editor's choice. */
std::string setSkin (const juce::String& name);

/** The current skin's name; empty while the skins are not loaded. */
std::string getCurrentSkinName();

/** The names of the public skins, in name order (the skin menu). */
std::vector<std::string> getPublicSkinNames();

//==============================================================================
// Access by key, in the current skin

/** The colour of that key; a missing key gives transparent black (all four
    channels 0) and is added to the skin with that value. */
juce::Colour getSkinColour (std::string_view key);

/** Nothing for an empty key; otherwise getSkinColour, so that a missing key
    gives transparent black, not nothing. */
std::optional<juce::Colour> getOptionalSkinColour (std::string_view key);

/** The rectangle of that key, unscaled; a missing key gives the empty
    rectangle (0, 0, 0, 0) and is added with that value. */
juce::Rectangle<int> getSkinBounds (std::string_view key);

/** The rectangle when the skin has the key (also one added by
    getSkinBounds), nothing otherwise; adds nothing. */
std::optional<juce::Rectangle<int>> getOptionalSkinBounds (std::string_view key);

/** The font of that key: the text before its first "," as the family (not
    trimmed; all of the text without a comma), the trimmed text after it as
    the height, 14 when that is empty or there is no comma. "Work Sans Medium,
    14.5" gives "Work Sans Medium" and 14.5. A missing key is added with an
    empty text and gives an empty family at 14. */
SkinFont getSkinFont (std::string_view key);

/** The bytes of the font file the skin's "fontFiles" names for that family
    (the file name turned into a resource name); (null, 0) when the family has
    no entry or the file is no resource. Copy them at once: the look and feel
    builds its typeface from them. */
ResourceData getSkinFontFile (const juce::String& family);

/** The picture of that key, decoded once and cached under "key:colourKey"
    ("key:" without a colour key, "key::" with an empty one).
    A key the skin lacks, and bytes that do not decode to a picture of at
    least 1 x 1 pixels, give the broken_png picture (cached under the key).
    With a colour key (even an empty one) every pixel takes that colour's red,
    green and blue and keeps its own alpha: the colour's alpha is ignored, and
    a missing colour gives a black picture of the same shape.
    The image shares its pixels with the cache: treat it as read-only. */
juce::Image getSkinImage (std::string_view key, std::optional<std::string_view> colourKey = std::nullopt);

/** Frame `frame` of a horizontal film strip of square frames: the square of
    the strip's height at x = frame x height, clipped to the strip, copied and
    cached under "key#frame"; a frame outside the strip is a null image. The
    key, not the strip, names the cache entry: pass the strip of that key,
    getSkinImage (key). */
juce::Image getFilmstripFrame (int frame, const juce::Image& strip, std::string_view key);

/** Caches every frame of the strip as getFilmstripFrame does, once per key
    until the skin's pictures are cleared: each knob of a strip asks for it
    when its look and feel changes. */
void cacheFilmstripFrames (const juce::Image& strip, std::string_view key);

/** A new drawable of the key's picture (broken_png when the skin lacks the
    key). With a colour key that is not empty, the picture tinted as
    getSkinImage does, in a juce::DrawableImage at full opacity (null when the
    bytes are no picture); otherwise juce::Drawable::createFromImageData over
    the bytes, so SVG text gives a vector drawable. Each call gives a copy of
    one drawable made per skin and key, until the skins are released or
    loaded again. Locks the skin mutex. */
std::unique_ptr<juce::Drawable> getSkinDrawable (std::string_view key, std::optional<std::string_view> colourKey = std::nullopt);

/** As getSkinDrawable, a new drawable each call, but a picture's pixels come
    from the skin's cache, decoded and tinted once per skin: for widgets that
    an editor builds by the hundred each time it opens. SVG text is read
    anew, as getSkinDrawable does. */
std::unique_ptr<juce::Drawable> getCachedSkinDrawable (std::string_view key, std::optional<std::string_view> colourKey = std::nullopt);

/** Nothing when the key is absent or empty, else getSkinDrawable. */
std::optional<std::unique_ptr<juce::Drawable>> getOptionalSkinDrawable (std::optional<std::string_view> key,
                                                                         std::optional<std::string_view> colourKey = std::nullopt);

/** Starts decoding the current skin's pictures of those keys that no key
    has decoded yet, side by side on worker threads, for getSkinImage to
    find: the large film strips and backgrounds of a first editor. Returns
    at once; getSkinImage waits only for a picture not decoded yet. */
void prefetchSkinImages (std::initializer_list<std::string_view> keys);

/** The skin's picture of that key, adding nothing. */
std::optional<ResourceId> findSkinImageIndex (const Skin& skin, std::string_view key);

//==============================================================================
// Whole skins, for tools and tests (contact sheets, checks over the data).

/** Every skin's name, public or not, in name order. */
std::vector<std::string> getSkinNames();

/** A copy of the skin of that name, as it stands in the table; nothing when
    the table has no such skin. Adds nothing. */
std::optional<Skin> findSkin (std::string_view name);

/** What the process holds at the moment. */
struct SkinCacheSizes
{
    int users = 0;
    std::size_t skins = 0;
    std::size_t cachedImages = 0;   ///< over every skin
    std::size_t cachedDrawables = 0; ///< over every skin
    std::size_t decodedPictures = 0; ///< one per resource, shared by keys and skins
    std::size_t overrides = 0;
};

SkinCacheSizes getSkinCacheSizes();
} // namespace velqo::gui
