#include "gui/components/Box.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>

namespace velqo::gui::components
{
Box::Box (std::optional<juce::String> titleText, std::optional<std::string_view> key, bool shouldBeFilled) : filled (shouldBeFilled)
{
    if (key.has_value())
    {
        colourKey = std::string (*key);
        colour = getSkinColour (*colourKey);
    }

    if (titleText.has_value())
    {
        title = std::make_unique<Label> (titleText->toStdString());
        title->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*title);
    }
}

void Box::lookAndFeelChanged()
{
    if (colourKey.has_value())
        colour = getSkinColour (*colourKey);

    resized();
}

void Box::resized()
{
    scale = getGUIScale();
    frame = getLocalBounds();

    if (title == nullptr)
        return;

    const auto scaled = [this] (float pixels) { return static_cast<int> (pixels * scale); };
    const auto width = getWidth();
    const auto height = getHeight();

    // The line's height comes from the font the look and feel gives the
    // title, which is already at the GUI scale, not from the title's current
    // font: that one is set below, so using it would grow the line with every
    // layout (and square the scale).
    const auto lineHeight = getLookAndFeel().getLabelFont (*title).getHeight() + 2.0f * scale;

    const auto aboveBottom = height - std::min (height, scaled (3.0f));
    const auto aboveLine = aboveBottom - std::min (aboveBottom, scaled (4.0f));
    const auto titleHeight = std::min (aboveLine, static_cast<int> (lineHeight));

    title->setBounds (0, aboveLine - titleHeight, width, titleHeight);
    title->setFont (title->getFont().withHeight (std::min (static_cast<float> (titleHeight), 16.0f * scale)));
}

void Box::paint (juce::Graphics& g)
{
    if (!colour.has_value())
        return;

    g.setColour (*colour);

    if (filled)
    {
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
        return;
    }

    // Inset by half the line, so that the line lies inside the box.
    g.drawRoundedRectangle (frame.toFloat().reduced (0.75f * scale), 2.0f * scale, 1.5f * scale);
}
} // namespace velqo::gui::components
