#include "SvgPicture.h"

#include <gtest/gtest.h>

namespace
{
/** Writes the document to a temporary file and reads it back as a picture. */
class Source
{
public:
    explicit Source (const juce::String& svg)
    {
        file.getFile().replaceWithText (svg);
    }

    velqo::tools::SvgPicture read() const { return velqo::tools::SvgPicture (file.getFile()); }

private:
    juce::TemporaryFile file { ".svg" };
};

juce::String strip (int frames, const juce::String& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 8 8\" data-frames=\""
           + juce::String (frames) + "\">" + body + "</svg>";
}

int alphaAt (const juce::Image& image, int frame, int x, int y)
{
    return image.getPixelAt (frame * image.getHeight() + x, y).getAlpha();
}

int opaquePixels (const juce::Image& image, int frame)
{
    auto count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getHeight(); ++x)
            count += alphaAt (image, frame, x, y) > 128 ? 1 : 0;

    return count;
}

TEST (SvgPicture, FrameIIsTurnedIOverNClockwiseFromTwelve)
{
    // A mark at twelve o'clock, turned per frame about the centre of the view box.
    const Source source (strip (4, "<g data-frame=\"rotate\"><rect x=\"3\" y=\"0\" width=\"2\" height=\"2\" fill=\"#fff\"/></g>"));
    const auto image = source.read().render();

    ASSERT_EQ (image.getWidth(), 4 * 16);
    ASSERT_EQ (image.getHeight(), 16);

    struct Case
    {
        int frame, x, y;
    };

    // Pixel centres inside the mark (16-pixel frames, twice the view box).
    for (const auto& c : { Case { 0, 8, 1 }, Case { 1, 14, 8 }, Case { 2, 8, 14 }, Case { 3, 1, 8 } })
    {
        SCOPED_TRACE (c.frame);
        EXPECT_EQ (alphaAt (image, c.frame, c.x, c.y), 255);
        EXPECT_EQ (opaquePixels (image, c.frame), 16);
    }
}

TEST (SvgPicture, ArcRunsFromItsStartToTheFrameWithinItsSpan)
{
    // The knob convention: value 0 at 0.625 of a turn, value 1 three quarters of a turn later.
    const Source source (strip (8, "<path data-frame=\"arc\" data-r=\"3\" data-from=\"0.625\" data-span=\"0.75\" "
                                   "fill=\"none\" stroke=\"#fff\" stroke-width=\"1\"/>"));
    const auto image = source.read().render();

    struct Case
    {
        int frame;
        bool drawn;
    };

    // Frame 5 is the start itself, frame 4 lies in the gap at the bottom, frame 3 is the end.
    for (const auto& c : { Case { 5, false }, Case { 4, false }, Case { 6, true }, Case { 0, true }, Case { 3, true } })
    {
        SCOPED_TRACE (c.frame);
        EXPECT_EQ (opaquePixels (image, c.frame) > 0, c.drawn);
    }

    // The longest arc covers more than the shortest.
    EXPECT_GT (opaquePixels (image, 3), 3 * opaquePixels (image, 6));
}

TEST (SvgPicture, ViewBoxIsStretchedOntoThePixelSizeToTheLastPixel)
{
    const Source source ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"10\" viewBox=\"10 10 3 2\">"
                         "<rect x=\"10\" y=\"10\" width=\"3\" height=\"1\" fill=\"#f00\"/></svg>");
    const auto picture = source.read();
    ASSERT_TRUE (picture.isValid());
    const auto image = picture.render();

    EXPECT_EQ (image.getWidth(), 30);
    EXPECT_EQ (image.getHeight(), 10);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (29, 4).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (15, 5).getAlpha(), 0);

    // A full-bleed picture stays opaque along its right and bottom edges.
    const Source fullBleed ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"7\">"
                            "<rect x=\"0\" y=\"0\" width=\"9\" height=\"7\" fill=\"#1AA2C0\"/></svg>");
    const auto full = fullBleed.read().render();
    EXPECT_EQ (full.getPixelAt (8, 6).getARGB(), 0xff1aa2c0u);
    EXPECT_EQ (full.getPixelAt (8, 0).getARGB(), 0xff1aa2c0u);
    EXPECT_EQ (full.getPixelAt (0, 6).getARGB(), 0xff1aa2c0u);
    EXPECT_EQ (image.getPixelAt (29, 9).getAlpha(), 0);
}

TEST (SvgPicture, RefusesDocumentsItCannotRenderFaithfully)
{
    const juce::StringArray documents {
        "<html/>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"/>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"8\" data-frames=\"4\"/>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" data-frames=\"0\"/>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" viewBox=\"0 0 8 8\" preserveAspectRatio=\"xMidYMid\"/>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" viewBox=\"0 0 0 8\"/>",
    };

    for (const auto& document : documents)
    {
        SCOPED_TRACE (document.toStdString());
        const Source source (document);
        const auto picture = source.read();
        EXPECT_FALSE (picture.isValid());
        EXPECT_TRUE (picture.getError().isNotEmpty());
    }
}
} // namespace
