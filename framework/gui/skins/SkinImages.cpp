#include "gui/skins/SkinImages.h"

namespace velqo::gui
{
juce::Image loadSkinImage (const ResourceData& bytes)
{
    if (bytes.isEmpty())
        return {};

    return juce::ImageFileFormat::loadFrom (bytes.data, bytes.size);
}

juce::Image tintImage (const juce::Image& image, juce::Colour colour)
{
    if (! image.isValid())
        return {};

    auto tinted = image.convertedToFormat (juce::Image::ARGB);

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

    if (! picture.isValid())
        return nullptr;

    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (tintImage (picture, colour));
    drawable->setOpacity (1.0f);
    return drawable;
}
} // namespace velqo::gui
