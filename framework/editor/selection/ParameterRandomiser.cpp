/*
 * Connects four buttons to the parameter manager and lays them out in a row. Three pass a fixed
 * amount to randomiseParameters; the fourth opens a selection on the editor's mask when clicked
 * and highlights the current pick while hovered. The editor is looked up again at each event, so
 * without one the fourth button does nothing.
 */
#include "editor/selection/ParameterRandomiser.h"

#include "core/processor/ParameterManager.h"
#include "editor/selection/SelectionMask.h"
#include "gui/services/SelectionMaskCalls.h"

#include <algorithm>

namespace velqo::gui::components
{
ParameterRandomiser::ParameterRandomiser (velqo::utilities::ParameterManager& manager)
    : parameterManager (manager),
      gentleButton ("#Gently randomise parameters", "randomize_1"),
      randomiseButton ("#Randomise parameters", "randomize_2"),
      strongButton ("#Randomise parameters a lot!", "randomize_3"),
      selectButton ("#Select parameters to randomise", "mapping_randomizer")
{
    const std::pair<ImageButton*, float> amounts[] { { &gentleButton, gentleAmount },
                                                     { &randomiseButton, randomiseAmount },
                                                     { &strongButton, strongAmount } };

    // The amount is copied into the lambda, because the array is gone when the constructor
    // returns.
    for (auto [button, amount] : amounts)
        button->onClick = [this, amount = amount] { parameterManager.randomiseParameters (amount); };

    selectButton.onClick = [this] {
        if (auto* editor = parameterManager.findFrameworkEditor())
            editor->selectRandomisableParameters (selectButton);
    };

    selectButton.onMouseEnter = [this] (const juce::MouseEvent&) {
        if (auto* editor = parameterManager.findFrameworkEditor())
            editor->fadeInRandomisableParameters();
    };

    // endHighlight acts only in highlight mode, so a pointer leaving the button does not close a
    // running selection.
    selectButton.onMouseExit = [this] (const juce::MouseEvent&) {
        if (auto* editor = parameterManager.findFrameworkEditor())
            editor->getSelectionMask().endHighlight();
    };

    for (auto* button : { &gentleButton, &randomiseButton, &strongButton, &selectButton })
    {
        button->setColourKeys ("icon_colour", "icon_colour_inactive");
        addAndMakeVisible (*button);
    }
}

ParameterRandomiser::~ParameterRandomiser() = default;

void ParameterRandomiser::resized()
{
    auto area = getLocalBounds();
    const auto height = area.getHeight();

    for (auto* button : { &gentleButton, &randomiseButton, &strongButton })
        button->setBounds (area.removeFromLeft (std::min (area.getWidth(), height)));

    // At 200 by 40 the three squares fill 0 to 120 and this one 160 to 200; the min narrows it
    // when space runs out.
    selectButton.setBounds (area.removeFromRight (std::min (area.getWidth(), height)));
}
} // namespace velqo::gui::components
