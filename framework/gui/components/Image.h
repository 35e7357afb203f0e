#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A picture of the current skin that fits its bounds, optionally only a
    part of it (sourceArea). The fitted picture is drawn once per size into
    the skin's image cache, so that an editor repainting every frame copies
    it rather than resampling it. Editor backgrounds and the header use it.
    [message thread] */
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

    void paint (juce::Graphics& g) override;

    /** The picture as last loaded, before cutting. */
    const juce::Image& getImage() const noexcept { return image; }

    /** Where the picture lies in the widget's coordinates. */
    juce::Rectangle<float> getPictureBounds() const;

private:
    void showImage();
    void showOpacity();
    juce::AffineTransform getTransform() const;

    std::string imageKey;
    std::optional<std::string> colourKey;
    juce::Image image, shown;
    std::string shownKey;
    juce::RectanglePlacement placement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Image)
};
} // namespace velqo::gui::components
