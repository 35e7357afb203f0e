/*
 * Draws a rounded tile inside its bounds and lays out one owned child on it. Without a child, only
 * the tile appears.
 */
#include "editor/curves/PaddedContainer.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>

namespace velqo::gui::components
{
PaddedContainer::PaddedContainer (std::unique_ptr<juce::Component> childToHold, int paddingToUse)
    : child (std::move (childToHold)), padding (paddingToUse)
{
    if (child != nullptr)
        addAndMakeVisible (*child);
}

PaddedContainer::~PaddedContainer() = default;

void PaddedContainer::resized()
{
    // At a width of 100 and a padding of 5, the tile spans 5 to 95 and the child 10 to 90. Sizes
    // too small for the padding end at zero.
    if (child != nullptr)
        child->setBounds (2 * padding, 2 * padding, std::max (0, getWidth() - 4 * padding), std::max (0, getHeight() - 4 * padding));
}

void PaddedContainer::paint (juce::Graphics& g)
{
    g.setColour (getSkinColour ("menu_highlight"));
    g.fillRoundedRectangle (juce::Rectangle<int> (padding, padding, std::max (0, getWidth() - 2 * padding),
                                                  std::max (0, getHeight() - 2 * padding))
                                .toFloat(),
                            4.0f * getGUIScale());
}
} // namespace velqo::gui::components
