#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A text button that shows the display text of a hint key, optionally on a
    skin-coloured rounded background. Unlike the label, it reads its colour
    again on every look-and-feel change, so it follows a skin switch; the
    text is translated again too. The look and feel draws the text (and no
    background for a button connected on no edge). [message thread] */
class TextButton : public juce::TextButton
{
public:
    /** `colourKey`: the skin colour of the background; none for no background. */
    explicit TextButton (std::string_view text, std::optional<std::string_view> colourKey = std::nullopt);

    /** Shows the display text of a new text. */
    void setText (const juce::String& newText);

    /** The text as given, untranslated. */
    const std::string& getUntranslatedText() const noexcept { return text; }

    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    std::string text;
    std::optional<std::string> colourKey;
    std::optional<juce::Colour> colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButton)
};
} // namespace velqo::gui::components
