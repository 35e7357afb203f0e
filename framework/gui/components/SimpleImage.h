#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A picture of the current skin painted centred and fitted into its
    bounds, aspect ratio kept. The colour key is kept as a view: pass a text
    that outlives the widget (a literal). [message thread] */
class SimpleImage : public juce::Component
{
public:
    explicit SimpleImage (std::string_view imageKey, std::optional<std::string_view> colourKey = std::nullopt);
    ~SimpleImage() override;

    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    std::string imageKey;
    std::optional<std::string_view> colourKey;
    juce::Rectangle<int> area;
    std::string cacheKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleImage)
};
} // namespace velqo::gui::components
