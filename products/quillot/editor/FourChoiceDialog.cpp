/*
 * Builds the four buttons and the label, and derives their layout from the GUI scale, the enabled
 * flags and the text. Clicks pass through the enabled flags before they reach onChoice. Changing a
 * flag doesn't move anything, so new flags need a setText() or resized() afterwards. Painting
 * reads the resulting bounds to size the panel.
 */
#include "FourChoiceDialog.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
FourChoiceDialog::FourChoiceDialog (std::string_view firstImageKey, std::string_view secondImageKey,
                                    std::string_view thirdImageKey, std::string_view fourthImageKey)
{
    const std::array<std::string_view, numChoices> keys { firstImageKey, secondImageKey, thirdImageKey, fourthImageKey };

    for (int i = 0; i < numChoices; ++i)
    {
        auto& button = buttons[static_cast<size_t> (i)];
        button = std::make_unique<ImageButton> (juce::String(), keys[static_cast<size_t> (i)]);
        // Each handler holds its own copy of the index. The flags start out false, so clicks do
        // nothing until setChoiceEnabled() turns a choice on, and an unset onChoice is skipped.
        button->onClick = [this, i] {
            if (enabled[static_cast<size_t> (i)] && onChoice)
                onChoice (i);
        };
        addAndMakeVisible (*button);
    }

    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    setVisible (false);
}

FourChoiceDialog::~FourChoiceDialog() = default;

// An index outside 0..3 is ignored.
void FourChoiceDialog::setChoiceEnabled (int index, bool on)
{
    if (index < 0 || index >= numChoices)
        return;

    enabled[static_cast<size_t> (index)] = on;
    auto& button = *buttons[static_cast<size_t> (index)];
    button.setAlpha (on ? 1.0f : 0.5f);
    button.setVisible (on);
}

bool FourChoiceDialog::isChoiceEnabled (int index) const noexcept
{
    return index >= 0 && index < numChoices && enabled[static_cast<size_t> (index)];
}

void FourChoiceDialog::setText (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    // The font height depends on the number of lines, so new text needs a new layout even when the
    // size is unchanged.
    resized();
}

// The label's font comes from the look-and-feel and is fetched in resized().
void FourChoiceDialog::lookAndFeelChanged() { resized(); }

juce::Rectangle<int> FourChoiceDialog::getPanelBounds() const
{
    // Starts from the label and grows over the visible buttons, so the places of hidden ones don't
    // widen the panel.
    auto panel = label.getBounds();

    for (const auto& button : buttons)
        if (button->isVisible())
            panel = panel.getUnion (button->getBounds());

    return panel.expanded (static_cast<int> (12.0f * getGUIScale()));
}

void FourChoiceDialog::paint (juce::Graphics& g)
{
    // An alpha of 191 out of 255 covers what lies behind at about 75 percent.
    g.fillAll (getSkinColour ("box_primary").withAlpha (static_cast<juce::uint8> (191)));
    g.setColour (getSkinColour ("menu_open"));
    g.fillRect (getPanelBounds());
}

void FourChoiceDialog::resized()
{
    const auto s = getGUIScale();
    const auto area = getLocalBounds().withSizeKeepingCentre (getWidth() / 2, getHeight() / 2);
    const auto gap = static_cast<int> (6.0f * s);
    const auto width = static_cast<int> (56.0f * s);
    const auto height = static_cast<int> (60.0f * s);
    const auto step = width + gap;

    auto count = 0;
    for (const auto on : enabled)
        count += on ? 1 : 0;

    // Disabled choices keep their places: with the longest ones disabled
    // first, the enabled ones sit centred.
    const auto left = area.getCentreX() - step * count / 2 + gap / 2;
    // At scale 1 a button is 56 wide and a step 62. With three enabled, left is the centre - 93 +
    // 3 = centre - 90, and the third button ends at centre + 90. Adding half a gap makes up for
    // the gap that the last step counts in excess.
    const auto top = area.getY() + gap + static_cast<int> (32.0f * s);

    for (int i = 0; i < numChoices; ++i)
        buttons[static_cast<size_t> (i)]->setBounds (left + i * step, top, width, height);

    // The label spans all four places, 4 * 56 + 3 * 6 = 242 at scale 1, whatever number is
    // enabled.
    const auto rowWidth = numChoices * width + (numChoices - 1) * gap;
    const auto labelTop = top + height + 2 * gap;
    // Clamped at 0 for a dialog too low to leave room under the buttons.
    const auto labelHeight = juce::jmax (0, area.getBottom() - labelTop);
    label.setBounds (area.getCentreX() - rowWidth / 2, labelTop, rowWidth, labelHeight);

    const auto lines = label.getText().retainCharacters ("\n").length() + 1;
    // Divides the label's height among the lines, up to 20 units at scale 1: 80 high with four
    // line breaks gives 80 / 5 = 16. The lower limit keeps the height above zero when the label
    // has none.
    const auto fontHeight = juce::jlimit (0.1f, 10000.0f, juce::jmin (20.0f * s, static_cast<float> (labelHeight) / static_cast<float> (lines)));
    label.setFont (getLookAndFeel().getLabelFont (label).withHeight (fontHeight));
}
} // namespace velqo::gui::components
