/*
 * Paints Box offscreen and reads single pixels to check its fill, outline and colour, and reads
 * the title's bounds and font for its layout. The GUI scale is stored before a box is made, so
 * each case sees its own scale from construction on. Title tests also attach a look and feel, and
 * detach it before that object is replaced or destroyed.
 */
#include "components/WidgetTestSupport.h"

#include "gui/components/Box.h"

using namespace velqo::gui;
using velqo::gui::components::Box;
using velqo::test::alphaAt;
using velqo::test::coloursMatch;

namespace
{
using BoxTest = velqo::test::WidgetTest;

// What the "panel" key gives in the skin the tests start with; panelBright is what it gives in
// "Other".
const auto panelDefault = juce::Colour (0xFF2040C0);
const auto panelBright = juce::Colour (0xFFC04020);
} // namespace

// On the diagonal an arc of radius 4 starts 4 - 4 / sqrt (2) = 1.17 pixels in, so pixel (0, 0) is
// empty and (1, 1) mostly covered. A radius of 8 would start at 2.34 and leave (1, 1) empty.
TEST_F (BoxTest, FilledBoxHasCornersOfRadiusFourAtEveryScale)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        storeGUIScale (scale);
        Box box (std::nullopt, "panel", true);
        box.setSize (40, 30);
        const auto image = snapshot (box);

        EXPECT_EQ (alphaAt (image, 0, 0), 0) << scale;
        EXPECT_GT (alphaAt (image, 1, 1), 200) << "radius 4, not 4 x the scale: " << scale;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (20, 15), panelDefault));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (20, 0), panelDefault)) << "filled to the edge";
    }
}

TEST_F (BoxTest, OutlinedBoxDrawsItsLineInsideTheBounds)
{
    struct Case
    {
        float scale;
        int lastLinePixel;   // the line covers 0 .. 1.5 x the scale
        int firstEmptyPixel; // but for a faint antialiased fringe
    };

    // At scale 1 the line ends at 1.5, so pixel 0 is full and pixel 2 clear; at scale 2 it ends at
    // 3, so pixel 2 is the last full one. The half covered or fringe pixel between is not checked.
    for (const auto& c : { Case { 1.0f, 0, 2 }, Case { 2.0f, 2, 4 } })
    {
        storeGUIScale (c.scale);
        Box box (std::nullopt, "panel", false);
        box.setSize (40, 30);
        box.resized();
        const auto image = snapshot (box);

        EXPECT_TRUE (coloursMatch (image.getPixelAt (20, c.lastLinePixel), panelDefault)) << "scale " << c.scale;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (c.lastLinePixel, 15), panelDefault)) << "scale " << c.scale;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (20, 29 - c.lastLinePixel), panelDefault)) << "scale " << c.scale;
        EXPECT_LT (alphaAt (image, 20, c.firstEmptyPixel), 32) << "scale " << c.scale;
        EXPECT_EQ (alphaAt (image, 20, 15), 0) << "only the outline";
        EXPECT_LT (alphaAt (image, 0, 0), 128) << "rounded corner";
    }
}

TEST_F (BoxTest, WithoutAColourKeyNothingIsDrawn)
{
    Box box (std::nullopt, std::nullopt, true);
    box.setSize (20, 20);
    EXPECT_EQ (alphaAt (snapshot (box), 10, 10), 0);
    // No title at all gives a null pointer, unlike an empty title, which still makes a label.
    EXPECT_EQ (box.getTitle(), nullptr);
}

TEST_F (BoxTest, ColourFollowsTheSkin)
{
    Box box (std::nullopt, "panel", true);
    box.setSize (20, 20);
    setSkin ("Other");
    // The box was built under the first skin; this call makes it take its colour from the new one.
    box.sendLookAndFeelChange();
    EXPECT_TRUE (coloursMatch (snapshot (box).getPixelAt (10, 10), panelBright));
}

TEST_F (BoxTest, TitleLineSitsAtTheBottomAndKeepsItsHeightOverLayouts)
{
    struct Case
    {
        float scale;
        int height;
        juce::Rectangle<int> titleBounds;
        float fontHeight;
    };

    // Line height = label font (14 s) + 2 s; it ends trunc (3 s) + trunc (4 s) above the bottom.
    const Case cases[] = {
        { 1.0f, 60, { 0, 37, 50, 16 }, 16.0f },
        { 2.0f, 60, { 0, 14, 50, 32 }, 32.0f },
        { 1.5f, 60, { 0, 26, 50, 24 }, 24.0f },
        { 1.0f, 20, { 0, 0, 50, 13 }, 13.0f },
        { 1.0f, 5, { 0, 0, 50, 0 }, 0.1f },   // JUCE's smallest font
    };

    // At scale 1.5 and height 60 the line ends at 60 - 4 - 6 = 50 and is 21 + 3 = 24 high, so it
    // starts at 26. At height 20 it ends at 13, less than the 16 it wants, so it starts at 0 and
    // the font shrinks to 13.
    for (const auto& c : cases)
    {
        storeGUIScale (c.scale);
        lookAndFeel = makeLookAndFeel (c.scale);
        Box box (juce::String ("#Title"), "panel", false);
        box.setLookAndFeel (lookAndFeel.get());
        ASSERT_NE (box.getTitle(), nullptr);
        EXPECT_EQ (box.getTitle()->getText(), "Title");

        for (int layout = 0; layout < 3; ++layout)
        {
            box.setBounds (0, 0, 50, c.height);
            // JUCE calls resized from setBounds only when the size changes, so later passes need
            // this call to lay out again. A height derived from the previous layout would drift
            // here.
            box.resized();
            EXPECT_EQ (box.getTitle()->getBounds(), c.titleBounds) << "scale " << c.scale << ", height " << c.height << ", layout " << layout;
            EXPECT_FLOAT_EQ (box.getTitle()->getFont().getHeight(), c.fontHeight) << "scale " << c.scale << ", height " << c.height;
        }

        box.setLookAndFeel (nullptr);
    }
}

TEST_F (BoxTest, EmptyTitleReservesTheLine)
{
    lookAndFeel = makeLookAndFeel();
    Box box (juce::String(), std::nullopt, false);
    box.setLookAndFeel (lookAndFeel.get());
    box.setBounds (0, 0, 50, 60);

    ASSERT_NE (box.getTitle(), nullptr);
    EXPECT_EQ (box.getTitle()->getBounds(), juce::Rectangle<int> (0, 37, 50, 16));
    EXPECT_TRUE (box.getTitle()->isVisible());

    // Row 45 lies inside the reserved line, rows 37 to 52, so an empty title must paint nothing
    // there.
    const auto image = snapshot (box);
    for (int x = 0; x < 50; x += 5)
        EXPECT_EQ (alphaAt (image, x, 45), 0) << x;

    box.setLookAndFeel (nullptr);
}
