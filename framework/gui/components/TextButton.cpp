/*
 * Keeps the untranslated text and the colour key as the source, and derives the shown text and the
 * background colour from them again on a look-and-feel change.
 */
#include "gui/components/TextButton.h"

#include "gui/components/DisplayText.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
TextButton::TextButton (std::string_view initialText, std::optional<std::string_view> key)
    : juce::TextButton (getDisplayText (initialText)), text (initialText)
{
    if (key.has_value())
    {
        // Copied, because the caller's view may end with the constructor while later colour
        // lookups still need the key.
        colourKey = std::string (*key);
        colour = getSkinColour (*colourKey);
    }
}

void TextButton::setText (const juce::String& newText)
{
    text = newText.toStdString();
    setButtonText (getDisplayText (text));
}

void TextButton::lookAndFeelChanged()
{
    if (colourKey.has_value())
        colour = getSkinColour (*colourKey);

    setButtonText (getDisplayText (text));
    juce::TextButton::lookAndFeelChanged();
}

void TextButton::paint (juce::Graphics& g)
{
    if (colour.has_value())
    {
        // Filled before the base class paints, so the text lands on top.
        g.setColour (*colour);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f * getGUIScale());
    }

    juce::TextButton::paint (g);
}
} // namespace velqo::gui::components
