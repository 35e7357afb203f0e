/*
 * Checks that the pixel count of a PNG is worked out from the width and height in its header, and
 * is zero for data without such a header. The pictures are encoded in memory and handed over as
 * views, which can be cut short to find how many bytes are needed.
 */
#include "gui/skins/SkinImages.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

using velqo::gui::getPngPixelCount;
using velqo::gui::ResourceData;

namespace
{
juce::MemoryBlock encode (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    EXPECT_TRUE (format.writeImageToStream (image, stream));
    return stream.getMemoryBlock();
}

// The view points into the block without owning it, so the block must outlive it. A size beyond
// the end is cut to the block's own.
ResourceData viewOf (const juce::MemoryBlock& block, std::size_t size)
{
    return { static_cast<const char*> (block.getData()), std::min (size, block.getSize()) };
}
} // namespace

TEST (PngPixelCount, ComesFromTheHeaderWhateverTheFileSize)
{
    juce::PNGImageFormat png;
    // A flat picture of many pixels packs into a few hundred bytes.
    const auto flat = encode (png, juce::Image (juce::Image::ARGB, 1600, 940, true));
    ASSERT_LT (flat.getSize(), 32u * 1024u);
    EXPECT_EQ (getPngPixelCount (viewOf (flat, flat.getSize())), 1600 * 940);
    const auto small = encode (png, juce::Image (juce::Image::RGB, 48, 31, true));
    EXPECT_EQ (getPngPixelCount (viewOf (small, small.getSize())), 48 * 31);
    // Only the header is read: the first 24 bytes are enough, 23 are not.
    EXPECT_EQ (getPngPixelCount (viewOf (flat, 24)), 1600 * 940);
    // The signature takes 8 bytes, the chunk length and type 4 each, then width and height 4 each:
    // 24 in all. At 23 the height lacks its last byte.
    EXPECT_EQ (getPngPixelCount (viewOf (flat, 23)), 0);
}

TEST (PngPixelCount, IsZeroForAnythingElse)
{
    juce::JPEGImageFormat jpeg;
    const auto photo = encode (jpeg, juce::Image (juce::Image::RGB, 64, 64, true));
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\"/>";
    // A PNG signature whose first chunk is not the header.
    const std::string noHeader ("\x89PNG\r\n\x1a\n\0\0\0\x0dIDAT\0\0\x10\0\0\0\x10\0", 24);

    EXPECT_EQ (getPngPixelCount (viewOf (photo, photo.getSize())), 0);
    EXPECT_EQ (getPngPixelCount ({ svg.data(), svg.size() }), 0);
    // The bytes at the places of width and height would read as 4096 by 4096, so only the chunk
    // type "IDAT" can give the zero.
    EXPECT_EQ (getPngPixelCount ({ noHeader.data(), noHeader.size() }), 0);
    EXPECT_EQ (getPngPixelCount ({}), 0);
}
