/*
 * Decodes, cuts, tints and wraps skin pictures without keeping any state. Unusable input gives a
 * null image, a null pointer or 0 rather than an error. makeTintedDrawable chains the steps:
 * decode with loadSkinImage, recolour with tintImage, wrap in a drawable.
 */
#include "gui/skins/SkinImages.h"

#include <cstring>

namespace velqo::gui
{
juce::Image loadSkinImage (const ResourceData& bytes)
{
    if (bytes.isEmpty())
        return {};

    return juce::ImageFileFormat::loadFrom (bytes.data, bytes.size);
}

juce::Image cutFilmstripFrame (const juce::Image& strip, int frame)
{
    // 64-bit, because the product can exceed int: frame 100000 of a strip 30000 high starts at
    // 3000000000. Once left is known to lie below the strip's width, it fits an int again.
    const auto side = static_cast<juce::int64> (strip.getHeight());
    const auto left = static_cast<juce::int64> (frame) * side;

    if (! strip.isValid() || frame < 0 || side < 1 || left >= strip.getWidth())
        return {};

    // A strip 250 wide and 100 high gives frame 2 the area from x = 200 to 250, so the last frame
    // can be narrower than it is high.
    const auto area = juce::Rectangle<int> (static_cast<int> (left), 0, static_cast<int> (side), static_cast<int> (side))
                          .getIntersection (strip.getBounds());
    // The clipped image still refers to the strip's pixels; the copy gives the frame its own, so
    // it does not keep the whole strip in memory.
    return strip.getClippedImage (area).createCopy();
}

std::int64_t getPngPixelCount (const ResourceData& bytes)
{
    // The signature, then the first chunk, which must be IHDR: its length
    // (4 bytes), its type, then width and height as big-endian 32-bit values.
    static constexpr unsigned char start[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    // 16 bytes of fixed start plus 4 each for width and height make 24, which covers both reads
    // below.
    constexpr std::size_t headerSize = sizeof (start) + 8;

    if (bytes.data == nullptr || bytes.size < headerSize || std::memcmp (bytes.data, start, sizeof (start)) != 0)
        return 0;

    const auto readBigEndian = [&bytes] (std::size_t offset)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char> (bytes.data[offset + i]);
        return static_cast<std::int64_t> (value);
    };

    return readBigEndian (sizeof (start)) * readBigEndian (sizeof (start) + 4);
}

juce::Image tintImage (const juce::Image& image, juce::Colour colour)
{
    if (! image.isValid())
        return {};

    auto tinted = image.convertedToFormat (juce::Image::ARGB);

    // An image that is already ARGB comes back sharing its pixels, and tinting it in place would
    // recolour the caller's picture.
    if (tinted == image)
        tinted = image.createCopy();

    const juce::Image::BitmapData pixels (tinted, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

        for (int x = 0; x < pixels.width; ++x)
        {
            // The pixels are premultiplied: scale the new colour by the old alpha.
            juce::PixelARGB pixel (line[x].getAlpha(), colour.getRed(), colour.getGreen(), colour.getBlue());
            pixel.premultiply();
            line[x] = pixel;
        }
    }

    return tinted;
}

std::unique_ptr<juce::Drawable> makeDrawable (const ResourceData& bytes)
{
    if (bytes.isEmpty())
        return nullptr;

    return juce::Drawable::createFromImageData (bytes.data, bytes.size);
}

std::unique_ptr<juce::Drawable> makeTintedDrawable (const ResourceData& bytes, juce::Colour colour)
{
    const auto picture = loadSkinImage (bytes);

    // SVG text ends here as well, since the image formats decode only pixel pictures.
    if (! picture.isValid())
        return nullptr;

    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (tintImage (picture, colour));
    drawable->setOpacity (1.0f);
    return drawable;
}
} // namespace velqo::gui
