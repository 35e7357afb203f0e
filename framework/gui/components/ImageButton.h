#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velqo::gui::components
{
/** A clickable picture of the current skin: a first picture shown while
    active, a second one (or the first in a second tint) while inactive, an
    optional rounded background of two skin colours and an optional overlay
    picture on top. The name is also the tooltip. The look and feel draws
    nothing of it: it paints itself. [message thread] */
class ImageButton : public juce::DrawableButton
{
public:
    ImageButton (const juce::String& name, std::string_view imageKey, std::optional<std::string_view> secondImageKey = std::nullopt);
    ~ImageButton() override;

    std::function<void (const juce::MouseEvent&)> onMouseEnter;
    std::function<void (const juce::MouseEvent&)> onMouseExit;

    /** Tints of the first and the second picture; reloads them. */
    void setColourKeys (std::string_view firstTintKey, std::string_view secondTintKey);

    /** One tint for both pictures. */
    void setColourKey (std::string_view tintKey);

    /** A background of the two skin colours (active, inactive); when both
        tint keys are given they replace the tints. Reloads the pictures. */
    void setStyle (std::string_view activeBackgroundKey, std::string_view inactiveBackgroundKey,
                   std::optional<std::string_view> firstTintKey = std::nullopt,
                   std::optional<std::string_view> secondTintKey = std::nullopt);

    /** Shows this drawable as the first picture instead of a skin picture
        (until the next setImage) and makes the button active. */
    void setImage (std::unique_ptr<juce::Drawable> drawable);

    /** The first picture: a skin picture or the one given to setImage. */
    juce::Drawable* getImage() const noexcept { return firstDrawable.drawable.get(); }

    /** A picture drawn over the others, untinted; an empty key removes it. */
    void setOverlayImageKey (std::string_view key);

    /** Which picture and background colour show. With neither a second
        picture nor background colours an inactive button is drawn at half
        opacity. Repaint to show the change at once. */
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    /** Whether Ctrl was held at the last change of the modifier keys. */
    bool isCtrlDown() const noexcept { return ctrlDown.load(); }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** A loaded picture and the skin cache key of its pixels (empty when it
        came from setImage). */
    struct Picture
    {
        std::unique_ptr<juce::Drawable> drawable;
        std::string cacheKey;

        explicit operator bool() const noexcept { return drawable != nullptr; }
    };

    static Picture loadPicture (const std::string& key, const std::optional<std::string>& tint);
    void updateDrawables();
    void drawPicture (juce::Graphics& g, const Picture& picture) const;

    std::optional<std::string> imageKey, secondImageKey, overlayImageKey;
    Picture firstDrawable, secondDrawable, overlayDrawable;
    std::optional<std::pair<std::string, std::string>> backgroundColourKeys;
    std::optional<std::pair<juce::Colour, juce::Colour>> backgroundColours;
    std::optional<std::pair<std::string, std::string>> tintKeys;
    bool active = true;
    float scale = 1.0f;
    std::atomic<bool> ctrlDown { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};
} // namespace velqo::gui::components
