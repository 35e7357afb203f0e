/*
 * Paints a button from up to three pictures over an optional rounded background. The keys of skin
 * pictures, tints and colours are kept beside what they were resolved to, so that updateDrawables
 * and lookAndFeelChanged can resolve them again for another skin. The setters change keys,
 * pictures or the active flag, and paint picks among the loaded results.
 */
#include "gui/components/ImageButton.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/ScaledImages.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
namespace
{
    // An empty key counts as none, so the rest of the class need only test whether a key is set.
    std::optional<std::string> keyOf (std::optional<std::string_view> key)
    {
        if (key.has_value() && ! key->empty())
            return std::string (*key);

        return std::nullopt;
    }
} // namespace

ImageButton::ImageButton (const juce::String& name, std::string_view key, std::optional<std::string_view> secondKey)
    : juce::DrawableButton (name, juce::DrawableButton::ImageStretched), imageKey (keyOf (key)), secondImageKey (keyOf (secondKey))
{
    if (imageKey.has_value())
        firstDrawable = loadPicture (*imageKey, std::nullopt);

    if (secondImageKey.has_value())
        secondDrawable = loadPicture (*secondImageKey, std::nullopt);

    if (name.isNotEmpty())
        setTooltip (name);
}

ImageButton::~ImageButton() = default;

ImageButton::Picture ImageButton::loadPicture (const std::string& key, const std::optional<std::string>& tint)
{
    // An empty tint key would paint the picture black; no tint means untinted.
    const auto tinted = tint.has_value() && ! tint->empty();
    Picture picture;
    picture.drawable = getCachedSkinDrawable (key, tinted ? std::optional<std::string_view> (*tint) : std::nullopt);
    // Includes the tint because it changes the pixels: "play" gives "play:" untinted and
    // "play:accent" with the tint "accent".
    picture.cacheKey = key + ":" + (tinted ? *tint : std::string());
    return picture;
}

void ImageButton::updateDrawables()
{
    const auto firstTint = tintKeys.has_value() ? std::optional<std::string> (tintKeys->first) : std::nullopt;
    const auto secondTint = tintKeys.has_value() ? std::optional<std::string> (tintKeys->second) : std::nullopt;

    if (imageKey.has_value())
    {
        // One image key fills both slots: with the tints "on" and "off" the same picture is loaded
        // once in each. A second key of its own then replaces the second slot below, so this order
        // matters.
        firstDrawable = loadPicture (*imageKey, firstTint);
        secondDrawable = loadPicture (*imageKey, secondTint);
    }

    if (secondImageKey.has_value())
        secondDrawable = loadPicture (*secondImageKey, secondTint);

    // Takes no tint, but is reloaded so that it follows a change of skin.
    if (overlayImageKey.has_value())
        overlayDrawable = loadPicture (*overlayImageKey, std::nullopt);

    repaint();
}

void ImageButton::setColourKeys (std::string_view firstTintKey, std::string_view secondTintKey)
{
    tintKeys.emplace (std::string (firstTintKey), std::string (secondTintKey));
    updateDrawables();
}

void ImageButton::setColourKey (std::string_view tintKey)
{
    setColourKeys (tintKey, tintKey);
}

void ImageButton::setStyle (std::string_view activeBackgroundKey, std::string_view inactiveBackgroundKey,
                            std::optional<std::string_view> firstTintKey, std::optional<std::string_view> secondTintKey)
{
    backgroundColourKeys.emplace (std::string (activeBackgroundKey), std::string (inactiveBackgroundKey));
    // The colours are looked up here for paint to use; the keys stay so that lookAndFeelChanged
    // can look them up again.
    backgroundColours.emplace (getSkinColour (activeBackgroundKey), getSkinColour (inactiveBackgroundKey));

    // One tint key alone is ignored, and any earlier tints stay.
    if (firstTintKey.has_value() && secondTintKey.has_value())
        tintKeys.emplace (std::string (*firstTintKey), std::string (*secondTintKey));

    updateDrawables();
}

void ImageButton::setImage (std::unique_ptr<juce::Drawable> drawable)
{
    // Dropping the key keeps updateDrawables from overwriting this drawable with a skin picture.
    // The second slot is left as it is, and still shows while the button is inactive.
    imageKey.reset();
    firstDrawable = Picture { std::move (drawable), {} };

    if (firstDrawable.drawable != nullptr)
        firstDrawable.drawable->setBounds (getLocalBounds());

    active = true;
    repaint();
}

void ImageButton::setOverlayImageKey (std::string_view key)
{
    if (key.empty())
    {
        // Forgetting the key alone would leave a stale overlay painted.
        overlayImageKey.reset();
        overlayDrawable = {};
    }
    else
    {
        overlayImageKey = std::string (key);
        overlayDrawable = loadPicture (*overlayImageKey, std::nullopt);
    }

    repaint();
}

void ImageButton::setActive (bool shouldBeActive)
{
    active = shouldBeActive;

    if (! secondDrawable && ! backgroundColours.has_value())
        setAlpha (active ? 1.0f : 0.5f);
}

void ImageButton::mouseEnter (const juce::MouseEvent& event)
{
    if (onMouseEnter != nullptr)
        onMouseEnter (event);
}

void ImageButton::mouseExit (const juce::MouseEvent& event)
{
    if (onMouseExit != nullptr)
        onMouseExit (event);
}

void ImageButton::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    ctrlDown = modifiers.isCtrlDown();
}

void ImageButton::lookAndFeelChanged()
{
    if (backgroundColourKeys.has_value())
        backgroundColours.emplace (getSkinColour (backgroundColourKeys->first), getSkinColour (backgroundColourKeys->second));

    updateDrawables();
}

void ImageButton::resized()
{
    scale = getGUIScale();

    for (auto* picture : { &firstDrawable, &secondDrawable })
        if (picture->drawable != nullptr)
            picture->drawable->setBounds (getLocalBounds());
}

void ImageButton::drawPicture (juce::Graphics& g, const Picture& picture) const
{
    const auto bounds = getLocalBounds().toFloat();

    if (auto* image = dynamic_cast<juce::DrawableImage*> (picture.drawable.get()))
    {
        // Image drawing takes the opacity of the current colour, so a translucent background
        // colour set in paint would otherwise fade the picture.
        g.setOpacity (1.0f);
        drawImageStretched (g, image->getImage(), bounds, picture.cacheKey);
        return;
    }

    // Other drawables render themselves, without the cache key.
    picture.drawable->draw (g, 1.0f);
}

void ImageButton::paint (juce::Graphics& g)
{
    if (backgroundColours.has_value())
    {
        g.setColour (active ? backgroundColours->first : backgroundColours->second);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f * getGUIScale());
    }

    // The order is a fallback: an active button without a first picture shows the second, and an
    // inactive one without a second shows the first. With neither, just the background and the
    // overlay can appear.
    if (active && firstDrawable)
        drawPicture (g, firstDrawable);
    else if (secondDrawable)
        drawPicture (g, secondDrawable);
    else if (firstDrawable)
        drawPicture (g, firstDrawable);

    if (overlayDrawable)
        drawPicture (g, overlayDrawable);
}
} // namespace velqo::gui::components
