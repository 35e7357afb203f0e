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

    repaint();
}

void Image::resized()
{
    auto target = getLocalBounds().toFloat();

    if (! (placement == juce::RectanglePlacement (juce::RectanglePlacement::centred)) && image.getWidth() > 0)
        target.setHeight (target.getWidth() / static_cast<float> (image.getWidth()) * static_cast<float> (image.getHeight()));

    if (target.getWidth() > 0.0f && target.getHeight() > 0.0f)
        drawable.setTransformToFit (target, placement);
}
} // namespace velqo::gui::components
