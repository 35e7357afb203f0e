/*
 * Shows three icon buttons as an exclusive choice over a parameter whose real values 0, 1 and 2
 * stand for the buttons in order. A click goes through choose, which writes the parameter and then
 * refreshes; changes reported by the attachment reach the same update. The highlight is therefore
 * read back from the parameter, not kept from the click.
 */
#include "gui/components/TripleChoice.h"

#include "gui/skins/GUIScale.h"
#include "gui/utilities/ComponentProperties.h"

#include <algorithm>
#include <array>

namespace velqo::gui::components
{
TripleChoice::TripleChoice (velqo::utilities::NormalisedAudioParameter& choiceParameter, std::string_view firstKey,
                            std::string_view secondKey, std::string_view thirdKey, juce::UndoManager* undoManager)
    : parameter (choiceParameter),
      attachment (choiceParameter, [this] (float) { update(); }, undoManager),
      firstIconKey (firstKey),
      secondIconKey (secondKey),
      thirdIconKey (thirdKey),
      firstButton ({}, firstIconKey),
      secondButton ({}, secondIconKey),
      thirdButton ({}, thirdIconKey)
{
    setName ("TripleChoice: " + parameter.getValueRangeRef().getName());
    utilities::setParameterProperty (*this, parameter.getParameterID());

    for (int value = 0; value < 3; ++value)
    {
        auto& button = getButton (value);
        button.setStyle ("active_toggle", "button_bg", "active_icon", "inactive_icon");
        button.onClick = [this, value] { choose (value); };
    }

    update();

    for (int value = 0; value < 3; ++value)
        addAndMakeVisible (getButton (value));
}

TripleChoice::~TripleChoice() = default;

// Clamps the index, so -1 gives the first button and 7 the third.
ImageButton& TripleChoice::getButton (int value) noexcept
{
    const std::array<ImageButton*, 3> buttons { &firstButton, &secondButton, &thirdButton };
    return *buttons[static_cast<std::size_t> (std::clamp (value, 0, 2))];
}

void TripleChoice::setTooltip (const juce::String& text)
{
    for (int value = 0; value < 3; ++value)
        getButton (value).setTooltip (text);
}

void TripleChoice::choose (int value)
{
    // Straight to the parameter, as one host gesture; the parameter's undo
    // step, if any, is the host's.
    parameter.beginChangeGesture();
    // The host takes a 0 to 1 value, so the button's index is converted first: in a linear range
    // of 0 to 2, the middle button sends 0.5. Begin and end must enclose this call for the host to
    // see one gesture.
    parameter.setValueNotifyingHost (parameter.getValueRangeRef().convertTo0To1 (static_cast<float> (value)));
    parameter.endChangeGesture();

    update();

    // Runs after a click only, once the buttons show the new choice; changes that arrive through
    // the attachment do not call it.
    if (onChange)
        onChange();
}

void TripleChoice::update()
{
    const auto shownActive = active.load();

    for (int value = 0; value < 3; ++value)
        getButton (value).setAlpha (shownActive ? 1.0f : 0.5f);

    // While inactive, the three buttons are dimmed and none is highlighted, whatever the parameter
    // holds.
    if (! shownActive)
    {
        for (int value = 0; value < 3; ++value)
            getButton (value).setActive (false);

        return;
    }

    const auto real = parameter.getValueRangeRef().convertFrom0To1 (std::clamp (parameter.getCurrentValue(), 0.0f, 1.0f));

    for (int value = 0; value < 3; ++value)
    {
        // The match is exact. A real value between two choices, such as 1.2, matches none and
        // leaves the highlight as it was.
        if (real == static_cast<float> (value))
        {
            for (int other = 0; other < 3; ++other)
                getButton (other).setActive (other == value);

            return;
        }
    }
}

void TripleChoice::resized()
{
    const auto side = static_cast<int> (getGUIScale() * 24.0f);
    const auto width = getWidth();
    const auto height = getHeight();

    const auto first = std::min (width, side);
    // Takes only what the first button leaves, so it cannot be negative: at scale 1, a width of 30
    // gives 24 and 6.
    const auto third = std::min (width - first, side);

    firstButton.setBounds (0, 0, first, height);
    thirdButton.setBounds (width - third, 0, third, height);
    // Centres a square in the gap between the outer two, which fill the height. At scale 1 in 100
    // by 30, it stands at x 38, y 3 with a side of 24.
    secondButton.setBounds (first + (width - first - third - side) / 2, (height - side) / 2, side, side);
}
} // namespace velqo::gui::components
