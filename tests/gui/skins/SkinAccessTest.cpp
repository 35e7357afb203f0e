/*
 * Loads small skin documents from fixture bytes and checks the free functions that read the
 * current skin: colours, rectangles, fonts, pictures and drawables. The usual order is to set the
 * bytes, load the skins, perhaps choose one, then read, because replaced bytes take effect only
 * after a release and a new load. The current skin and the caches are shared state behind these
 * functions, and getSkinCacheSizes tells which cache a call has filled. The GUI scale and the
 * OpenGL flag are separate shared values, so their tests put them back.
 */
#include "SkinTestSupport.h"

using namespace velqo::gui;
namespace fixture = velqo::test::fixtureResources;

namespace
{
using SkinAccess = velqo::test::SkinTest;

juce::Colour pixel (const juce::Image& image, int x = 0, int y = 0) { return image.getPixelAt (x, y); }

// The document replaces skins_json, and expected is both what setSkin returns and the current name
// afterwards.
struct SelectionCase
{
    const char* description;
    const char* document;
    const char* requested;
    const char* expected;
};

// SkinTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class SetSkinTest : public velqo::test::SkinTest,
                    public ::testing::WithParamInterface<SelectionCase>
{
};

// The text is the font entry as it stands in the skin document; the other two fields are what it
// must be split into.
struct FontCase
{
    const char* text;
    const char* family;
    float height;
};

class SkinFontTest : public velqo::test::SkinTest,
                     public ::testing::WithParamInterface<FontCase>
{
};

struct ScaleCase
{
    float stored;
    float expected;
};

class GUIScaleTest : public ::testing::TestWithParam<ScaleCase>
{
protected:
    // The scale outlives the test that stored it, so it goes back to 1 for the tests that follow.
    void TearDown() override { storeGUIScale (1.0f); }
};
} // namespace

TEST_P (SetSkinTest, MakesTheNamedOrTheFirstPublicSkinCurrent)
{
    // Must come before the load, which is when the document is read.
    fixture::set ("skins_json", GetParam().document);
    loadValidSkins();

    EXPECT_EQ (setSkin (GetParam().requested), GetParam().expected) << GetParam().description;
    EXPECT_EQ (getCurrentSkinName(), GetParam().expected);
}

// In the second case "Aa" comes first by name but is not public, so "Bright" is chosen. In the
// last one "dark" does not match "Dark", and the choice falls on the first public name, not on
// defaultSkin. A skin that is not public can still be asked for by name, but is never a fallback.
INSTANTIATE_TEST_SUITE_P (
    Skins, SetSkinTest,
    ::testing::Values (
        SelectionCase { "a public skin", R"({"defaultSkin": "Bright", "Bright": {"public": true}, "Dark": {"public": true}})", "Dark", "Dark" },
        SelectionCase { "no such skin: the first public in name order", R"({"defaultSkin": "Dark", "Dark": {"public": true}, "Bright": {"public": true}, "Aa": {"public": false}})", "Default", "Bright" },
        SelectionCase { "a non-public skin by its name", R"({"defaultSkin": "Bright", "Base": {"public": false}, "Bright": {"public": true}})", "Base", "Base" },
        SelectionCase { "no public skin: the current stays", R"({"defaultSkin": "Base", "Base": {"public": false}})", "Other", "Base" },
        SelectionCase { "names compare exactly", R"({"defaultSkin": "Dark", "Dark": {"public": true}, "Bright": {"public": true}})", "dark", "Bright" }));

TEST_F (SkinAccess, MissingColoursAndRectanglesAreAddedAsTheirFallbacks)
{
    loadValidSkins();

    EXPECT_EQ (getSkinColour ("bg"), juce::Colour (0xFF303030));
    EXPECT_EQ (getSkinColour ("nothing"), juce::Colour());
    // Reading a missing colour changes the skin: the key is now stored with the fallback, a
    // transparent black.
    EXPECT_EQ (findSkin ("Default")->colours.count ("nothing"), 1u);
    EXPECT_EQ (getOptionalSkinColour (""), std::nullopt);
    // An unknown key still gives a colour, so nullopt here means that no key was given, not that
    // the colour is missing.
    EXPECT_EQ (getOptionalSkinColour ("unknown"), juce::Colour());

    EXPECT_EQ (getSkinBounds ("plugin"), juce::Rectangle<int> (0, 0, 800, 332));
    // The order of these checks matters. getSkinBounds adds a missing key, so the optional lookup
    // gives nullopt before that call and an empty rectangle after it.
    EXPECT_EQ (getOptionalSkinBounds ("absent"), std::nullopt);
    EXPECT_FALSE (findSkin ("Default")->bounds.count ("absent")) << "optional lookups add nothing";
    EXPECT_EQ (getSkinBounds ("absent"), juce::Rectangle<int>());
    EXPECT_EQ (getOptionalSkinBounds ("absent"), juce::Rectangle<int>()) << "now present, empty";
}

TEST_F (SkinAccess, GettersFollowTheCurrentSkin)
{
    loadValidSkins();
    EXPECT_EQ (getSkinColour ("bg"), juce::Colour (0xFF303030));

    // Choosing another loaded skin is enough for the getters to change; no new load is needed.
    setSkin ("Bright");
    EXPECT_EQ (getSkinColour ("bg"), juce::Colour (0xFFD5DDDF));
    EXPECT_EQ (getSkinColour ("text_colour"), juce::Colour (0xFFFFFFFF));
}

TEST_P (SkinFontTest, SplitsAtTheFirstComma)
{
    // The case's text is put between the quotes of a JSON string, so it must not contain quotes or
    // backslashes.
    fixture::set ("skins_json", std::string (R"({"defaultSkin": "Default", "Default": {"public": true, "fonts": {"font": ")") + GetParam().text + "\"}}}");
    loadValidSkins();

    const auto font = getSkinFont ("font");
    EXPECT_EQ (font.family, juce::String (GetParam().family)) << GetParam().text;
    EXPECT_FLOAT_EQ (font.height, GetParam().height) << GetParam().text;
}

// Only the height tolerates spaces; " Avenir Next " keeps those around the family name. Without a
// comma, or with nothing but spaces after it, the height is 14. In "A, 12, 13" the rest after the
// first comma is " 12, 13", which reads as 12.
INSTANTIATE_TEST_SUITE_P (Fonts, SkinFontTest,
                          ::testing::Values (FontCase { "Work Sans Medium, 14", "Work Sans Medium", 14.0f },
                                             FontCase { "Gill Sans MT, 14.5", "Gill Sans MT", 14.5f },
                                             FontCase { " Avenir Next ,16 ", " Avenir Next ", 16.0f },
                                             FontCase { "No Height", "No Height", 14.0f },
                                             FontCase { "Empty Height,  ", "Empty Height", 14.0f },
                                             FontCase { "A, 12, 13", "A", 12.0f }));

TEST_F (SkinAccess, AMissingFontIsAddedEmptyAtFourteen)
{
    loadValidSkins();

    const auto font = getSkinFont ("absent");
    EXPECT_TRUE (font.family.isEmpty());
    EXPECT_FLOAT_EQ (font.height, 14.0f);
    // As with colours, the lookup stores its fallback in the skin.
    EXPECT_EQ (findSkin ("Default")->fonts.count ("absent"), 1u);
}

TEST_F (SkinAccess, FontFilesAreReadByFamily)
{
    loadValidSkins();

    const auto bytes = getSkinFontFile ("Work Sans Medium");
    // The bytes are handed out as they are, without being parsed as a font, so plain text serves
    // for the test.
    EXPECT_EQ (std::string (bytes.data, bytes.size), "not a font");
    EXPECT_TRUE (getSkinFontFile ("Comic Sans").isEmpty());
}

TEST_F (SkinAccess, PicturesAreCachedPerKeyAndTint)
{
    loadValidSkins();

    const auto plain = getSkinImage ("bell");
    ASSERT_EQ (plain.getWidth(), 16);
    EXPECT_EQ (pixel (plain).getAlpha(), 0x80);
    // Comparing juce::Image objects tells whether they share the same pixel data, not whether they
    // look alike, so equality proves that nothing was decoded again.
    EXPECT_TRUE (getSkinImage ("bell") == plain) << "served from the cache";

    // The tint's red, green and blue with the picture's alpha; the tint's own alpha is ignored.
    const auto tinted = getSkinImage ("bell", "icon_colour");
    EXPECT_FALSE (tinted == plain);
    const auto tintedPixel = pixel (tinted);
    EXPECT_EQ (tintedPixel.getAlpha(), 0x80);
    // With an alpha of 0x80 the stored green has only about half the steps, so a full 0xFF can
    // come back slightly lower after the division by alpha.
    EXPECT_GE (tintedPixel.getGreen(), 0xFC) << "premultiplied at half alpha";
    EXPECT_EQ (tintedPixel.getRed(), 0x00);
    // The plain and the tinted picture are separate entries under the same picture key.
    EXPECT_EQ (getSkinCacheSizes().cachedImages, 2u);

    // A missing or empty colour key gives a black picture of the same shape,
    // whatever was asked for before.
    for (const auto* colourKey : { "", "no_such_colour" })
    {
        const auto black = getSkinImage ("bell", std::string_view (colourKey));
        EXPECT_EQ (pixel (black).getAlpha(), 0x80) << colourKey;
        EXPECT_EQ (pixel (black).getBrightness(), 0.0f) << colourKey;
    }

    // Tinting has to work on a copy: the cached plain picture shares its pixels with earlier
    // callers and must look as before.
    EXPECT_EQ (pixel (getSkinImage ("bell")).getBrightness(), pixel (plain).getBrightness());
}

TEST_F (SkinAccess, AMissingKeyOrUndecodableBytesShowTheBrokenPicture)
{
    // Set before the load, so that the picture behind "velqo_logo" exists but cannot be decoded,
    // while the other key below is not in the skin at all.
    fixture::set ("logo_png", "not a picture");
    loadValidSkins();

    for (const auto* key : { "not_in_the_skin", "velqo_logo" })
    {
        const auto image = getSkinImage (key);
        // Both failures end in the same small magenta picture, so a caller gets something visible
        // and not an invalid image.
        ASSERT_EQ (image.getWidth(), 6) << key;
        EXPECT_EQ (pixel (image), juce::Colours::magenta) << key;
    }

    // Failures are stored as well, so drawing a broken key repeatedly does not repeat the work.
    EXPECT_EQ (getSkinCacheSizes().cachedImages, 2u) << "cached under the keys";
}

TEST_F (SkinAccess, FilmstripFramesAreSquaresOfTheStripHeight)
{
    // 3200 / 64 gives 50 frames, so 0 to 49 are valid, and both neighbours of that range must give
    // an invalid image.
    fixture::set ("knob_png", fixture::makePng (3200, 64, juce::Colours::white));
    loadValidSkins();
    const auto strip = getSkinImage ("knob");

    const auto first = getFilmstripFrame (0, strip, "knob");
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 64, 64));
    EXPECT_EQ (getFilmstripFrame (49, strip, "knob").getWidth(), 64);
    EXPECT_FALSE (getFilmstripFrame (50, strip, "knob").isValid());
    EXPECT_FALSE (getFilmstripFrame (-1, strip, "knob").isValid());
    // Asked for again after other frames and failed requests, the first frame is still the same
    // shared image.
    EXPECT_TRUE (getFilmstripFrame (0, strip, "knob") == first) << "served from the cache";
}

TEST_F (SkinAccess, FilmstripFramesCutTheRightPlace)
{
    loadValidSkins();
    const auto strip = getSkinImage ("knob");

    for (int frame = 0; frame < 4; ++frame)
    {
        const auto image = getFilmstripFrame (frame, strip, "knob");
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 8, 8));
        // The last pixel of a frame is the one that shows a cut that is off by one: frame 3 ends
        // at x = 3 * 8 + 7 = 31 of the strip.
        EXPECT_EQ (pixel (image, 7, 7), pixel (strip, frame * 8 + 7, 7)) << frame;
    }
}

TEST_F (SkinAccess, DrawablesAreMadeAnewAndTintedOnlyWithAColourKey)
{
    // Adds an SVG beside the inherited pictures, so that both kinds of drawable can be asked for.
    fixture::set ("skins_json", R"({"import": "common_json", "defaultSkin": "Default",
        "Default": {"public": true, "parents": ["CommonBase"], "images": {"vector": "vector.svg"}}})");
    loadValidSkins();

    EXPECT_NE (dynamic_cast<juce::DrawableImage*> (getSkinDrawable ("bell").get()), nullptr);
    EXPECT_NE (getSkinDrawable ("vector"), nullptr) << "SVG text gives a vector drawable";
    EXPECT_EQ (dynamic_cast<juce::DrawableImage*> (getSkinDrawable ("vector").get()), nullptr);
    // Tinting works on pixels and an SVG has none, so callers that pass a colour key must be ready
    // for a null pointer.
    EXPECT_EQ (getSkinDrawable ("vector", "icon_colour"), nullptr) << "an SVG is no picture to tint";

    // Kept in a variable because the pointer below refers to the object it owns.
    const auto tinted = getSkinDrawable ("bell", "icon_colour");
    const auto* image = dynamic_cast<juce::DrawableImage*> (tinted.get());
    ASSERT_NE (image, nullptr);
    EXPECT_GE (pixel (image->getImage()).getGreen(), 0xFC);
    // The bell's half transparency lies in its pixels; the drawable itself stays fully opaque, or
    // the picture would be faded twice.
    EXPECT_EQ (image->getOpacity(), 1.0f);

    // With no key there is no drawable to hold at all, which differs from an optional holding a
    // null pointer.
    EXPECT_FALSE (getOptionalSkinDrawable (std::nullopt).has_value());
    EXPECT_FALSE (getOptionalSkinDrawable ("").has_value());
    EXPECT_TRUE (getOptionalSkinDrawable ("bell").has_value());
    // getSkinDrawable keeps its results in the drawable cache and leaves the picture cache
    // untouched.
    EXPECT_EQ (getSkinCacheSizes().cachedImages, 0u) << "drawables are not cached";
}

TEST_F (SkinAccess, CachedDrawablesAreNewEachTimeOverPixelsDecodedOnce)
{
    fixture::set ("skins_json", R"({"import": "common_json", "defaultSkin": "Default",
        "Default": {"public": true, "parents": ["CommonBase"], "images": {"vector": "vector.svg"}}})");
    loadValidSkins();

    // Each call gives its caller an object of its own to change, while the pixels behind both are
    // one shared picture.
    const auto first = getCachedSkinDrawable ("bell", "icon_colour");
    const auto second = getCachedSkinDrawable ("bell", "icon_colour");
    const auto* a = dynamic_cast<juce::DrawableImage*> (first.get());
    const auto* b = dynamic_cast<juce::DrawableImage*> (second.get());
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_NE (a, b);
    EXPECT_EQ (a->getImage(), b->getImage()) << "one decoded, tinted picture";
    // Drawables made this way take their picture from the same cache as getSkinImage, so widgets
    // of both kinds share one decoded picture.
    EXPECT_EQ (a->getImage(), getSkinImage ("bell", "icon_colour"));
    EXPECT_GE (pixel (a->getImage()).getGreen(), 0xFC);
    const auto untinted = getCachedSkinDrawable ("bell", "");
    ASSERT_NE (dynamic_cast<juce::DrawableImage*> (untinted.get()), nullptr);
    EXPECT_EQ (dynamic_cast<juce::DrawableImage*> (untinted.get())->getImage(), getSkinImage ("bell"))
        << "an empty tint key leaves the picture untinted";
    EXPECT_NE (getCachedSkinDrawable ("vector"), nullptr);
    EXPECT_EQ (dynamic_cast<juce::DrawableImage*> (getCachedSkinDrawable ("vector").get()), nullptr) << "SVG stays a vector drawable";
}

TEST_F (SkinAccess, DrawablesAreCopiesOfOnePerSkinAndKeyUntilTheSkinsAreLoadedAgain)
{
    // Both skins inherit the same bell and differ only in the tint: that of "Red" has no green, so
    // the green channel tells which skin was used.
    fixture::set ("skins_json", R"({"import": "common_json", "defaultSkin": "Default",
        "Default": {"public": true, "parents": ["CommonBase"]},
        "Red": {"public": true, "parents": ["CommonBase"], "colours": {"icon_colour": "#FFFF0000"}}})");
    loadValidSkins();

    const auto greenOf = [] (const std::unique_ptr<juce::Drawable>& drawable) {
        const auto* image = dynamic_cast<juce::DrawableImage*> (drawable.get());
        // -1 lies outside the range 0 to 255 of a channel and marks a drawable that holds no
        // picture.
        return image != nullptr ? pixel (image->getImage()).getGreen() : -1;
    };

    auto first = getSkinDrawable ("bell", "icon_colour");
    // The copy is changed before the second request, so a change that reached the stored drawable
    // would show there. Casting to a reference throws if the type is wrong.
    dynamic_cast<juce::DrawableImage&> (*first).setOpacity (0.25f);
    const auto second = getSkinDrawable ("bell", "icon_colour");
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (dynamic_cast<juce::DrawableImage&> (*second).getOpacity(), 1.0f) << "a change to one copy reaches no other";
    EXPECT_GE (greenOf (second), 0xFC);
    // Two requests with the same skin, picture and colour key leave one entry.
    EXPECT_EQ (getSkinCacheSizes().cachedDrawables, 1u);

    setSkin ("Red");
    EXPECT_EQ (greenOf (getSkinDrawable ("bell", "icon_colour")), 0) << "the other skin's tint";
    EXPECT_NE (greenOf (getSkinDrawable ("bell")), 0) << "untinted is its own entry";
    // The entries are the tinted bell of each skin and the untinted one of "Red".
    EXPECT_EQ (getSkinCacheSizes().cachedDrawables, 3u);

    // New bytes reach drawables once the skins are loaded again.
    setSkin ("Default");
    // The new bell is pure red, so its green of 0 proves below that the new bytes were decoded.
    fixture::set ("bell_png", fixture::makePng (16, 12, juce::Colour (0xFFFF0000)));
    releaseSkins();
    EXPECT_EQ (getSkinCacheSizes().cachedDrawables, 0u);
    loadValidSkins();
    EXPECT_EQ (greenOf (getSkinDrawable ("bell")), 0);
}

TEST_F (SkinAccess, PicturesAreDecodedOncePerResourceAheadOrOnDemand)
{
    // "other_knob" names the same file as the inherited "knob", so two keys lead to one resource.
    fixture::set ("skins_json", R"({"import": "common_json", "defaultSkin": "Default",
        "Default": {"public": true, "parents": ["CommonBase"], "images": {"other_knob": "knob.png"}}})");
    fixture::set ("logo_png", "not a picture");
    loadValidSkins();

    prefetchSkinImages ({ "knob", "other_knob", "bell", "velqo_logo", "not_in_the_skin" });
    EXPECT_EQ (getSkinCacheSizes().decodedPictures, 2u) << "the knob once for both keys, the bell; nothing undecodable";
    // Prefetching only fills the store of decoded pictures, one per resource; an entry per key
    // appears when a picture is asked for.
    EXPECT_EQ (getSkinCacheSizes().cachedImages, 0u);

    const auto knob = getSkinImage ("knob");
    // Compares the pointers to the pixels, so equal copies would not pass.
    EXPECT_EQ (knob.getPixelData(), getSkinImage ("other_knob").getPixelData()) << "one picture shared by both keys";
    EXPECT_EQ (knob.getHeight(), 8);
    EXPECT_EQ (pixel (getSkinImage ("velqo_logo")), juce::Colours::magenta) << "still the broken picture";
    // Showing the broken picture adds one decoded picture to the two prefetched ones.
    EXPECT_EQ (getSkinCacheSizes().decodedPictures, 3u);

    // Pictures already decoded are skipped, so prefetching again costs no new decoding.
    prefetchSkinImages ({ "knob", "bell" });
    EXPECT_EQ (getSkinCacheSizes().decodedPictures, 3u);

    releaseSkins();
    EXPECT_EQ (getSkinCacheSizes().decodedPictures, 0u);

    // Bytes replaced while a picture is decoded ahead (an override folder, a
    // test) leave that decoding alone; the next load decodes the new ones.
    loadValidSkins();
    prefetchSkinImages ({ "knob" });
    fixture::set ("knob_png", fixture::makePng (3, 5, juce::Colours::red));
    // A height of 8 is the old knob; the replacement is 5 high and must not appear before the
    // skins were released and loaded again.
    EXPECT_EQ (getSkinImage ("knob").getHeight(), 8);
    releaseSkins();
    loadValidSkins();
    EXPECT_EQ (getSkinImage ("knob").getHeight(), 5);
    releaseSkins();
}

TEST_F (SkinAccess, AnImageRequestWithoutACacheForTheCurrentSkinDoesNotFail)
{
    // This skin lists no pictures and imports nothing, so the request below has nothing to find,
    // yet must return a drawable image.
    fixture::set ("skins_json", R"({"Default": {"public": true}})");
    loadValidSkins();
    setSkin ("Default");

    EXPECT_TRUE (getSkinImage ("bell").isValid());
}

TEST_P (GUIScaleTest, KeepsOnlyFiniteScalesAboveZero)
{
    storeGUIScale (GetParam().stored);
    EXPECT_EQ (getGUIScale(), GetParam().expected);
    // The thinning distance follows the scale that was kept, not the one passed in: 1.5 gives
    // 0.03, and a rejected value gives 0.02.
    EXPECT_FLOAT_EQ (getCurveThinningDistance(), GetParam().expected * 0.02f);
}

// Not-a-number fails every comparison, but infinity is greater than zero, so a plain test for
// positive values would let it through.
INSTANTIATE_TEST_SUITE_P (Scales, GUIScaleTest,
                          ::testing::Values (ScaleCase { 1.5f, 1.5f },
                                             ScaleCase { 0.0f, 1.0f },
                                             ScaleCase { -2.0f, 1.0f },
                                             ScaleCase { std::numeric_limits<float>::quiet_NaN(), 1.0f },
                                             ScaleCase { std::numeric_limits<float>::infinity(), 1.0f },
                                             ScaleCase { 0.7f, 0.7f }));

TEST (GUIScale, ScalesEachNumberOnItsOwn)
{
    // The products 3.5, 4.9, 23.1 and 7 each lose their fraction. Position and size are cut
    // separately, so the right edge lands on 3 + 23 = 26 here.
    EXPECT_EQ (scaleBounds ({ 5, 7, 33, 10 }, 0.7f), juce::Rectangle<int> (3, 4, 23, 7));
    // -3.5 becomes -3, where rounding down would give -4.
    EXPECT_EQ (scaleBounds ({ -5, 7, 33, 10 }, 0.7f), juce::Rectangle<int> (-3, 4, 23, 7)) << "toward zero";
    EXPECT_EQ (scaleBounds ({ 0, 32, 800, 334 }, 2.0f), juce::Rectangle<int> (0, 64, 1600, 668));
}

TEST (OpenGLFlag, IsSetAndCleared)
{
    // The flag is shared, so this expects that nothing earlier left it set; the test clears it
    // again at its end.
    EXPECT_FALSE (isOpenGLActive());
    setOpenGLActive (true);
    EXPECT_TRUE (isOpenGLActive());
    setOpenGLActive (false);
    EXPECT_FALSE (isOpenGLActive());
}
