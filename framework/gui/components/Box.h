#pragma once

#include "gui/components/Label.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** The rounded panel behind a group of controls: filled, or outlined inside
    its bounds, in a skin colour, with an optional title line at its bottom.
    Without a colour key it draws nothing but its title. [message thread] */
class Box : public juce::Component
{
public:
    /** `title`: a hint key shown translated at the bottom; none for no title
        line (an empty text still reserves the line). */
    Box (std::optional<juce::String> title, std::optional<std::string_view> colourKey, bool filled);

    /** The title label; null without a title. */
    Label* getTitle() const noexcept { return title.get(); }

    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void resized() override;
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<Label> title;
    // A copy, not a view: the box may outlive the caller's text.
    std::optional<std::string> colourKey;
    std::optional<juce::Colour> colour;
    juce::Rectangle<int> frame;
    bool filled = false;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Box)
};
} // namespace velqo::gui::components
