/*
 * Shows one skin image, loaded at construction and again on a look-and-feel change, and draws it
 * through a cache key.
 */
#include "gui/components/SimpleImage.h"

#include "gui/skins/ScaledImages.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
// cacheKey reads the member imageKey, which is declared earlier and so already set; without a
// colour the key ends in a colon.
SimpleImage::SimpleImage (std::string_view key, std::optional<std::string_view> colour)
    : imageKey (key), colourKey (colour),
      cacheKey (imageKey + ":" + (colour.has_value() ? std::string (*colour) : std::string()))
{
    image = getSkinImage (imageKey, colourKey);
}

SimpleImage::~SimpleImage() = default;

void SimpleImage::lookAndFeelChanged()
{
    image = getSkinImage (imageKey, colourKey);
    repaint();
}

void SimpleImage::resized()
{
    area = getLocalBounds();
}

void SimpleImage::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    // A 200 x 100 image in a 100 x 100 area becomes 100 x 50, placed at y 25.
    const auto fitted = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .appliedTo (image.getBounds().toFloat(), area.toFloat());
    g.setOpacity (1.0f);
    drawImageStretched (g, image, fitted, cacheKey);
}
} // namespace velqo::gui::components
