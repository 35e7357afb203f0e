/*
 * Shows the translation of a kept key over an optional coloured tab. setText and
 * lookAndFeelChanged both build the displayed text from that key, so setText must store the new
 * one before it asks for the display text.
 */
#include "gui/components/Label.h"

#include "gui/components/DisplayText.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
Label::Label (std::string_view initialText, std::optional<std::string_view> colourKey)
    : juce::Label ({}, getDisplayText (initialText)), text (initialText)
{
    setJustificationType (juce::Justification::centred);
    // Buffered, so paint runs after a repaint and not each time the parent redraws.
    setBufferedToImage (true);

    if (colourKey.has_value())
        colour = getSkinColour (*colourKey);
}

void Label::setText (std::string_view newText)
{
    text = newText;
    juce::Label::setText (getDisplayText (text), juce::sendNotification);
    repaint();
}

void Label::lookAndFeelChanged()
{
    setFont (getLookAndFeel().getLabelFont (*this));
    juce::Label::setText (getDisplayText (text), juce::sendNotification);
}

void Label::paint (juce::Graphics& g)
{
    if (colour.has_value())
    {
        const auto radius = 4.0f * getGUIScale();
        juce::Path tab;
        tab.addRoundedRectangle (0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()), radius, radius,
                                 true, true, false, false);
        g.setColour (*colour);
        g.fillPath (tab);
    }

    // Comes last so that the text lies on top of the tab.
    juce::Label::paint (g);
}
} // namespace velqo::gui::components
