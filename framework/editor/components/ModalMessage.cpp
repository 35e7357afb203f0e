/*
 * Dims the whole component and draws a centred box with a text and a close button. show() stores
 * the text, lays out again and makes the component visible; closing only hides it, so one object
 * serves message after message. Layout and painting both take the box from getBox(), which keeps
 * the children inside what is drawn.
 */
#include "editor/components/ModalMessage.h"

#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>

namespace velqo::gui::components
{
ModalMessage::ModalMessage()
    : text (""), closeButton ("Close")
{
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (text);
    addAndMakeVisible (closeButton);
    setVisible (false);
}

void ModalMessage::show (const juce::String& message)
{
    currentText = message;
    text.setText (message.toStdString());
    // The bounds may be unchanged, and JUCE would then not lay out by itself, yet the font height
    // depends on the line count of the new text.
    resized();
    setVisible (true);
    toFront (false);
}

juce::Rectangle<int> ModalMessage::getBox() const
{
    const auto width = getWidth() / 2;
    // A component of 900 by 600 gives a box of 450 by 400 at (225, 100).
    const auto height = static_cast<int> (static_cast<float> (getHeight()) / 1.5f);
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, width, height };
}

void ModalMessage::resized()
{
    const auto box = getBox();
    const auto buttonWidth = std::min (scaleLength (80), box.getWidth());
    const auto buttonHeight = std::min (scaleLength (35), box.getHeight());
    closeButton.setBounds (box.getRight() - buttonWidth, box.getBottom() - buttonHeight, buttonWidth, buttonHeight);

    const auto margin = scaleLength (6);
    text.setBounds (box.getX() + margin, box.getY() + margin, std::max (0, box.getWidth() - 2 * margin),
                    std::max (0, box.getHeight() - 2 * margin - buttonHeight));

    // Several lines share the label's height.
    if (auto* velqoLookAndFeel = dynamic_cast<LookAndFeel*> (&getLookAndFeel()))
    {
        // A label height of 90 and a text with two newlines give three lines of 30 each, just
        // under the limit of 32 at scale 1.
        const auto lines = currentText.retainCharacters ("\n").length() + 1;
        const auto height = std::min (32.0f * getGUIScale(), static_cast<float> (text.getHeight()) / static_cast<float> (lines));
        text.setFont (velqoLookAndFeel->getPopupMenuFont().withHeight (height));
    }
}

void ModalMessage::paint (juce::Graphics& g)
{
    g.fillAll (getSkinColour ("box_primary").withAlpha (static_cast<juce::uint8> (0xBF)));
    g.setColour (juce::Colour (255, 140, 0));
    g.fillRoundedRectangle (getBox().toFloat(), 8.0f * getGUIScale());
}
} // namespace velqo::gui::components
