#include "gui/skins/ScaledImages.h"

#include "gui/skins/SkinState.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace velqo::gui
{
namespace
{
    /** Half the size, each pixel the mean of 2 x 2 (premultiplied, so the mean is right for alpha too). */
    juce::Image halve (const juce::Image& source)
    {
        const auto width = std::max (1, source.getWidth() / 2);
        const auto height = std::max (1, source.getHeight() / 2);
        juce::Image result (juce::Image::ARGB, width, height, false);
        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const auto y0 = std::min (2 * y, in.height - 1);
            const auto y1 = std::min (2 * y + 1, in.height - 1);
            auto* line = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (y));

            for (int x = 0; x < width; ++x)
            {
                const auto x0 = std::min (2 * x, in.width - 1);
                const auto x1 = std::min (2 * x + 1, in.width - 1);
                const juce::PixelARGB corners[] { *reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x0, y0)),
                                                  *reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x1, y0)),
                                                  *reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x0, y1)),
                                                  *reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x1, y1)) };
                int a = 2, r = 2, g = 2, b = 2;

                for (const auto& pixel : corners)
                {
                    a += pixel.getAlpha();
                    r += pixel.getRed();
                    g += pixel.getGreen();
                    b += pixel.getBlue();
                }

                line[x].setARGB (static_cast<juce::uint8> (a / 4), static_cast<juce::uint8> (r / 4), static_cast<juce::uint8> (g / 4),
                                 static_cast<juce::uint8> (b / 4));
            }
        }

        return result;
    }

    std::string describe (const juce::AffineTransform& t)
    {
        char text[160];
        std::snprintf (text, sizeof (text), "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g", static_cast<double> (t.mat00), static_cast<double> (t.mat01),
                       static_cast<double> (t.mat02), static_cast<double> (t.mat10), static_cast<double> (t.mat11),
                       static_cast<double> (t.mat12));
        return text;
    }
} // namespace

juce::Image resampleImage (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width < 1 || height < 1)
        return {};

    auto image = source.convertedToFormat (juce::Image::ARGB);

    while (image.getWidth() >= 2 * width && image.getHeight() >= 2 * height)
        image = halve (image);

    if (image.getWidth() == width && image.getHeight() == height)
        return image == source ? image.createCopy() : image;

    juce::Image result (juce::Image::ARGB, width, height, true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
    return result;
}

juce::Image getScaledSkinImage (const juce::Image& source, std::string_view cacheKey, int width, int height)
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);

    auto key = std::string (cacheKey) + "@" + std::to_string (width) + "x" + std::to_string (height);
    auto& cache = detail::getCurrentImageCache (state);

    if (const auto cached = cache.find (key); cached != cache.end())
        return cached->second;

    auto scaled = resampleImage (source, width, height);

    if (! scaled.isValid())
        return {};

    return cache.insert_or_assign (std::move (key), std::move (scaled)).first->second;
}

juce::Image getFittedSkinImage (const juce::Image& source, std::string_view cacheKey, const juce::AffineTransform& transform, int width,
                                int height)
{
    if (! source.isValid() || width < 1 || height < 1)
        return {};

    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);

    auto key = std::string (cacheKey) + "~" + describe (transform) + "@" + std::to_string (width) + "x" + std::to_string (height);
    auto& cache = detail::getCurrentImageCache (state);

    if (const auto cached = cache.find (key); cached != cache.end())
        return cached->second;

    // JUCE's edge tables leave the last column and row of their bounds a
    // little short of full coverage: drawn one pixel larger, the picture's
    // own edges decide it.
    juce::Image canvas (juce::Image::ARGB, width + 1, height + 1, true);
    {
        juce::Graphics g (canvas);
        g.drawImageTransformed (source, transform);
    }

    auto fitted = canvas.getClippedImage ({ width, height }).createCopy();

    const auto covered = source.getBounds().toFloat().transformedBy (transform).contains (fitted.getBounds().toFloat());

    if (! source.hasAlphaChannel() && covered)
        fitted = fitted.convertedToFormat (juce::Image::RGB);

    return cache.insert_or_assign (std::move (key), std::move (fitted)).first->second;
}

std::shared_ptr<const PictureSpans> getScaledSkinSpans (const juce::Image& source, std::string_view cacheKey, int width, int height)
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);

    auto key = std::string (cacheKey) + "@" + std::to_string (width) + "x" + std::to_string (height);
    auto& cache = state.spansCache[state.currentSkinName];

    if (const auto cached = cache.find (key); cached != cache.end())
        return cached->second;

    auto spans = std::make_shared<const PictureSpans> (getScaledSkinImage (source, cacheKey, width, height));
    return cache.insert_or_assign (std::move (key), std::move (spans)).first->second;
}

void drawImageStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, std::string_view cacheKey)
{
    if (! image.isValid() || area.isEmpty())
        return;

    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto onDevice = area * deviceScale;
    const auto device = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (onDevice.getX()), juce::roundToInt (onDevice.getY()),
                                                                  juce::roundToInt (onDevice.getRight()), juce::roundToInt (onDevice.getBottom()));

    if (cacheKey.empty() || device.isEmpty())
    {
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    if (deviceScale == 1.0f)
    {
        getScaledSkinSpans (image, cacheKey, device.getWidth(), device.getHeight())->drawAt (g, device.getX(), device.getY());
        return;
    }

    const auto scaled = getScaledSkinImage (image, cacheKey, device.getWidth(), device.getHeight());
    g.drawImage (scaled, device.toFloat() / deviceScale, juce::RectanglePlacement::stretchToFit);
}
} // namespace velqo::gui
