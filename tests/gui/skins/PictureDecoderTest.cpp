/*
 * Encodes small PNG files in memory, hands them to a PictureDecoder with a given number of workers
 * and takes the pictures back by id. With no workers the decoding falls to the caller inside take;
 * with workers either side may do it, and the result must be the same. A picture is handed out
 * once, and the frames of a film strip can be taken only after their picture. The encoded bytes
 * are passed as pointers, so the tests keep their owners alive longer than the decoder.
 */
#include "gui/skins/PictureDecoder.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

using velqo::gui::ResourceData;
using velqo::gui::ResourceId;
using velqo::gui::detail::PictureDecoder;

namespace
{
/** PNG files of width w x 8, the top-left pixel of each in its own colour. */
struct PngFiles
{
    // The width and the colour both carry the number, so a mixed-up picture is noticed: number 3
    // is 19 x 8 with 0xff000003 in its corner. The colours are opaque and therefore survive the
    // premultiplied ARGB storage exactly.
    explicit PngFiles (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::Image image (juce::Image::ARGB, 16 + i, 8, true);
            image.setPixelAt (0, 0, juce::Colour (0xff000000u + static_cast<juce::uint32> (i)));
            juce::MemoryOutputStream stream;
            juce::PNGImageFormat().writeImageToStream (image, stream);
            files.push_back (stream.getMemoryBlock());
        }
    }

    // Ids start at 1, so file i has id i + 1. The data points into files, so this object must
    // outlive whoever reads the pictures.
    std::vector<PictureDecoder::Picture> pictures() const
    {
        std::vector<PictureDecoder::Picture> result;
        for (std::size_t i = 0; i < files.size(); ++i)
            result.emplace_back (static_cast<ResourceId> (i + 1), ResourceData { static_cast<const char*> (files[i].getData()), files[i].getSize() });
        return result;
    }

    std::vector<juce::MemoryBlock> files;
};

class PictureDecoderTest : public ::testing::TestWithParam<int>
{
};

TEST_P (PictureDecoderTest, EveryPictureIsTakenOnceWhetherAWorkerOrTheCallerDecodedIt)
{
    const PngFiles png (6);
    PictureDecoder decoder (png.pictures(), GetParam());

    // Some taken at once (from a worker, waited for, or by the caller), the rest later.
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        const auto id = static_cast<ResourceId> (i + 1);
        auto picture = decoder.take (id);
        ASSERT_TRUE (picture.has_value());
        EXPECT_EQ (picture->getWidth(), 16 + i);
        EXPECT_EQ (picture->getHeight(), 8);
        EXPECT_EQ (picture->getPixelAt (0, 0).getARGB(), 0xff000000u + static_cast<juce::uint32> (i));
        EXPECT_FALSE (decoder.take (id).has_value()) << "taken once";
    }
    // An id that was never handed in gives nullopt, just like one already taken.
    EXPECT_FALSE (decoder.take (static_cast<ResourceId> (99)).has_value());
    // How many pictures the workers reach before the caller depends on timing, so only the upper
    // bound holds in general; with no workers the count is exactly zero.
    EXPECT_LE (decoder.getNumDecodedByWorkers(), 6);
    if (GetParam() == 0)
    {
        EXPECT_EQ (decoder.getNumDecodedByWorkers(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Workers, PictureDecoderTest, ::testing::Values (0, 1, 2, 8));

TEST (PictureDecoder, WorkersDecodeAheadAndBytesThatDoNotDecodeGiveAnInvalidPicture)
{
    const PngFiles png (3);
    auto pictures = png.pictures();
    // Static storage keeps the bytes alive for the workers. The size includes the terminating
    // zero, 14 bytes in all.
    static const char notAPicture[] = "not a picture";
    pictures.emplace_back (static_cast<ResourceId> (50), ResourceData { notAPicture, sizeof (notAPicture) });
    PictureDecoder decoder (pictures, 2);

    // Waits up to 5000 sleeps of 1 ms but goes on as soon as all four are done. The undecodable
    // one counts as decoded too.
    for (int waited = 0; waited < 5000 && decoder.getNumDecodedByWorkers() < 4; ++waited)
        juce::Thread::sleep (1);
    EXPECT_EQ (decoder.getNumDecodedByWorkers(), 4);

    auto broken = decoder.take (static_cast<ResourceId> (50));
    // Failed decoding gives a value holding an invalid image, which callers can tell from nullopt
    // for an unknown or already taken id.
    ASSERT_TRUE (broken.has_value());
    EXPECT_FALSE (broken->isValid());
    // Id 3 is file number 2, hence 16 + 2 pixels wide.
    EXPECT_EQ (decoder.take (static_cast<ResourceId> (3))->getWidth(), 18);
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}

TEST (PictureDecoder, CutsTheFramesOfAFilmStripItDecodes)
{
    // Each frame's top-left pixel in its own colour, over a strip of 10 x 6
    // frames; a strip of 7 (too few to be a knob's) and a picture that is
    // no row of squares give none.
    juce::Image strip (juce::Image::ARGB, 60, 6, true);
    for (int frame = 0; frame < 10; ++frame)
        strip.setPixelAt (frame * 6, 0, juce::Colour (0xff000010u + static_cast<juce::uint32> (frame)));
    const auto stripFile = pngOf (strip);
    // 42 pixels are seven whole squares of 6, so only their number rules this strip out; 61 pixels
    // leave one over after ten squares.
    const auto shortFile = pngOf (juce::Image (juce::Image::ARGB, 42, 6, true));
    const auto oddFile = pngOf (juce::Image (juce::Image::ARGB, 61, 6, true));
    const auto view = [] (const juce::MemoryBlock& block) { return ResourceData { static_cast<const char*> (block.getData()), block.getSize() }; };
    const auto id = [] (int number) { return static_cast<ResourceId> (number); };

    for (const auto workers : { 0, 2 })
    {
        SCOPED_TRACE (workers);
        PictureDecoder decoder ({ { id (1), view (stripFile) }, { id (2), view (shortFile) }, { id (3), view (oddFile) } }, workers);
        // The early call must not use the frames up, since the same call succeeds once the picture
        // has been taken.
        EXPECT_TRUE (decoder.takeFrames (id (1)).empty()) << "frames only after their picture";
        ASSERT_TRUE (decoder.take (id (1)).has_value());
        const auto frames = decoder.takeFrames (id (1));
        ASSERT_EQ (frames.size(), 10u);
        for (int frame = 0; frame < 10; ++frame)
        {
            // Each frame has bounds starting at zero, wherever it lay in the strip.
            EXPECT_EQ (frames[static_cast<size_t> (frame)].getBounds(), juce::Rectangle<int> (0, 0, 6, 6));
            EXPECT_EQ (frames[static_cast<size_t> (frame)].getPixelAt (0, 0).getARGB(), 0xff000010u + static_cast<juce::uint32> (frame));
        }
        EXPECT_TRUE (decoder.takeFrames (id (1)).empty()) << "taken once";
        for (const auto other : { 2, 3 })
        {
            ASSERT_TRUE (decoder.take (id (other)).has_value());
            EXPECT_TRUE (decoder.takeFrames (id (other)).empty());
        }
    }
}

TEST (PictureDecoder, DestroyedWhileItsWorkersRunStopsThem)
{
    // Made once outside the loop, so the bytes stay valid while a decoder is being destroyed.
    const PngFiles png (64);
    for (int round = 0; round < 20; ++round)
    {
        auto decoder = std::make_unique<PictureDecoder> (png.pictures(), 2);
        // Even rounds destroy the decoder straight after its start, odd ones after the last of the
        // 64 pictures was taken, so the destructor meets workers at different stages.
        if (round % 2 == 1)
        {
            EXPECT_TRUE (decoder->take (static_cast<ResourceId> (64)).has_value());
        }
        decoder.reset();
    }
}
} // namespace
