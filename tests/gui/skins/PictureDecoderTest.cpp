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
    EXPECT_FALSE (decoder.take (static_cast<ResourceId> (99)).has_value());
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
    static const char notAPicture[] = "not a picture";
    pictures.emplace_back (static_cast<ResourceId> (50), ResourceData { notAPicture, sizeof (notAPicture) });
    PictureDecoder decoder (pictures, 2);

    for (int waited = 0; waited < 5000 && decoder.getNumDecodedByWorkers() < 4; ++waited)
        juce::Thread::sleep (1);
    EXPECT_EQ (decoder.getNumDecodedByWorkers(), 4);

    auto broken = decoder.take (static_cast<ResourceId> (50));
    ASSERT_TRUE (broken.has_value());
    EXPECT_FALSE (broken->isValid());
    EXPECT_EQ (decoder.take (static_cast<ResourceId> (3))->getWidth(), 18);
}

TEST (PictureDecoder, DestroyedWhileItsWorkersRunStopsThem)
{
    const PngFiles png (64);
    for (int round = 0; round < 20; ++round)
    {
        auto decoder = std::make_unique<PictureDecoder> (png.pictures(), 2);
        if (round % 2 == 1)
        {
            EXPECT_TRUE (decoder->take (static_cast<ResourceId> (64)).has_value());
        }
        decoder.reset();
    }
}
} // namespace
