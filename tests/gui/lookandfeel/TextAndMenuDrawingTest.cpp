/*
 * Checks the text, menu, button and curve drawing of the look and feel, mostly by calling a
 * drawing method directly on a blank picture and reading pixels back. A pixel with alpha 0 means
 * that nothing was drawn there, and whole pictures are compared where two states have to look
 * alike. Combo boxes, drawable buttons and sliders are instead drawn as widgets through snapshot,
 * after the look and feel was attached to them. The tooltip and menu size tests check numbers
 * only.
 */
#include "WidgetFixture.h"

#include "core/state/Identifiers.h"
#include "gui/components/DrawableButton.h"

using velqo::test::WidgetFixture;

namespace
{
class TextAndMenuDrawingTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
    }

    // Runs the drawing code on a picture that starts fully transparent, so the result holds only
    // what that code painted.
    template <typename Draw>
    static juce::Image paint (int width, int height, Draw&& draw)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    static bool isEmpty (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    // Only the size of the first picture is walked and sizes are not compared, so both pictures
    // have to be equally large.
    static bool same (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
};

// A pointer position and the side of it on which the tooltip is expected: to its left or right,
// above or below it.
struct QuadrantCase
{
    juce::Point<int> position;
    bool left, above;
};

class TooltipQuadrantTest : public TextAndMenuDrawingTest, public ::testing::WithParamInterface<QuadrantCase>
{
};

TEST_P (TooltipQuadrantTest, ATooltipOpensAwayFromTheNearestCorner)
{
    const auto& c = GetParam();
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    for (const auto scale : { 1.0f, 2.0f })
    {
        lookAndFeel = makeLookAndFeel (scale);
        const auto bounds = lookAndFeel->getTooltipBounds ("Gain\nThe level before the effect", c.position, parent);
        // The gap is 12 px when the tooltip opens to the left, 24 px to the right and 6 px
        // vertically, each times the scale. For the pointer at (900, 100) and scale 2 the right
        // edge is 900 - 24 = 876 and the top 100 + 12 = 112.
        const auto gapX = static_cast<int> ((c.left ? 12.0f : 24.0f) * scale);
        const auto gapY = static_cast<int> (6.0f * scale);

        EXPECT_TRUE (parent.contains (bounds));
        EXPECT_GT (bounds.getWidth(), static_cast<int> (16.0f * scale));

        if (c.left)
            EXPECT_EQ (bounds.getRight(), c.position.x - gapX);
        else
            EXPECT_EQ (bounds.getX(), c.position.x + gapX);

        if (c.above)
            EXPECT_EQ (bounds.getBottom(), c.position.y - gapY);
        else
            EXPECT_EQ (bounds.getY(), c.position.y + gapY);
    }
}

// The last case is the exact middle of the 1000 x 800 parent, which still counts as the left and
// upper half, so the tooltip opens to the right and below.
INSTANTIATE_TEST_SUITE_P (LookAndFeel, TooltipQuadrantTest,
                          ::testing::Values (QuadrantCase { { 100, 100 }, false, false }, QuadrantCase { { 900, 100 }, true, false },
                                             QuadrantCase { { 100, 700 }, false, true }, QuadrantCase { { 900, 700 }, true, true },
                                             QuadrantCase { { 500, 400 }, false, false }),
                          [] (const auto& caseInfo) { return "Case" + std::to_string (caseInfo.index); });

TEST_F (TextAndMenuDrawingTest, ATooltipNearAnEdgeIsMovedInside)
{
    const juce::Rectangle<int> parent (0, 0, 120, 60);
    const auto bounds = lookAndFeel->getTooltipBounds ("A tooltip far wider than its window", { 10, 10 }, parent);
    // A tooltip wider than the 120 px parent cannot lie inside it. In that case only its left edge
    // has to stay in view.
    EXPECT_TRUE (parent.contains (bounds) || bounds.getWidth() > parent.getWidth());
    EXPECT_GE (bounds.getX(), 0);
}

TEST_F (TextAndMenuDrawingTest, ADisabledMenuItemLooksEnabledButIsNeverHighlighted)
{
    const auto item = [&] (bool active, bool highlighted)
    {
        return paint (120, 24, [&] (juce::Graphics& g)
                      { lookAndFeel->drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, active, highlighted, false, false, "#Undo", {}, nullptr, nullptr); });
    };

    const auto plain = item (true, false);
    // Both disabled pictures must equal the enabled, unhighlighted one pixel by pixel, so a
    // highlight requested for a disabled item has no effect.
    EXPECT_TRUE (same (item (false, false), plain));
    EXPECT_TRUE (same (item (false, true), plain));

    const auto highlighted = item (true, true);
    // The pixel near the left edge is empty in the plain item, so its colour here comes from the
    // highlight alone.
    EXPECT_EQ (highlighted.getPixelAt (3, 12), juce::Colour (0xFF585858));
    EXPECT_EQ (plain.getPixelAt (3, 12).getAlpha(), 0);
}

TEST_F (TextAndMenuDrawingTest, MenuItemsShowTicksSubmenusAndSeparators)
{
    const auto item = [&] (bool separator, bool ticked, bool subMenu)
    {
        return paint (120, 24, [&] (juce::Graphics& g)
                      { lookAndFeel->drawPopupMenuItem (g, { 0, 0, 120, 24 }, separator, true, false, ticked, subMenu, "Item", {}, nullptr, nullptr); });
    };

    const auto plain = item (false, false, false);
    // The skin has no arrows: both show the broken picture in the text colour.
    const auto tick = item (false, true, false).getPixelAt (14, 12);
    EXPECT_EQ (tick, juce::Colours::white);
    EXPECT_EQ (plain.getPixelAt (14, 12).getAlpha(), 0);
    EXPECT_EQ (item (false, false, true).getPixelAt (108, 12), juce::Colours::white);

    const auto separator = item (true, false, false);
    EXPECT_GT (separator.getPixelAt (60, 12).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (60, 5).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (2, 12).getAlpha(), 0) << "5 pixels short of both ends";

    int width = 0, height = 0;
    // A separator takes half of the standard height passed in, 10 of 20. An ordinary item takes
    // its height from the font instead: 14 x 1.3 = 18.2, cut to 18, although 10 was passed.
    lookAndFeel->getIdealPopupMenuItemSizeWithOptions ({}, true, 20, width, height, {});
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 10);
    lookAndFeel->getIdealPopupMenuItemSizeWithOptions ("Item", false, 10, width, height, {});
    EXPECT_EQ (height, 18) << "1.3 x the 14 px menu font";
    EXPECT_EQ (lookAndFeel->getMenuWindowFlags(), 0);
    EXPECT_EQ (lookAndFeel->getPopupMenuBorderSize(), 0);
}

TEST_F (TextAndMenuDrawingTest, ComboBoxesDrawTheirArrowUnlessAskedNot)
{
    juce::ComboBox box;
    useLookAndFeel (box);
    box.setBounds (0, 0, 200, 30);
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The label leaves 30 px of the 200 for the arrow and a 1 px margin above and below. Without
    // the arrow it spans all but 1 px at each side, 198.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 170, 28));

    const auto withArrow = snapshot (box);
    EXPECT_EQ (withArrow.getPixelAt (2, 15), juce::Colour (0xFF2A2A2A));

    box.getProperties().set (velqo::drawArrow, false);
    box.getProperties().set (velqo::bg_colour, "FF00FF00");
    // Changing a property does not lay the box out again, so resized is called by hand to have the
    // label placed anew.
    box.resized();
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 198, 28));

    const auto withoutArrow = snapshot (box);
    EXPECT_EQ (withoutArrow.getPixelAt (2, 15), juce::Colour (0xFF00FF00));

    // Counting bright pixels in the arrow's area avoids depending on its exact shape: the
    // background has a red of 0x2A, far below the limit of 0x80.
    auto arrowPixels = 0;
    for (int x = 170; x < 190; ++x)
        for (int y = 8; y < 22; ++y)
            arrowPixels += withArrow.getPixelAt (x, y).getRed() > 0x80 ? 1 : 0;

    EXPECT_GT (arrowPixels, 0);
    EXPECT_EQ (withoutArrow.getPixelAt (180, 15), juce::Colour (0xFF00FF00));
    box.setLookAndFeel (nullptr);
}

TEST_F (TextAndMenuDrawingTest, OnlyButtonsConnectedOnAnEdgeGetABackground)
{
    juce::TextButton button ("Text");
    button.setSize (60, 20);
    const auto draw = [&]
    { return paint (60, 20, [&] (juce::Graphics& g) { lookAndFeel->drawButtonBackground (g, button, juce::Colours::red, false, false); }); };

    // A button without connected edges gets no background at all, although a background colour is
    // passed in.
    EXPECT_TRUE (isEmpty (draw()));

    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    const auto connected = draw();
    EXPECT_GT (connected.getPixelAt (30, 10).getRed(), 0x80);
    EXPECT_GT (connected.getPixelAt (1, 1).getAlpha(), 0) << "a connected edge has square corners";

    // The font grows with the button up to a limit: 20 px of height gives 12, a ratio of 0.6. At
    // that ratio 40 px would give 24, but the result stays at 14.
    EXPECT_FLOAT_EQ (lookAndFeel->getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lookAndFeel->getTextButtonFont (button, 40).getHeight(), 14.0f);
}

TEST_F (TextAndMenuDrawingTest, DrawableButtonsOutsideAToggleShowTheButtonPictures)
{
    velqo::gui::components::DrawableButton button ("Plain");
    useLookAndFeel (button);
    button.setSize (10, 10);
    // The state is changed without telling listeners, since only the choice of picture matters
    // here. The "off" picture is transparent, so alpha 0 is the expected result for it.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (snapshot (button).getPixelAt (5, 5), juce::Colours::red) << "button_on";
    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (snapshot (button).getPixelAt (5, 5).getAlpha(), 0) << "button_off";
    button.setLookAndFeel (nullptr);
}

TEST_F (TextAndMenuDrawingTest, TextEditorsAreFilledWithoutAnOutline)
{
    juce::TextEditor editor;
    const auto image = paint (50, 20, [&] (juce::Graphics& g)
                              {
                                  // The outline is drawn after the fill on the same picture, so if
                                  // it painted anything the top row would no longer show the fill
                                  // colour.
                                  lookAndFeel->fillTextEditorBackground (g, 50, 20, editor);
                                  lookAndFeel->drawTextEditorOutline (g, 50, 20, editor);
                              });
    EXPECT_EQ (image.getPixelAt (25, 10), juce::Colour (0xFF1A1A1A));
    EXPECT_EQ (image.getPixelAt (25, 0), juce::Colour (0xFF1A1A1A)) << "no outline over the fill";
}

TEST_F (TextAndMenuDrawingTest, ACurveNeedsTwoPointsAndGridLinesFallOnWholePixels)
{
    velqo::utilities::Curve curve;
    // A single point makes no segment, so the picture has to stay empty. The second point at the
    // same height then gives a level line through y = 0.5 x 40 = 20.
    curve.push_back ({ 0.0f, 0.5f });
    EXPECT_TRUE (isEmpty (paint (40, 40, [&] (juce::Graphics& g) { lookAndFeel->drawCurve (g, std::nullopt, curve, { 0, 0, 40, 40 }, true, 2.0f, true); })));

    curve.push_back ({ 1.0f, 0.5f });
    const auto line = paint (40, 40, [&] (juce::Graphics& g) { lookAndFeel->drawCurve (g, std::nullopt, curve, { 0, 0, 40, 40 }, true, 2.0f, false); });
    EXPECT_EQ (line.getPixelAt (20, 20), juce::Colour (0xFF00FFFF)) << "the active curve colour";
    EXPECT_EQ (line.getPixelAt (20, 10).getAlpha(), 0);

    velqo::utilities::CurveGrid xs, ys;
    xs.push_back (0.5f);
    ys.push_back (0.25f);
    const auto grid = paint (21, 21, [&] (juce::Graphics& g) { lookAndFeel->drawGrid (g, { 0.0f, 0.0f, 21.0f, 21.0f }, xs, ys); });
    // The line at 0.5 x 21 = 10.5 is cut to column 10. Drawn at the fraction it would be spread
    // over columns 10 and 11, so column 11 has to be empty.
    EXPECT_EQ (grid.getPixelAt (10, 3), juce::Colours::white);
    EXPECT_EQ (grid.getPixelAt (11, 3).getAlpha(), 0);
    EXPECT_EQ (grid.getPixelAt (3, 15), juce::Colours::white) << "y = 0.25 lies at 21 x 0.75, truncated";
}

TEST_F (TextAndMenuDrawingTest, ControlPointsAndTheGradientPicture)
{
    // The position is a share of the area, so (0.5, 0.5) in 20 x 20 is the pixel (10, 10) that is
    // read back.
    const auto point = [&] (bool dimmed, bool plain)
    {
        return paint (20, 20, [&] (juce::Graphics& g)
                      { lookAndFeel->drawControlPoint (g, juce::Colour (0xFFFF8000), { 0.5f, 0.5f }, 6.0f, { 0, 0, 20, 20 }, dimmed, plain); })
            .getPixelAt (10, 10);
    };

    EXPECT_EQ (point (false, true), juce::Colour (0xFFFF8000));
    // The colour passed in has a red of 0xFF and a blue of 0, so equal channels can only come from
    // the dimming.
    const auto dimmed = point (true, true);
    EXPECT_EQ (dimmed.getRed(), dimmed.getBlue()) << "grey";
    EXPECT_LT (dimmed.getRed(), 0xFF);

    // The fixture's gradient is the knob strip: frame 0 at its left, 63 at its right.
    EXPECT_EQ (velqo::test::widgetPixels::knobFrameOf (lookAndFeel->getGradientColour (0.0f, 1.0f)), 0);
    EXPECT_EQ (velqo::test::widgetPixels::knobFrameOf (lookAndFeel->getGradientColour (1.0f, 0.0f)), 63);
    // A position beyond 1 is outside the picture and gives a transparent colour, not that of the
    // nearest edge.
    EXPECT_EQ (lookAndFeel->getGradientColour (1.5f, 0.0f), juce::Colours::transparentBlack);
    const auto corners = lookAndFeel->getGradientCornerColours();
    EXPECT_EQ (velqo::test::widgetPixels::knobFrameOf (corners[1]), 63);
    EXPECT_EQ (velqo::test::widgetPixels::knobFrameOf (corners[2]), 0);
}

TEST_F (TextAndMenuDrawingTest, ARotaryJuceSliderIsDrawnAsJuceDrawsIt)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setSize (40, 40);
    useLookAndFeel (slider);
    const auto ours = snapshot (slider);

    juce::LookAndFeel_V4 juceLook;
    // The thumb colour comes from the skin, so it is copied to JUCE's own look and feel. Otherwise
    // the pictures would differ in colour even if they were drawn the same way.
    juceLook.setColour (juce::Slider::thumbColourId, lookAndFeel->findColour (juce::Slider::thumbColourId));
    slider.setLookAndFeel (&juceLook);
    const auto theirs = snapshot (slider);
    // juceLook is declared after the slider and so is destroyed first; the slider has to let go of
    // it before that.
    slider.setLookAndFeel (nullptr);

    // Two blank pictures would also be equal, so the comparison counts only once something is
    // known to be drawn.
    EXPECT_FALSE (isEmpty (ours));
    EXPECT_TRUE (same (ours, theirs));
}
} // namespace
