/*
 * Paints a lamp from a level source and repaints it only when the visible result changes. paint
 * records the alpha it drew in shownAlpha, and frameElapsed compares a fresh reading with it.
 */
#include "gui/components/SignalIndicator.h"

#include "gui/skins/SkinAccess.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
SignalIndicator::SignalIndicator (std::string_view backgroundKey, std::string_view levelKey)
    : backgroundColourKey (backgroundKey), levelColourKey (levelKey)
{
    readColours();
    setOpaque (false);
}

juce::uint8 SignalIndicator::getLevelAlpha (float level) noexcept
{
    // Negated so that NaN, which fails every ordered comparison, also gives 0.
    if (!(level > 0.0f))
        return 0;

    if (level >= 1.0f)
        return 255;

    return static_cast<juce::uint8> (std::nearbyint (level * 255.0f));
}

bool SignalIndicator::hitTest (int, int) { return false; }

void SignalIndicator::lookAndFeelChanged() { readColours(); }

void SignalIndicator::readColours()
{
    backgroundColour = getSkinColour (backgroundColourKey);
    levelColour = getSkinColour (levelColourKey);
}

void SignalIndicator::paint (juce::Graphics& g)
{
    // Inset by one pixel to keep the rim inside the bounds; the size stops at 0 for tiny
    // components.
    const juce::Rectangle<float> lamp (1.0f, 1.0f, static_cast<float> (std::max (0, getWidth() - 2)),
                                       static_cast<float> (std::max (0, getHeight() - 2)));

    g.setColour (backgroundColour);
    g.fillEllipse (lamp);

    const auto level = levelSource ? levelSource() : 0.0f;
    shownAlpha = getLevelAlpha (level);
    g.setColour (levelColour.withAlpha (shownAlpha));
    g.fillEllipse (lamp);

    g.setColour (levelColour);
    g.drawEllipse (lamp, 1.0f);
}
void SignalIndicator::frameElapsed()
{
    // Compares bytes, not levels: 0.500 and 0.501 both give 128, so no repaint follows.
    if (getLevelAlpha (levelSource ? levelSource() : 0.0f) != shownAlpha)
        repaint();
}
} // namespace velqo::gui::components
