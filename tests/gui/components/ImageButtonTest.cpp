/*
 * Checks the picture widgets by painting them offscreen and comparing pixels with the known
 * colours of the fixture's pictures and skins. Each test gets loaded skins and a look and feel
 * from SetUp, and attaches the latter to a widget where it needs it. Tests that swap a picture
 * release and reload the skins, so that the next widget gets the new one.
 */
#include "WidgetFixture.h"

#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/SimpleImage.h"

#include <cstring>

using namespace velqo::gui::components;
using velqo::test::WidgetFixture;
namespace fixture = velqo::test::fixtureResources;

namespace
{
class ImageWidgetTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Made after the base SetUp, which loads the skins that the look and feel is built from.
        lookAndFeel = makeLookAndFeel();
    }

    // Paints the button afresh on each call, so it shows the state at that moment.
    juce::Colour centre (ImageButton& button) { return snapshot (button).getPixelAt (button.getWidth() / 2, button.getHeight() / 2); }
};

// The 400 x 100 picture is halved to 200 x 50 to fit the width. Placed at the top it starts at 0,
// centred at (300 - 50) / 2 = 125.
TEST_F (ImageWidgetTest, APlacementOtherThanCentredKeepsThePicturesAspectFromTheFullWidth)
{
    fixture::set ("logo_png", fixture::makePng (400, 100, juce::Colours::white));
    // SetUp loaded the skins once, so this release drops the last user and the load below reads
    // the replaced picture.
    velqo::gui::releaseSkins();
    loadValidSkins();

    Image image ("modulation_indicator", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
    image.setBounds (0, 0, 200, 300);
    EXPECT_EQ (image.getPictureBounds(), juce::Rectangle<float> (0, 0, 200, 50));

    Image centred ("modulation_indicator");
    centred.setBounds (0, 0, 200, 300);
    EXPECT_EQ (centred.getPictureBounds(), juce::Rectangle<float> (0, 125, 200, 50));

    // The painted pixels agree, to the last row and column of the picture.
    const struct
    {
        Image& widget;
        int top;
    } cases[] { { image, 0 }, { centred, 125 } };

    for (const auto& c : cases)
    {
        const auto picture = snapshot (c.widget);
        EXPECT_EQ (picture.getPixelAt (199, c.top), juce::Colours::white) << c.top;
        EXPECT_EQ (picture.getPixelAt (199, c.top + 49), juce::Colours::white) << c.top;
        EXPECT_EQ (picture.getPixelAt (100, c.top + 50).getAlpha(), 0) << c.top;

        // The picture placed at the top has no row above it to look at.
        if (c.top > 0)
        {
            EXPECT_EQ (picture.getPixelAt (100, c.top - 1).getAlpha(), 0);
        }
    }
}

TEST_F (ImageWidgetTest, AFittedPictureCoversItsLastColumnAndRowWhateverWasDrawnBefore)
{
    // One colour without alpha: every pixel of the fitted picture is that
    // colour, however it is resampled, unless an edge is part-blended with
    // what lay in the widget's memory before.
    const auto colour = juce::Colour (0xff30a050);
    juce::Image solid (juce::Image::RGB, 400, 100, false);
    solid.clear (solid.getBounds(), colour);
    fixture::set ("logo_png", fixture::toPng (solid));

    const auto paintAfter = [this] (juce::uint8 garbage, int width)
    {
        // Loaded anew for each pass, so a picture scaled in an earlier pass cannot stand in for
        // this one.
        velqo::gui::releaseSkins();
        loadValidSkins();

        // Leaves freed memory of the size a picture takes filled with garbage.
        for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        {
            // The image is released at the end of each turn, which leaves its filled memory for a
            // later allocation to pick up.
            juce::Image scratch (format, width, width / 4, false);
            const juce::Image::BitmapData pixels (scratch, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < pixels.height; ++y)
                std::memset (pixels.getLinePointer (y), garbage, static_cast<size_t> (pixels.lineStride));
        }

        Image image ("modulation_indicator", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
        image.setBounds (0, 0, width, width / 4);
        // An opaque component promises to paint each of its pixels itself, so a part-blended edge
        // would let old memory show through.
        EXPECT_TRUE (image.isOpaque()) << width;
        return snapshot (image);
    };

    // Editor backgrounds shrink and grow by factors that are no power of two.
    for (const auto width : { 280, 200, 600, 320 })
    {
        // Two different fillings are tried because a blend with one of them alone might happen to
        // come close to the colour.
        const auto first = paintAfter (0x00, width);
        const auto second = paintAfter (0xff, width);

        for (int y = 0; y < width / 4; ++y)
            for (int x = 0; x < width; ++x)
            {
                // An assertion ends the test at the first wrong pixel instead of reporting
                // thousands.
                ASSERT_EQ (first.getPixelAt (x, y), colour) << width << ": " << x << ", " << y;
                ASSERT_EQ (second.getPixelAt (x, y), colour) << width << ": " << x << ", " << y;
            }
    }
}

TEST_F (ImageWidgetTest, ASourceAreaShowsOnlyThatPartOfThePicture)
{
    Image strip ("knob_primary");
    // Frame 24 of the strip starts at x = 240 and has red 24 * 4 = 96, which knobFrameOf turns
    // back into 24.
    strip.sourceArea = juce::Rectangle<int> (10 * 24, 0, 10, 10);
    // Setting the plain member tells the widget nothing, so it is made to fetch its picture again
    // by hand.
    strip.lookAndFeelChanged();
    strip.setBounds (0, 0, 10, 10);
    EXPECT_EQ (velqo::test::widgetPixels::knobFrameOf (snapshot (strip).getPixelAt (5, 5)), 24);
}

TEST_F (ImageWidgetTest, ASimpleImageIsCentredAndFitted)
{
    SimpleImage image ("error", "icon_colour_inactive");
    image.setBounds (0, 0, 30, 10);
    useLookAndFeel (image);
    const auto painted = snapshot (image);
    // The picture is doubled and covers columns 10 to 19, so column 15 shows the tint and column 2
    // nothing.
    EXPECT_EQ (painted.getPixelAt (15, 5), juce::Colour (0xFF0000FF));
    EXPECT_EQ (painted.getPixelAt (2, 5).getAlpha(), 0) << "a 5 x 5 picture fitted into 30 x 10 is 10 x 10 in the middle";
}

TEST_F (ImageWidgetTest, InactiveButtonsDimOnlyWithoutASecondPicture)
{
    ImageButton single ("Bell", "error");
    single.setActive (false);
    // As a byte, one half becomes 127 or 128, and both lie within 1 / 255 of it.
    EXPECT_NEAR (single.getAlpha(), 0.5f, 1.0f / 255.0f) << "JUCE keeps the alpha as a byte";
    single.setActive (true);
    EXPECT_FLOAT_EQ (single.getAlpha(), 1.0f);

    ImageButton pair ("Pair", "error", "bell");
    pair.setBounds (0, 0, 16, 12);
    useLookAndFeel (pair);
    pair.setActive (false);
    EXPECT_FLOAT_EQ (pair.getAlpha(), 1.0f);
    EXPECT_EQ (centre (pair).getAlpha(), 0x80) << "the second picture, bell, is half transparent";
    pair.setActive (true);
    EXPECT_EQ (centre (pair), juce::Colours::red);
}

TEST_F (ImageWidgetTest, TwoTintsWithoutASecondKeyShowOnePictureInTwoColours)
{
    ImageButton button ("Tinted", "error");
    button.setBounds (0, 0, 10, 10);
    useLookAndFeel (button);
    // The first key colours the active button, the second the inactive one, over the same picture.
    button.setColourKeys ("active_toggle", "button_bg");
    EXPECT_EQ (centre (button), juce::Colour (0xFFFF0000));
    button.setActive (false);
    EXPECT_EQ (centre (button), juce::Colour (0xFF0000FF));

    button.setColourKey ("icon_colour");
    const auto tinted = centre (button);
    // The colour of this key has alpha 0x80, yet the opaque picture stays opaque.
    EXPECT_EQ (tinted.getGreen(), 255) << "the tint keeps the picture's alpha, not the colour's";
    EXPECT_EQ (tinted.getAlpha(), 255);
}

TEST_F (ImageWidgetTest, BackgroundsFollowActivityAndSkinChanges)
{
    // This picture is transparent, so the centre pixel is the background alone.
    ImageButton button ("Choice", "empty");
    button.setBounds (0, 0, 10, 10);
    useLookAndFeel (button);
    button.setStyle ("active_toggle", "button_bg");
    EXPECT_EQ (centre (button), juce::Colour (0xFFFF0000));
    button.setActive (false);
    EXPECT_EQ (centre (button), juce::Colour (0xFF0000FF));
    // Not dimmed although there is no second picture: the background already tells the two states
    // apart.
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);

    velqo::gui::setSkin ("Other");
    button.sendLookAndFeelChange();
    // The button is still inactive, so it shows the button_bg of "Other", yellow.
    EXPECT_EQ (centre (button), juce::Colour (0xFFFFFF00));
}

TEST_F (ImageWidgetTest, AnEmptyOverlayKeyRemovesTheOverlay)
{
    ImageButton button ("Overlay", "empty");
    button.setBounds (0, 0, 10, 10);
    useLookAndFeel (button);
    button.setOverlayImageKey ("error");
    EXPECT_EQ (centre (button), juce::Colours::red);

    button.setOverlayImageKey ("");
    // The picture beneath is transparent, so alpha 0 means that the overlay is gone.
    EXPECT_EQ (centre (button).getAlpha(), 0);

    button.sendLookAndFeelChange();
    EXPECT_EQ (centre (button).getAlpha(), 0) << "a skin change does not bring it back";
}

TEST_F (ImageWidgetTest, ASetDrawableReplacesTheSkinPictureAndActivates)
{
    ImageButton button ("Drawn", "error", "bell");
    button.setBounds (0, 0, 10, 10);
    useLookAndFeel (button);
    // Starts on the second picture, so the checks below also show that setImage switches back to
    // the first.
    button.setActive (false);

    auto drawable = std::make_unique<juce::DrawableImage>();
    juce::Image green (juce::Image::ARGB, 4, 4, true);
    green.clear (green.getBounds(), juce::Colours::lime);
    drawable->setImage (green);
    // The button takes over the drawable; the local pointer is null afterwards.
    button.setImage (std::move (drawable));

    EXPECT_TRUE (button.isActive());
    EXPECT_EQ (centre (button), juce::Colours::lime);
    button.sendLookAndFeelChange();
    EXPECT_EQ (centre (button), juce::Colours::lime) << "the skin no longer names the first picture";
}

TEST_F (ImageWidgetTest, TheNameIsTheTooltipAndMouseCallbacksRun)
{
    ImageButton button ("#Undo", "error");
    // The name comes back as given, with its leading #.
    EXPECT_EQ (button.getTooltip(), "#Undo");

    auto entered = 0, left = 0;
    button.onMouseEnter = [&] (const juce::MouseEvent&) { ++entered; };
    button.onMouseExit = [&] (const juce::MouseEvent&) { ++left; };
    // The handlers are called directly, so the test needs no window and no real pointer.
    button.mouseEnter (mouseEvent (button, {}));
    button.mouseExit (mouseEvent (button, {}));
    EXPECT_EQ (entered, 1);
    EXPECT_EQ (left, 1);

    // Hands over the modifiers as a key press would, and the button must answer from these.
    button.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (button.isCtrlDown());
}
} // namespace
