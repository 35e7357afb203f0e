#include "WidgetFixture.h"

#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/SimpleImage.h"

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
        lookAndFeel = makeLookAndFeel();
    }

    juce::Colour centre (ImageButton& button) { return snapshot (button).getPixelAt (button.getWidth() / 2, button.getHeight() / 2); }
};

TEST_F (ImageWidgetTest, APlacementOtherThanCentredKeepsThePicturesAspectFromTheFullWidth)
{
    fixture::set ("logo_png", fixture::makePng (400, 100, juce::Colours::white));
    velqo::gui::releaseSkins();
    loadValidSkins();

    Image image ("modulation_indicator", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
    image.setBounds (0, 0, 200, 300);
    ASSERT_EQ (image.getNumChildComponents(), 1);
    EXPECT_EQ (image.getChildComponent (0)->getBoundsInParent(), juce::Rectangle<int> (0, 0, 200, 50));

    Image centred ("modulation_indicator");
    centred.setBounds (0, 0, 200, 300);
    EXPECT_EQ (centred.getChildComponent (0)->getBoundsInParent(), juce::Rectangle<int> (0, 125, 200, 50));
}

TEST_F (ImageWidgetTest, APictureWithoutAlphaOverAllOfItsBoundsMakesTheImageOpaque)
{
    juce::Image solid (juce::Image::RGB, 400, 100, false);
    solid.clear (solid.getBounds(), juce::Colours::darkred);

    const struct
    {
        bool alpha;
        juce::Rectangle<int> bounds;
        bool opaque;
    } cases[] {
        { false, { 0, 0, 200, 50 }, true },
        { false, { 0, 0, 200, 40 }, true },
        { false, { 0, 0, 200, 60 }, false },
        { true, { 0, 0, 200, 50 }, false },
        { false, {}, false },
    };

    for (const auto& c : cases)
    {
        fixture::set ("logo_png", c.alpha ? fixture::makePng (400, 100, juce::Colours::darkred) : fixture::toPng (solid));
        velqo::gui::releaseSkins();
        loadValidSkins();

        Image image ("modulation_indicator", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
        image.setBounds (c.bounds);
        EXPECT_EQ (image.isOpaque(), c.opaque) << c.alpha << " " << c.bounds.toString();

        if (c.opaque)
        {
            const auto picture = snapshot (image);
            EXPECT_EQ (picture.getPixelAt (c.bounds.getWidth() / 2, c.bounds.getHeight() / 2), juce::Colours::darkred);
            EXPECT_EQ (picture.getPixelAt (c.bounds.getWidth() - 1, c.bounds.getHeight() - 1).getAlpha(), 255);
        }
    }

    // Taller bounds uncover part of the widget again.
    fixture::set ("logo_png", fixture::toPng (solid));
    velqo::gui::releaseSkins();
    loadValidSkins();
    Image image ("modulation_indicator", std::nullopt, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
    image.setBounds (0, 0, 200, 50);
    ASSERT_TRUE (image.isOpaque());
    image.setBounds (0, 0, 200, 80);
    EXPECT_FALSE (image.isOpaque());
    EXPECT_EQ (snapshot (image).getPixelAt (10, 70).getAlpha(), 0) << "below the picture the widget shows what lies behind";
}

TEST_F (ImageWidgetTest, ASourceAreaShowsOnlyThatPartOfThePicture)
{
    Image strip ("knob_primary");
    strip.sourceArea = juce::Rectangle<int> (10 * 24, 0, 10, 10);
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
    EXPECT_EQ (painted.getPixelAt (15, 5), juce::Colour (0xFF0000FF));
    EXPECT_EQ (painted.getPixelAt (2, 5).getAlpha(), 0) << "a 5 x 5 picture fitted into 30 x 10 is 10 x 10 in the middle";
}

TEST_F (ImageWidgetTest, InactiveButtonsDimOnlyWithoutASecondPicture)
{
    ImageButton single ("Bell", "error");
    single.setActive (false);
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
    button.setColourKeys ("active_toggle", "button_bg");
    EXPECT_EQ (centre (button), juce::Colour (0xFFFF0000));
    button.setActive (false);
    EXPECT_EQ (centre (button), juce::Colour (0xFF0000FF));

    button.setColourKey ("icon_colour");
    const auto tinted = centre (button);
    EXPECT_EQ (tinted.getGreen(), 255) << "the tint keeps the picture's alpha, not the colour's";
    EXPECT_EQ (tinted.getAlpha(), 255);
}

TEST_F (ImageWidgetTest, BackgroundsFollowActivityAndSkinChanges)
{
    ImageButton button ("Choice", "empty");
    button.setBounds (0, 0, 10, 10);
    useLookAndFeel (button);
    button.setStyle ("active_toggle", "button_bg");
    EXPECT_EQ (centre (button), juce::Colour (0xFFFF0000));
    button.setActive (false);
    EXPECT_EQ (centre (button), juce::Colour (0xFF0000FF));
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);

    velqo::gui::setSkin ("Other");
    button.sendLookAndFeelChange();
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
    EXPECT_EQ (centre (button).getAlpha(), 0);

    button.sendLookAndFeelChange();
    EXPECT_EQ (centre (button).getAlpha(), 0) << "a skin change does not bring it back";
}

TEST_F (ImageWidgetTest, ASetDrawableReplacesTheSkinPictureAndActivates)
{
    ImageButton button ("Drawn", "error", "bell");
    button.setBounds (0, 0, 10, 10);
    useLookAndFeel (button);
    button.setActive (false);

    auto drawable = std::make_unique<juce::DrawableImage>();
    juce::Image green (juce::Image::ARGB, 4, 4, true);
    green.clear (green.getBounds(), juce::Colours::lime);
    drawable->setImage (green);
    button.setImage (std::move (drawable));

    EXPECT_TRUE (button.isActive());
    EXPECT_EQ (centre (button), juce::Colours::lime);
    button.sendLookAndFeelChange();
    EXPECT_EQ (centre (button), juce::Colours::lime) << "the skin no longer names the first picture";
}

TEST_F (ImageWidgetTest, TheNameIsTheTooltipAndMouseCallbacksRun)
{
    ImageButton button ("#Undo", "error");
    EXPECT_EQ (button.getTooltip(), "#Undo");

    auto entered = 0, left = 0;
    button.onMouseEnter = [&] (const juce::MouseEvent&) { ++entered; };
    button.onMouseExit = [&] (const juce::MouseEvent&) { ++left; };
    button.mouseEnter (mouseEvent (button, {}));
    button.mouseExit (mouseEvent (button, {}));
    EXPECT_EQ (entered, 1);
    EXPECT_EQ (left, 1);

    button.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (button.isCtrlDown());
}
} // namespace
