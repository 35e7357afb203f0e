/*
 * Loads the product's skins and checks what a user interface would read from them: names,
 * pictures, colours and rectangles. The fixture loads before each test and releases after it, so a
 * setSkin call in one test does not rely on another's state. Most picture checks go from a skin's
 * key to a resource id and from there to a decoded image, which is then measured pixel by pixel.
 * The load time is measured outside the fixture, since that test has to do its own loading and
 * releasing.
 */
#include "ProductResources.h"
#include "ResourceExpectations.h"

#include "gui/skins/SkinAccess.h"
#include "gui/skins/SkinImages.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace velqo::gui;

namespace
{
/** The product's skins as the first processor loads them. */
class SkinData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto result = loadSkins();
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    void TearDown() override { releaseSkins(); }

    // Returns a copy. An unknown name is recorded as a failure and yields an empty Skin, so loops
    // over its maps do nothing, whereas at() on them throws.
    static Skin skin (std::string_view name)
    {
        auto found = findSkin (name);
        EXPECT_TRUE (found.has_value()) << name;
        return found.value_or (Skin {});
    }

    static std::string imageFile (std::string_view skinName, std::string_view key)
    {
        const auto id = findSkinImageIndex (skin (skinName), key);
        return id.has_value() ? std::string (getResourceName (*id)) : "(none)";
    }
};

// Looks at both the key and the resource, since a knob strip may be used under a key that does not
// mention a knob. "knob" matches anywhere in the name, the indicator by its full name alone.
bool isFilmStrip (std::string_view key, std::string_view resource)
{
    return key.find ("knob") != std::string_view::npos || key == "modulation_indicator"
           || resource.find ("knob") != std::string_view::npos || resource == "modulation_indicator_png";
}

/** The rectangles the framework's editor and panels read of every product. */
const char* const frameworkBoundsKeys[] {
    "plugin", "plugin_expanded", "header", "header_background", "editor", "editor_expanded",
    "camera_algo", "camera_attack", "camera_box", "camera_combo", "camera_kind_combo", "camera_preview", "camera_release",
    "generator_bpm_division", "generator_bpm_toggle", "generator_bpm_type", "generator_frequency", "generator_sync",
    "generator_sync_bpm_box", "macro_2d", "macro_amount", "macro_skew", "macro_skew_box", "macro_smooth",
    "modulation_amount_slider", "modulation_board_closed", "modulation_board_open", "modulation_skew_amount_box",
    "modulation_skew_amount_slider", "plugin_background"
};
} // namespace

TEST_F (SkinData, OffersTheProductsPublicSkinsAndStartsInItsDefault)
{
    const auto& expected = velqo::test::getExpectedResources();
    EXPECT_EQ (getPublicSkinNames(), expected.publicSkins);
    EXPECT_EQ (getCurrentSkinName(), expected.defaultSkin);
    // A product whose list ends in Performance has no Default skin, and asking for it there must
    // give Bright.
    EXPECT_EQ (setSkin ("Default"), expected.publicSkins.back() == "Performance" ? "Bright" : "Default");
}

TEST (SkinLoading, TakesUnderTenMilliseconds)
{
    // What a processor's constructor pays when it is the first: the fastest of
    // a few loads, as the machine's other work only ever adds to it.
    if (velqo::test::underSanitizer)
        GTEST_SKIP() << "a figure of the optimised build";
    double fastest = 1.0e9;

    for (int load = 0; load < 5; ++load)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        const auto result = loadSkins();
        // The clock is read before releaseSkins, so releasing is not part of the figure. Releasing
        // in each pass makes the next one load afresh, and doing so ahead of the assertion leaves
        // nothing loaded when a load fails.
        fastest = std::min (fastest, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0);
        releaseSkins();
        ASSERT_TRUE (result.wasOk());
    }

    RecordProperty ("loadSkinsMilliseconds", juce::String (fastest, 3).toStdString());
    EXPECT_LT (fastest, 10.0);
}

TEST_F (SkinData, EveryImageKeyOfEverySkinIsAPictureThatDecodes)
{
    const auto errorPicture = findResourceIndex ("error_png");
    const auto brokenPicture = findResourceIndex ("broken_png");
    // Skins and keys can share a picture; keeping the decoded images by id decodes each one once.
    std::map<ResourceId, juce::Image> decoded;

    for (const auto& name : getSkinNames())
    {
        // The loop binds to a data member of the returned temporary, which keeps the whole Skin
        // alive until the loop ends. Going through a function that returns a reference would not
        // extend its life.
        for (const auto& [key, id] : skin (name).images)
        {
            const auto resource = std::string (getResourceName (id));
            SCOPED_TRACE (name + " " + key + " " + resource);

            // The error picture is accepted under the key "error" alone; any other key that
            // resolves to it fails.
            EXPECT_TRUE (id != errorPicture || key == "error") << "names no picture of the table";
            EXPECT_NE (id, brokenPicture);

            if (decoded.count (id) == 0)
                decoded[id] = loadSkinImage (getSkinResource (id));

            const auto& image = decoded[id];
            // Fatal also because the strip checks below divide by the height.
            ASSERT_TRUE (image.isValid() && image.getWidth() >= 1 && image.getHeight() >= 1) << "does not decode";

            if (isFilmStrip (key, resource))
            {
                // Frames are squares side by side, as wide as the strip is high: 6400 x 100 would
                // be 64 frames, while 6450 x 100 leaves a remainder of 50 and fails.
                EXPECT_EQ (image.getWidth() % image.getHeight(), 0) << image.getWidth() << " x " << image.getHeight();
                EXPECT_GE (image.getWidth() / image.getHeight(), 2) << "a strip of one frame";
            }
        }
    }
}

namespace
{
/** Where, as a clockwise angle from twelve o'clock in degrees, the weight of a
    square frame lies about its centre; each pixel weighs what the function
    gives it. Nothing when the frame has no weight. */
template <typename Weight>
std::optional<double> angleOfWeight (int side, Weight&& weight)
{
    double x = 0.0, y = 0.0, total = 0.0;

    for (int row = 0; row < side; ++row)
    {
        for (int column = 0; column < side; ++column)
        {
            const auto w = weight (column, row);
            // Half a pixel is added to measure from pixel centres, which keeps the offsets
            // symmetrical: for a side of 4 they are -1.5, -0.5, 0.5 and 1.5.
            x += w * (column + 0.5 - side / 2.0);
            y += w * (row + 0.5 - side / 2.0);
            total += w;
        }
    }

    // A weight spread evenly about the centre has no direction either; its tiny remainder would
    // give an arbitrary angle. The limit is relative to the total, so it does not depend on how
    // heavy the frame is.
    if (total <= 0.0 || std::hypot (x, y) < 1.0e-6 * total)
        return std::nullopt;

    // Rows grow downwards, hence the negated y: a weight straight up gives atan2(0, 1), which is
    // 0, and one to the right gives 90. One to the left gives -90, which becomes 270.
    const auto degrees = std::atan2 (x, -y) * 180.0 / juce::MathConstants<double>::pi;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// The shorter way round the circle: 359 and 2 differ by 357, which gives 3. A plain difference
// would fail marks close to twelve o'clock.
double angularDistance (double a, double b)
{
    const auto d = std::fmod (std::abs (a - b), 360.0);
    return std::min (d, 360.0 - d);
}
} // namespace

TEST_F (SkinData, KnobStripsTurnClockwiseFromTwelveFrameByFrame)
{
    // Frame i is the knob turned i/N of a clockwise turn from twelve o'clock,
    // as the knobs and the modulation ring read them. The indicator is a mark
    // on a clear frame: its frame i lies at i/N of a turn. Within a knob's
    // body only its pointer moves, so what changes there from one frame to
    // the next lies halfway between their two turns.
    std::set<ResourceId> strips;

    for (const auto& name : getSkinNames())
        for (const auto& [key, id] : skin (name).images)
            if (isFilmStrip (key, getResourceName (id)))
                strips.insert (id);

    // Keeps the loop below from passing with nothing to measure.
    ASSERT_GE (strips.size(), 2u);

    for (const auto id : strips)
    {
        const auto resource = std::string (getResourceName (id));
        SCOPED_TRACE (resource);

        const auto strip = loadSkinImage (getSkinResource (id)).convertedToFormat (juce::Image::ARGB);
        ASSERT_TRUE (strip.isValid());
        const auto side = strip.getHeight();
        const auto frames = strip.getWidth() / side;
        const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);
        // Translates a position within a frame to one in the strip.
        const auto at = [&] (int frame, int column, int row) { return pixels.getPixelColour (frame * side + column, row); };
        const auto bodyRadius = 0.3 * side;   // inside the value arc's ring
        const auto isIndicator = resource == "modulation_indicator_png";

        for (int frame = 0; frame < frames; ++frame)
        {
            // The last frame is compared with frame 0, closing the turn.
            const auto next = (frame + 1) % frames;

            const auto angle = isIndicator
                                   ? angleOfWeight (side, [&] (int column, int row) { return at (frame, column, row).getFloatAlpha(); })
                                   : angleOfWeight (side, [&] (int column, int row) {
                                         if (std::hypot (column + 0.5 - side / 2.0, row + 0.5 - side / 2.0) > bodyRadius)
                                             return 0.0f;

                                         // Colours are multiplied by their alpha, so a colour
                                         // hidden in a clear pixel does not count as a change. The
                                         // alpha difference is added so that a black mark
                                         // appearing on a clear ground still has weight.
                                         const auto a = at (frame, column, row), b = at (next, column, row);
                                         return std::abs (a.getFloatRed() * a.getFloatAlpha() - b.getFloatRed() * b.getFloatAlpha())
                                                + std::abs (a.getFloatGreen() * a.getFloatAlpha() - b.getFloatGreen() * b.getFloatAlpha())
                                                + std::abs (a.getFloatBlue() * a.getFloatAlpha() - b.getFloatBlue() * b.getFloatAlpha())
                                                + std::abs (a.getFloatAlpha() - b.getFloatAlpha());
                                     });

            // With 64 frames, frame 16 of the indicator is expected at 90 degrees. For a knob it
            // is 360 * 16.5 / 64, about 92.8, because the change between frames 16 and 17 is what
            // gets measured.
            const auto expected = 360.0 * (frame + (isIndicator ? 0.0 : 0.5)) / frames;
            ASSERT_TRUE (angle.has_value()) << "frame " << frame << " shows nothing that moves";
            EXPECT_LT (angularDistance (*angle, expected), 3.0) << "frame " << frame << " at " << *angle << " degrees, not " << expected;
        }
    }
}

TEST_F (SkinData, EveryXYGradientHasFourClearlyDifferentCorners)
{
    // The corners are the colours of the curves A to D.
    for (const auto& name : getPublicSkinNames())
    {
        const auto gradient = findSkinImageIndex (skin (name), "xy_gradient");
        ASSERT_TRUE (gradient.has_value()) << name;

        const auto image = loadSkinImage (getSkinResource (*gradient));
        ASSERT_TRUE (image.isValid()) << name;

        // Samples two pixels in from the edges. The right and bottom of a rectangle are exclusive,
        // hence the - 1 below: a picture 100 wide is read at columns 2 and 97.
        const auto inset = image.getBounds().reduced (2);
        const juce::Colour corners[] { image.getPixelAt (inset.getX(), inset.getY()), image.getPixelAt (inset.getRight() - 1, inset.getY()),
                                       image.getPixelAt (inset.getX(), inset.getBottom() - 1),
                                       image.getPixelAt (inset.getRight() - 1, inset.getBottom() - 1) };

        for (size_t a = 0; a < 4; ++a)
        {
            EXPECT_GT (corners[a].getAlpha(), 200) << name << " corner " << a;

            // Starting at a + 1 compares each of the six pairs once.
            for (size_t b = a + 1; b < 4; ++b)
            {
                // The sum of the three channel differences, from 0 to 765. The 8-bit channels are
                // promoted to int before subtracting, so a negative difference does not wrap.
                const auto distance = std::abs (corners[a].getRed() - corners[b].getRed()) + std::abs (corners[a].getGreen() - corners[b].getGreen())
                                      + std::abs (corners[a].getBlue() - corners[b].getBlue());
                EXPECT_GT (distance, 60) << name << " corners " << a << " and " << b << ": " << corners[a].toDisplayString (true) << " "
                                          << corners[b].toDisplayString (true);
            }
        }
    }
}

TEST_F (SkinData, BrightIsDarkOnLightAndTheOthersLightOnDark)
{
    for (const auto& name : getPublicSkinNames())
    {
        const auto& colours = skin (name).colours;

        // Texts over what they are drawn on: the editor, and the open and closed menus.
        for (const auto& [text, ground] : { std::pair ("text_colour", "bg"), std::pair ("label", "bg"),
                                            std::pair ("menu_text", "menu_open"), std::pair ("menu_text", "menu_closed") })
        {
            // Positive when the ground is the brighter one. A ground of 0.9 under a text of 0.2
            // gives 0.7, which passes for Bright and, negated, fails for any other skin. A missing
            // colour makes at() throw.
            const auto difference = colours.at (ground).getPerceivedBrightness() - colours.at (text).getPerceivedBrightness();
            EXPECT_GT (name == "Bright" ? difference : -difference, 0.25) << name << " " << text << " on " << ground;
        }
    }
}

TEST_F (SkinData, EveryPublicSkinHasTheRectanglesTheFrameworkReads)
{
    for (const auto& name : getPublicSkinNames())
    {
        const auto& bounds = skin (name).bounds;

        // Asks for presence alone, not for a size; being non-fatal, it lists all missing keys in
        // one run.
        for (const auto* key : frameworkBoundsKeys)
            EXPECT_EQ (bounds.count (key), 1u) << name << " " << key;
    }
}

TEST_F (SkinData, EveryThemeBackgroundCoversWhatTheHeaderAndTheContentCutFromIt)
{
    for (const auto& name : getPublicSkinNames())
    {
        const auto theme = skin (name);
        const auto background = findSkinImageIndex (theme, "background");
        ASSERT_TRUE (background.has_value()) << name;

        const auto image = loadSkinImage (getSkinResource (*background));
        ASSERT_TRUE (image.isValid()) << name;

        for (const auto* key : { "header_background", "plugin_background" })
        {
            const auto cut = theme.bounds.at (key);
            // Needed beside the containment check, which an empty rectangle placed inside the
            // picture would pass.
            EXPECT_FALSE (cut.isEmpty()) << name << " " << key;
            EXPECT_TRUE (image.getBounds().contains (cut)) << name << " " << key << " " << cut.toString() << " of a picture of "
                                                           << image.getBounds().toString();
        }
    }
}

TEST_F (SkinData, TheChannelControlRectanglesLieInTheirControl)
{
    // Every part starts inside its control, in every layout. (A few given
    // parts reach a little past its edge: the 2x1 label, the 4xH CC knob.)
    const auto common = skin ("CommonBase");
    int parts = 0;

    for (const auto* suffix : { "1x1", "2x1", "1x2", "4xH" })
    {
        const auto whole = common.bounds.at (std::string ("channel_control_") + suffix);

        for (const auto* part : { "label", "edit", "teach", "mute", "solo", "global_device", "global_channel", "knob",
                                  "midi_devices", "midi_channel", "cc" })
        {
            const auto key = std::string ("channel_control_") + part + "_" + suffix;
            ASSERT_EQ (common.bounds.count (key), 1u) << key;
            // Tests the top left corner alone, so a part may extend past the control's right or
            // bottom edge.
            EXPECT_TRUE (whole.contains (common.bounds.at (key).getPosition())) << key;
            ++parts;
        }

        // These two need only exist; their position is not checked and they are not counted in
        // parts.
        for (const auto* part : { "cc_text_entry", "cc_knob" })
            EXPECT_EQ (common.bounds.count (std::string ("channel_control_") + part + "_" + suffix), 1u) << part << suffix;
    }

    const auto dual = common.bounds.at ("dual_channel_control_2x2");
    for (const auto& [key, rectangle] : common.bounds)
    {
        // The prefix also matches the whole control's own key, whose corner lies inside itself.
        // The text entry and the CC knob are exempt from the position check, as in the single
        // controls.
        const auto isPart = key.rfind ("dual_channel_control_", 0) == 0 && key.find ("cc_text_entry") == std::string::npos
                            && key.find ("cc_knob") == std::string::npos;

        if (isPart)
        {
            EXPECT_TRUE (dual.contains (rectangle.getPosition())) << key;
        }
    }

    // Eleven parts in four layouts; the number has to change along with either list.
    EXPECT_EQ (parts, 44);
}
