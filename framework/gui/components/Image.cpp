/*
 * Loads a skin picture by key, optionally cuts it, and paints it through a fitted copy made at
 * device size. Loading ends in showImage, which rebuilds the cut picture and its cache key
 * together; getTransform then derives the placement that painting, getPictureBounds and the
 * opacity test share.
 */
#include "gui/components/Image.h"

#include "gui/skins/ScaledImages.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
Image::Image (std::string_view key, std::optional<std::string_view> colour, juce::RectanglePlacement placementToUse)
    : imageKey (key), colourKey (colour.has_value() ? std::optional<std::string> (std::string (*colour)) : std::nullopt),
      placement (placementToUse)
{
    // Clicks go through to whatever lies behind the picture.
    setInterceptsMouseClicks (false, false);
    image = getSkinImage (imageKey, colourKey);
    showImage();
}

Image::~Image() = default;

void Image::lookAndFeelChanged()
{
    image = getSkinImage (imageKey, colourKey);
    showImage();
    resized();
}

void Image::showImage()
{
    shown = sourceArea.has_value() && image.isValid() ? image.getClippedImage (*sourceArea) : image;
    // Names the exact pixels, so that tints and cuts do not share a cache entry: "logo" gives
    // "logo:", tinted with "accent" it gives "logo:accent:", and a cut adds its rectangle, as in
    // "logo:[0 0 32 16]".
    shownKey = imageKey + ":" + colourKey.value_or (std::string()) + (colourKey.has_value() ? ":" : "");

    if (sourceArea.has_value())
        shownKey += "[" + sourceArea->toString().toStdString() + "]";

    showOpacity();
    repaint();
}

juce::AffineTransform Image::getTransform() const
{
    auto target = getLocalBounds().toFloat();

    // Here the height follows from the width: a 600 x 100 picture in a 300 x 200 widget gets a 300
    // x 50 target. The width test avoids a division by zero.
    if (! (placement == juce::RectanglePlacement (juce::RectanglePlacement::centred)) && shown.getWidth() > 0)
        target.setHeight (target.getWidth() / static_cast<float> (shown.getWidth()) * static_cast<float> (shown.getHeight()));

    if (! shown.isValid() || target.getWidth() <= 0.0f || target.getHeight() <= 0.0f)
        return {};

    return placement.getTransformToFit (shown.getBounds().toFloat(), target);
}

juce::Rectangle<float> Image::getPictureBounds() const
{
    if (! shown.isValid() || getLocalBounds().isEmpty())
        return {};

    return shown.getBounds().toFloat().transformedBy (getTransform());
}

void Image::resized()
{
    showOpacity();
}

void Image::paint (juce::Graphics& g)
{
    const auto drawn = getPictureBounds();

    if (drawn.isEmpty())
        return;

    // At the device's size, as a buffered component's picture would be.
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto device = (getLocalBounds().toFloat() * deviceScale).getSmallestIntegerContainer();
    const auto transform = getTransform().scaled (deviceScale);
    const auto fitted = getFittedSkinImage (shown, shownKey, transform, device.getWidth(), device.getHeight());

    if (! fitted.isValid())
        return;

    // A 101 x 50 widget at scale 1.5 has a 152 x 75 picture, which is drawn back at 101/152 and
    // 50/75 to cover the widget exactly.
    if (device.getWidth() == getWidth() && device.getHeight() == getHeight())
        g.drawImageAt (fitted, 0, 0);
    else
        g.drawImageTransformed (fitted, juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (device.getWidth()),
                                                                      static_cast<float> (getHeight()) / static_cast<float> (device.getHeight())));
}

// The result depends on both picture and size, so showImage and resized each call this.
void Image::showOpacity()
{
    // A picture without alpha over all of the bounds hides what lies behind:
    // the parent then skips that area.
    const auto opaque = image.isValid() && ! image.hasAlphaChannel() && ! getLocalBounds().isEmpty()
                        && getPictureBounds().contains (getLocalBounds().toFloat());

    if (opaque != isOpaque())
        setOpaque (opaque);
}
} // namespace velqo::gui::components
