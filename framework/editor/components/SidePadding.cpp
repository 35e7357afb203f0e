/*
 * Keeps a shared content component in the middle of its width and paints a rounded strip in the
 * free space on each side. Layout and painting use the same fraction: with a width of 1000 and a
 * padding of 0.25, the content spans 125 to 875 and each strip is 125 wide before its inset.
 * Without content only the strips remain.
 */
#include "editor/components/SidePadding.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
SidePadding::SidePadding (std::shared_ptr<juce::Component> contentToHold, float paddingFraction)
    : content (std::move (contentToHold)), padding (paddingFraction)
{
    if (content != nullptr)
        addAndMakeVisible (*content);
}

void SidePadding::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto strip = std::min (width, width * padding * 0.5f);
    if (strip <= 0.0f)
        return;

    const auto inset = static_cast<float> (scaleLength (16));
    const auto corner = static_cast<float> (scaleLength (4));
    const auto height = static_cast<float> (getHeight());
    // Above a padding of 1 the left strip takes more than half the width, and the right one gets
    // just the rest, so the two do not overlap.
    const auto right = std::min (strip, width - strip);
    g.setColour (getSkinColour ("button_bg"));

    // A strip no wider than twice the inset has nothing left to fill and is skipped.
    for (const auto area : { juce::Rectangle<float> (0.0f, 0.0f, strip, height),
                             juce::Rectangle<float> (width - right, 0.0f, right, height) })
        if (const auto reduced = area.reduced (inset); ! reduced.isEmpty())
            g.fillRoundedRectangle (reduced, corner);
}

void SidePadding::resized()
{
    if (content == nullptr)
        return;

    const auto width = static_cast<float> (getWidth());
    content->setBounds (static_cast<int> (std::round (width * padding * 0.5f)), 0,
                        std::max (0, static_cast<int> (width - width * padding)), getHeight());
}
} // namespace velqo::gui::components
