#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A label that shows the display text of a hint key ("#On/Off" shows
    "On/Off", or its translation), centred, optionally on a skin-coloured
    background whose top corners are rounded.

    The untranslated text is kept, so that every look-and-feel change (a new
    language comes with a new look and feel) translates it again. The
    background colour is read once, at construction. [message thread] */
class Label : public juce::Label
{
public:
    /** `colourKey`: the skin colour of the background; none for no background. */
    explicit Label (std::string_view text, std::optional<std::string_view> colourKey = std::nullopt);

    /** Shows the display text of a new text, with a change notification, and
        repaints. Hides juce::Label::setText, which would be undone by the
        next look-and-feel change. */
    void setText (std::string_view newText);

    /** The text as given, untranslated. */
    const std::string& getUntranslatedText() const noexcept { return text; }

    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    std::string text;
    std::optional<juce::Colour> colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label)
};
} // namespace velqo::gui::components
