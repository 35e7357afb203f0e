/*
 * Checks PNG writing by a round trip. Each case paints a small picture from a function, encodes
 * it, reads the bit depth and colour type straight from the header to see which form was chosen,
 * then decodes the bytes with JUCE and compares every pixel.
 */
#include "PngFile.h"

#include <gtest/gtest.h>

namespace
{
// Uses EXPECT because ASSERT can't be used in a function that returns a value; after a failed
// write the caller still gets the bytes.
juce::MemoryBlock encode (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    EXPECT_TRUE (velqo::tools::PngFile::write (image, stream));
    return stream.getMemoryBlock();
}

/** The picture painted by the function: opaque, translucent or both. */
juce::Image paint (int width, int height, const std::function<juce::Colour (int, int)>& colourAt)
{
    // Opaque pictures get an alpha channel too, so the writer has to discover from the pixels that
    // it can be dropped.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, colourAt (x, y));

    return image;
}

TEST (PngFile, EveryFormDecodesToThePixelsWritten)
{
    struct Case
    {
        const char* name;
        std::function<juce::Colour (int, int)> colourAt;
        // The signature takes 8 bytes, the chunk length and type 4 each, width and height 4 each:
        // 24 bytes precede the depth.
        int bitDepth, colourType; // IHDR bytes 24 and 25
    };

    // The mask runs through all 256 alpha values and so just fits a palette, while the last two
    // cases have 32 * 32 = 1024 colours and exceed it. Colour type 3 is indexed, 6 is RGBA and 2
    // is RGB.
    const std::vector<Case> cases {
        { "two colours", [] (int x, int) { return x % 2 == 0 ? juce::Colour (0xff313131) : juce::Colour (0xffd5dddf); }, 1, 3 },
        { "transparent", [] (int, int) { return juce::Colours::transparentBlack; }, 1, 3 },
        { "a white mask", [] (int x, int y) { return juce::Colours::white.withAlpha ((juce::uint8) ((x * 16 + y) % 256)); }, 8, 3 },
        { "sixteen greys", [] (int x, int) { return juce::Colour::greyLevel ((float) (x % 16) / 15.0f); }, 4, 3 },
        { "many colours", [] (int x, int y) { return juce::Colour ((juce::uint8) (x * 8), (juce::uint8) (y * 8), 200, (juce::uint8) 200); }, 8, 6 },
        { "many opaque colours", [] (int x, int y) { return juce::Colour ((juce::uint8) (x * 8), (juce::uint8) (y * 8), 100); }, 8, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto original = paint (32, 32, c.colourAt);
        const auto bytes = encode (original);
        // Guards the reads of bytes 24 and 25.
        ASSERT_GT (bytes.getSize(), 26u);
        EXPECT_EQ ((int) (juce::uint8) bytes[24], c.bitDepth);
        EXPECT_EQ ((int) (juce::uint8) bytes[25], c.colourType);

        const auto decoded = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (decoded.isValid());
        ASSERT_EQ (decoded.getBounds(), original.getBounds());

        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const auto expected = original.getPixelAt (x, y);
                const auto actual = decoded.getPixelAt (x, y);
                ASSERT_EQ (actual.getAlpha(), expected.getAlpha()) << x << ", " << y;

                // Translucent pixels pass through premultiplied storage, which rounds.
                const auto tolerance = expected.getAlpha() == 0xff ? 0 : expected.getAlpha() == 0 ? 255 : 4;
                // A fully transparent pixel may decode to any colour, as the writer folds them all
                // into one.
                ASSERT_NEAR (actual.getRed(), expected.getRed(), tolerance) << x << ", " << y;
                ASSERT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << x << ", " << y;
                ASSERT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << x << ", " << y;
            }
    }
}
} // namespace
