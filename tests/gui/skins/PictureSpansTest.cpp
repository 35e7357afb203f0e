/*
 * Splits pictures into PictureSpans parts and checks that drawing the parts gives the pixels that
 * drawing the whole picture gives. makeKnob supplies opaque, translucent and empty areas in one
 * picture, and makeGround a background on which a wrongly blended pixel stands out. Further tests
 * look at the parts themselves: they must leave out much of the empty area, mark opaque areas
 * truthfully and still cover each pixel that shows.
 */
#include "gui/skins/PictureSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using velqo::gui::PictureSpans;

namespace
{
/** A knob-like picture: an opaque disc, a translucent ring with a gap,
    transparent corners and a little dot far from both. */
juce::Image makeKnob (int size)
{
    juce::Image picture (juce::Image::ARGB, size, size, true);
    juce::Graphics g (picture);
    const auto s = static_cast<float> (size);
    juce::Path ring;
    // Angles run clockwise from the top, so the arc from -2.4 to 2.4 radians leaves its gap of
    // about 1.5 radians at the bottom.
    ring.addCentredArc (0.5f * s, 0.5f * s, 0.43f * s, 0.43f * s, 0.0f, -2.4f, 2.4f, true);
    g.setColour (juce::Colour (0x80f3610f));
    // The stroke reaches from 0.40 to 0.46 of the size while the disc ends at 0.33, which leaves a
    // transparent band between them.
    g.strokePath (ring, juce::PathStrokeType (0.06f * s));
    g.setColour (juce::Colour (0xff2a2a2a));
    g.fillEllipse (0.17f * s, 0.17f * s, 0.66f * s, 0.66f * s);
    g.setColour (juce::Colours::yellow);
    g.fillEllipse (0.9f * s, 0.02f * s, 0.05f * s, 0.05f * s);
    return picture;
}

/** A ground of every shade, so that a pixel blended wrongly shows. */
juce::Image makeGround (int width, int height, juce::Image::PixelFormat format)
{
    // The memory is not cleared, which is fine only because the loops below set every pixel.
    juce::Image ground (format, width, height, false);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ground.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (x * 7), static_cast<juce::uint8> (y * 5),
                                                   static_cast<juce::uint8> ((x + y) * 3), static_cast<juce::uint8> (255)));

    return ground;
}

TEST (PictureSpans, DrawWhatTheWholePictureDrawsOnEveryGround)
{
    for (const auto size : { 12, 44, 88, 140 })
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
            for (const auto opacity : { 1.0f, 0.5f, 0.2f })
            {
                const auto picture = makeKnob (size);
                const PictureSpans spans (picture);
                auto whole = makeGround (size + 20, size + 20, format);
                // juce::Image shares its pixels when assigned, so without createCopy both drawings
                // would land in the same image.
                auto parts = whole.createCopy();
                {
                    // The inner scope ends the Graphics object, and with it the drawing, before
                    // pixels are read.
                    juce::Graphics g (whole);
                    g.setOpacity (opacity);
                    g.drawImageAt (picture, 7, 9);
                }
                {
                    juce::Graphics g (parts);
                    g.setOpacity (opacity);
                    // Partly outside the clip, as a widget at a window's edge.
                    spans.drawAt (g, 7, 9);
                }

                // Below full opacity JUCE blends the first pixel of each row
                // it draws one step more opaque.
                const auto tolerance = opacity < 1.0f ? 1 : 0;

                for (int y = 0; y < whole.getHeight(); ++y)
                    for (int x = 0; x < whole.getWidth(); ++x)
                    {
                        const auto a = whole.getPixelAt (x, y), b = parts.getPixelAt (x, y);
                        const auto apart = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
                        // Stops at the first wrong pixel, as one misplaced part could otherwise
                        // report thousands.
                        ASSERT_LE (apart, tolerance) << size << " px, format " << format << ", opacity " << opacity << " at " << x << ", " << y;
                    }
            }
}

TEST (PictureSpans, LeavesTransparentAreasOutAndCopiesOpaqueOnes)
{
    const auto picture = makeKnob (88);
    const PictureSpans spans (picture);
    long drawn = 0, opaque = 0;

    for (const auto& part : spans.getParts())
    {
        ASSERT_TRUE (picture.getBounds().contains (part.area));
        drawn += part.area.getWidth() * part.area.getHeight();
        opaque += part.opaque ? part.area.getWidth() * part.area.getHeight() : 0;

        if (part.opaque)
        {
            // Pixels without an alpha channel can be copied and not blended, which is right only
            // if each source pixel is fully opaque; the loops below check that.
            EXPECT_FALSE (part.pixels.hasAlphaChannel());

            for (int y = part.area.getY(); y < part.area.getBottom(); ++y)
                for (int x = part.area.getX(); x < part.area.getRight(); ++x)
                    ASSERT_EQ (picture.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
        }
    }

    // Of 7744 pixels, fewer than 6969 may be drawn and more than 1548 must be opaque. The disc
    // alone covers about 2650, which leaves room for parts that do not follow its edge exactly.
    EXPECT_LT (drawn, 88 * 88 * 9 / 10) << "the corners are left out";
    EXPECT_GT (opaque, 88 * 88 / 5) << "the disc is copied";

    // Every pixel that shows is in a part.
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 88; ++x)
        {
            const auto inAPart = std::any_of (spans.getParts().begin(), spans.getParts().end(),
                                              [&] (const PictureSpans::Part& part) { return part.area.contains (x, y); });
            // Parts may include transparent pixels, but a visible pixel outside all of them would
            // be missing on screen.
            ASSERT_TRUE (inAPart || picture.getPixelAt (x, y).getAlpha() == 0) << x << ", " << y;
        }
}

TEST (PictureSpans, PicturesWithoutAlphaOrPixelsAreOnePartOrNone)
{
    // An RGB picture has no transparency to leave out, so even a black one stays a single part.
    juce::Image solid (juce::Image::RGB, 30, 20, true);
    EXPECT_EQ (PictureSpans (solid).getParts().size(), 1u);
    // A cleared ARGB picture has pixels but none that show, and a null image has none at all; both
    // leave nothing to draw.
    EXPECT_TRUE (PictureSpans (juce::Image (juce::Image::ARGB, 30, 20, true)).getParts().empty());
    EXPECT_TRUE (PictureSpans (juce::Image()).getParts().empty());
}
} // namespace
