#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A picture of the current skin that fits its bounds, optionally only a
    part of it (sourceArea). Buffered to an image, so that an editor
    repainting every frame draws its scaled picture once. Editor backgrounds
    and the header use it. [message thread] */
class Image : public juce::Component
{
public:
    /** With a colour key every pixel takes that skin colour and keeps its alpha. */
    Image (std::string_view imageKey, std::optional<std::string_view> colourKey = std::nullopt,
           juce::RectanglePlacement placement = juce::RectanglePlacement::centred);

    ~Image() override;

    /** Shows only this part of the skin picture (unscaled picture pixels);
        call lookAndFeelChanged after setting it. */
    std::optional<juce::Rectangle<int>> sourceArea;

    /** Reloads the picture from the current skin, cut to sourceArea, and fits it. */
    void lookAndFeelChanged() override;

    /** Fits the picture into the bounds: the whole bounds when centred,
        otherwise the full width at the picture's own aspect ratio. The
        widget is opaque while a picture without alpha covers its bounds. */
    void resized() override;

    /** The picture as last loaded, before cutting. */
    const juce::Image& getImage() const noexcept { return image; }

private:
    void showImage();
    void showOpacity();

    std::string imageKey;
    std::optional<std::string> colourKey;
    juce::Image image;
    juce::DrawableImage drawable;
    juce::RectanglePlacement placement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Image)
};
} // namespace velqo::gui::components
