/*
 * Paints a DrawableCurve into off-screen images and reads single pixels back to check when it
 * draws, where the line runs and what the fill covers. A last test changes the original after
 * createCopy() and checks that the copy still holds the old curve and look. The tests work without
 * a window: setBounds gives the drawable its size, and the picture is made to match.
 */
#include "WidgetFixture.h"

#include "gui/utilities/DrawableCurve.h"

using velqo::gui::utilities::DrawableCurve;
using velqo::test::WidgetFixture;
using velqo::utilities::Curve;

namespace
{
// Pure opaque red and blue, so one channel tells them apart: a red of 0 means that no part of the
// line reached that pixel.
const juce::Colour line (0xffff0000), fill (0xff0000ff);

/** The drawable painted into a transparent picture of its own size. */
juce::Image paintDrawable (const juce::Drawable& drawable, int width, int height)
{
    // The last argument clears the image, so any alpha found later was painted by the drawable.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawable.draw (g, 1.0f);
    return image;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

struct PictureCase
{
    // Also becomes the end of the GoogleTest name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    Curve curve;
    std::optional<juce::Colour> fill;
    bool drawsSomething;
};

class DrawableCurveTest : public WidgetFixture, public ::testing::WithParamInterface<PictureCase>
{
};

TEST_P (DrawableCurveTest, DrawsOnlyCurvesOfTwoPointsOrMore)
{
    const auto& param = GetParam();
    DrawableCurve drawable (param.curve, line, param.fill, 2.0f, true, false);
    drawable.setBounds (0, 0, 30, 20);

    EXPECT_EQ (! isBlank (paintDrawable (drawable, 30, 20)), param.drawsSomething);
}

INSTANTIATE_TEST_SUITE_P (Curves, DrawableCurveTest,
                          ::testing::Values (PictureCase { "empty", {}, fill, false },
                                             PictureCase { "onePointFilled", { { 0.5f, 0.5f } }, fill, false },
                                             PictureCase { "onePointUnfilled", { { 0.0f, 0.5f } }, std::nullopt, false },
                                             PictureCase { "twoPointsUnfilled", { { 0.0f, 0.5f }, { 1.0f, 0.5f } }, std::nullopt, true },
                                             PictureCase { "twoPointsFilled", { { 0.0f, 0.5f }, { 1.0f, 0.5f } }, fill, true }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (WidgetFixture, ADrawableCurveFillsItsTileAndDrawsYUpInsideAOnePixelInset)
{
    // A line from (0, 0) to (1, 1) in a 42 x 42 tile: from (1, 41) to (41, 1).
    DrawableCurve drawable ({ { 0.0f, 0.0f }, { 1.0f, 1.0f } }, line, fill, 3.0f, false, false);
    drawable.setBounds (0, 0, 42, 42);
    const auto image = paintDrawable (drawable, 42, 42);

    // At a fraction t along the curve the pixel is (1 + 40t, 41 - 40t), so t = 0.5 gives (21, 21);
    // (2, 40) lies just after the start.
    EXPECT_EQ (image.getPixelAt (21, 21), line);
    EXPECT_EQ (image.getPixelAt (2, 40), line);
    // At x = 30 the rising line is near y = 12. A line drawn with y pointing down would pass near
    // (30, 30) and leave red here.
    EXPECT_EQ (image.getPixelAt (30, 31).getRed(), 0) << "the line must rise to the right";
    // This pixel is far above the line, which is near y = 37 at x = 5, so the fill covers the
    // whole tile and not just the area under the curve.
    EXPECT_EQ (image.getPixelAt (5, 5), fill);
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255) << "the tile's corners are rounded";

    drawable.setColours (line, std::nullopt);
    EXPECT_EQ (paintDrawable (drawable, 42, 42).getPixelAt (5, 5).getAlpha(), 0);
}

TEST_F (WidgetFixture, ACopyOfADrawableCurveKeepsItsOwnCurveAndLook)
{
    DrawableCurve original ({ { 0.0f, 0.2f }, { 1.0f, 0.2f } }, line, fill, 3.0f, false, true);
    original.setBounds (5, 6, 30, 20);
    const auto copy = original.createCopy();
    auto* curveCopy = dynamic_cast<DrawableCurve*> (copy.get());
    ASSERT_NE (curveCopy, nullptr);

    // The new values differ from the copied ones (0.9 against 0.2, width 1 against 3), so state
    // shared with the copy would show in the checks below.
    original.setCurve ({ { 0.0f, 0.9f }, { 1.0f, 0.9f } });
    original.setLineWidth (1.0f);

    EXPECT_EQ (curveCopy->getCurve(), (Curve { { 0.0f, 0.2f }, { 1.0f, 0.2f } }));
    EXPECT_EQ (curveCopy->getLineColour(), line);
    EXPECT_EQ (curveCopy->getFillColour(), std::optional<juce::Colour> (fill));
    EXPECT_FLOAT_EQ (curveCopy->getLineWidth(), 3.0f);
    EXPECT_EQ (copy->getDrawableBounds(), juce::Rectangle<float> (5.0f, 6.0f, 30.0f, 20.0f));
    EXPECT_TRUE (copy->getOutlineAsPath().isEmpty());
}
} // namespace
