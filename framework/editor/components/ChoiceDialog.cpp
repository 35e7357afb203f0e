/*
 * Asks a two-way question in a centred box over a dimmed background. show fills in the texts and
 * connects the buttons; a click goes to answer, which hides the dialog and passes the choice to
 * onChoice. Set onChoice before calling show.
 */
#include "editor/components/ChoiceDialog.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
ChoiceDialog::ChoiceDialog()
    : text (""), leftButton ("", "menu_highlight"), rightButton ("", "menu_highlight")
{
    addAndMakeVisible (text);
    addAndMakeVisible (leftButton);
    addAndMakeVisible (rightButton);
    setVisible (false);
}

void ChoiceDialog::show (std::string_view message, std::string_view leftText, std::string_view rightText)
{
    text.setText (message);
    leftButton.setText (juce::String (std::string (leftText)));
    rightButton.setText (juce::String (std::string (rightText)));
    leftButton.onClick = [this] { answer (true); };
    rightButton.onClick = [this] { answer (false); };
    setVisible (true);
    toFront (false);
    // Called directly because showing the dialog at unchanged bounds triggers no layout, though
    // skin or scale may have changed.
    resized();
}

void ChoiceDialog::answer (bool left)
{
    // Hidden first, so that a question shown from the callback stays visible.
    setVisible (false);
    // The callback may show the dialog again with a callback of its own.
    if (auto callback = onChoice)
        callback (left);
}

juce::Rectangle<int> ChoiceDialog::getBox() const
{
    const auto size = scaleBounds (getSkinBounds ("choice_dialog"));
    // A 300 by 120 box in an 800 by 600 editor lands at 250, 240.
    return { (getWidth() - size.getWidth()) / 2, (getHeight() - size.getHeight()) / 2, size.getWidth(), size.getHeight() };
}

void ChoiceDialog::resized()
{
    const auto origin = getBox().getPosition();
    leftButton.setBounds (scaleBounds (getSkinBounds ("choice_dialog_left_button")) + origin);
    rightButton.setBounds (scaleBounds (getSkinBounds ("choice_dialog_right_button")) + origin);
    text.setBounds (scaleBounds (getSkinBounds ("choice_dialog_text")) + origin);
}

void ChoiceDialog::paint (juce::Graphics& g)
{
    // 0xBF is 191 of 255, about 75 percent opaque.
    g.fillAll (getSkinColour ("box_primary").withAlpha (static_cast<juce::uint8> (0xBF)));
    g.setColour (getSkinColour ("menu_open"));
    g.fillRoundedRectangle (getBox().toFloat(), 4.0f * getGUIScale());
}
} // namespace velqo::gui::components
