/*
 * Checks the resource table linked into the product against three sources: the fixed expectations
 * per product, the build's manifest with the files it lists, and the kind that each entry's name
 * ends in. Entries are addressed by position, so the manifest's line order and the table's order
 * have to agree. The shared block at the front is also compared with the manifests of the sibling
 * products, which therefore have to be present in the build tree when these tests run.
 */
#include "ProductResources.h"
#include "ResourceExpectations.h"

#include <juce_graphics/juce_graphics.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace velqo::gui;

namespace
{
// Copies with the explicit size, so zero bytes inside a binary entry survive. An index without
// data gives an empty string.
std::string bytesAt (std::uint32_t index)
{
    const auto data = getResourceData (index);
    return data.isEmpty() ? std::string() : std::string (data.data, data.size);
}

bool endsWith (const std::string& text, std::string_view ending)
{
    // The size check has to come first: for a text shorter than the ending, the unsigned
    // subtraction would wrap to a huge offset and compare would throw.
    return text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
}
} // namespace

TEST (ResourceTable, HoldsTheProductsEntriesInOrder)
{
    const auto& expected = velqo::test::getExpectedResources();
    EXPECT_EQ (getNumResources(), expected.numResources);
    EXPECT_EQ (numResources, expected.numResources);
    EXPECT_EQ (numSharedResources, 236u);

    EXPECT_EQ (getResourceName (static_cast<ResourceId> (0)), "common_json");
    EXPECT_EQ (ResourceId::common_json, static_cast<ResourceId> (0));
    EXPECT_EQ (ResourceId::WorkSans_Medium_ttf, static_cast<ResourceId> (225));
    // The last shared entry: 236 shared ones occupy the indices 0 to 235. The skin document lies
    // behind them, at an index that differs between products.
    EXPECT_EQ (ResourceId::zero_latency_png, static_cast<ResourceId> (235));
    EXPECT_EQ (findResourceIndex ("skins_json"), static_cast<ResourceId> (expected.skinDocumentIndex));
    EXPECT_EQ (ResourceId::skins_json, static_cast<ResourceId> (expected.skinDocumentIndex));

    // Outside the table: nothing, also for an index that was negative.
    EXPECT_TRUE (getResourceData (expected.numResources).isEmpty());
    // Converts to 4294967295, so the upper bound check alone has to reject it.
    EXPECT_TRUE (getResourceData (static_cast<std::uint32_t> (-1)).isEmpty());
}

TEST (ResourceTable, EveryEntryIsTheFileItWasBuiltFrom)
{
    const auto manifest = velqo::test::readResourceManifest();
    // Fatal, because the loop below uses one index for both the manifest and the table.
    ASSERT_EQ (manifest.size(), getNumResources());

    for (std::uint32_t i = 0; i < manifest.size(); ++i)
    {
        EXPECT_EQ (getResourceName (static_cast<ResourceId> (i)), manifest[i].name) << i;

        juce::MemoryBlock file;
        ASSERT_TRUE (manifest[i].file.loadFileAsData (file)) << manifest[i].file.getFullPathName();
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files' bytes; the
        // entry's name is reported instead.
        EXPECT_TRUE (bytesAt (i) == std::string (static_cast<const char*> (file.getData()), file.getSize())) << manifest[i].name;
    }
}

TEST (ResourceTable, TheSharedEntriesAreByteForByteThoseOfEveryProduct)
{
    // Every product's shared entries against this table: the same names in the
    // same places, and the same bytes.
    const auto manifests = velqo::test::findProductManifests();
    // Without this count, a product whose manifest is not found would simply be left out of the
    // loop and the test would still pass.
    EXPECT_EQ (manifests.size(), 5);

    for (const auto& manifestFile : manifests)
    {
        const auto manifest = velqo::test::readResourceManifest (manifestFile);
        SCOPED_TRACE (manifestFile.getFullPathName().toStdString());
        ASSERT_GE (manifest.size(), static_cast<size_t> (numSharedResources));

        for (std::uint32_t i = 0; i < numSharedResources; ++i)
        {
            ASSERT_EQ (manifest[i].name, getResourceName (static_cast<ResourceId> (i))) << i;

            juce::MemoryBlock file;
            ASSERT_TRUE (manifest[i].file.loadFileAsData (file)) << manifest[i].file.getFullPathName();
            EXPECT_TRUE (bytesAt (i) == std::string (static_cast<const char*> (file.getData()), file.getSize())) << manifest[i].name;
        }
    }
}

TEST (ResourceTable, TheStandInPicturesAreClearOrPlainToSee)
{
    // The shares of a picture's pixels that are opaque (alpha above a half) and that show at all.
    const auto coverage = [] (std::string_view name) {
        const auto data = getResourceData (static_cast<std::uint32_t> (findResourceIndex (name).value()));
        // ARGB gives each picture an alpha channel to read, whatever format it was decoded to.
        const auto image = juce::ImageFileFormat::loadFrom (data.data, data.size).convertedToFormat (juce::Image::ARGB);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int opaque = 0, visible = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = pixels.getPixelColour (x, y).getAlpha();
                opaque += alpha > 127 ? 1 : 0;
                visible += alpha > 0 ? 1 : 0;
            }

        const auto area = static_cast<double> (image.getWidth() * image.getHeight());
        return std::make_pair (opaque / area, visible / area);
    };

    // The visible share must be exactly zero, so a single pixel of alpha 1 is enough to fail.
    for (const auto* clear : { "empty_png", "transparent_square_png" })
        EXPECT_EQ (coverage (clear).second, 0.0) << clear;

    // What shows a missing or undecodable picture must not pass for a faint one.
    for (const auto* standIn : { "error_png", "broken_png" })
        EXPECT_GT (coverage (standIn).first, 0.5) << standIn;
}

TEST (ResourceTable, EveryEntryIsWhatItsNameSays)
{
    for (std::uint32_t i = 0; i < getNumResources(); ++i)
    {
        const auto name = std::string (getResourceName (static_cast<ResourceId> (i)));
        const auto bytes = bytesAt (i);
        ASSERT_FALSE (bytes.empty()) << name;

        if (endsWith (name, "_png"))
        {
            const auto image = juce::ImageFileFormat::loadFrom (bytes.data(), bytes.size());
            EXPECT_TRUE (image.isValid() && image.getWidth() >= 1 && image.getHeight() >= 1) << name;
            // The decoder picks the format from the content, so a JPEG under a PNG name would pass
            // the check above; the signature at the start of the bytes rules that out.
            EXPECT_TRUE (bytes.rfind ("\x89PNG", 0) == 0) << name << " is no PNG";
        }
        else if (endsWith (name, "_json"))
        {
            EXPECT_TRUE (nlohmann::ordered_json::accept (bytes)) << name;
        }
        else if (endsWith (name, "_txt"))
        {
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (bytes.data(), static_cast<int> (bytes.size()))) << name;
            EXPECT_TRUE (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())).startsWith ("language:")) << name;
        }
        else if (endsWith (name, "_ttf"))
        {
            const auto typeface = juce::Typeface::createSystemTypefaceFor (bytes.data(), bytes.size());
            ASSERT_NE (typeface, nullptr) << name;
            EXPECT_EQ (typeface->getName() + " " + typeface->getStyle(), "Work Sans Medium");
        }
        else
        {
            // A new suffix fails here until it gets a branch of its own.
            ADD_FAILURE() << "a resource of no known kind: " << name;
        }
    }
}
