#include "gui/components/Image.h"

#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
Image::Image (std::string_view key, std::optional<std::string_view> colour, juce::RectanglePlacement placementToUse)
    : imageKey (key), colourKey (colour.has_value() ? std::optional<std::string> (std::string (*colour)) : std::nullopt),
      placement (placementToUse)
{
    image = getSkinImage (imageKey, colourKey);
    drawable.setImage (image);
    drawable.setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
    addAndMakeVisible (drawable);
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
    if (sourceArea.has_value() && image.isValid())
        drawable.setImage (image.getClippedImage (*sourceArea));
    else
        drawable.setImage (image);

    showOpacity();
    repaint();
}

void Image::resized()
{
    auto target = getLocalBounds().toFloat();

    if (! (placement == juce::RectanglePlacement (juce::RectanglePlacement::centred)) && image.getWidth() > 0)
        target.setHeight (target.getWidth() / static_cast<float> (image.getWidth()) * static_cast<float> (image.getHeight()));

    if (target.getWidth() > 0.0f && target.getHeight() > 0.0f)
        drawable.setTransformToFit (target, placement);

    showOpacity();
}

void Image::showOpacity()
{
    // A picture without alpha over all of the bounds hides what lies behind:
    // the parent then skips that area and the buffer is copied, not blended.
    const auto drawn = drawable.getBounds().toFloat().transformedBy (drawable.getTransform());
    const auto opaque = drawable.isVisible() && image.isValid() && ! image.hasAlphaChannel() && ! getLocalBounds().isEmpty()
                        && drawn.contains (getLocalBounds().toFloat());

    if (opaque == isOpaque())
        return;

    setOpaque (opaque);
    // The buffer's format follows opacity only when it is made anew.
    setBufferedToImage (false);
    setBufferedToImage (true);
}
} // namespace velqo::gui::components
