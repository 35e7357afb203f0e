/*
 * Draws two strokes that run into a joint and a radial glow around it, coloured by signal levels.
 * Painting drives the animation: paint first lets updateHistories pull new levels and shift the
 * three colour histories, then draws from them. The geometry comes from resized and stays cached
 * until its next call, so paint relies on resized having run.
 */
#include "editor/StreamIndicator.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
namespace
{
juce::Rectangle<float> scaledSkinBounds (std::string_view key, float s)
{
    return getSkinBounds (key).toFloat() * s;
}

void push (StreamIndicator::History& history, juce::Colour newest) noexcept
{
    // Oldest first, or a colour would be overwritten before it moved on: {A, B, C} with newest N
    // becomes {N, A, B}.
    history[2] = history[1];
    history[1] = history[0];
    history[0] = newest;
}
} // namespace

StreamIndicator::StreamIndicator (std::string_view key) : colourKey (key), streamColour (getSkinColour (colourKey))
{
    setInterceptsMouseClicks (false, false);
}

bool StreamIndicator::hitTest (int, int) { return false; }

// Colours already in the histories keep the former skin's colour and leave after three more
// updates.
void StreamIndicator::lookAndFeelChanged() { streamColour = getSkinColour (colourKey); }

juce::Colour StreamIndicator::colourForLevel (float level) const noexcept
{
    // A level that is not a number shows as silence.
    const auto safe = std::isfinite (level) ? level : 0.0f;
    // Level 0 gives alpha 0.25, 0.5 gives 0.625 and 1 gives 1; a level of 2 would give 1.75 and is
    // clamped to 1.
    return streamColour.withAlpha (std::clamp (0.25f + 0.75f * safe, 0.0f, 1.0f));
}

bool StreamIndicator::updateHistories (juce::uint32 now)
{
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms,
    // which updates. Exactly 25 ms does not.
    if (now - lastUpdate <= updateInterval)
        return false;

    lastUpdate = now;
    const auto levels = levelSource ? levelSource() : Levels {};
    push (upper, colourForLevel (levels.upper));
    push (lower, colourForLevel (levels.lower));
    push (output, colourForLevel (levels.output));
    return true;
}

void StreamIndicator::resized()
{
    const auto s = getGUIScale();
    scale = s;
    strokeWidth = 2.5f * s;
    glowRadius = 8.0f * s;
    const auto m = 2.0f * s;

    const auto top = scaledSkinBounds ("stream_indicator_top_corner", s);
    const auto bottom = scaledSkinBounds ("stream_indicator_bottom_corner", s);
    joint = scaledSkinBounds ("stream_indicator_joint", s).getPosition();

    // With height 100 and scale 1 this is 2 + 96 = 98, as far from the bottom edge as the upper
    // line is from the top. The max keeps it from rising above m in a very low component.
    const auto bottomLine = m + std::max (static_cast<float> (getHeight()) - 4.0f * s, 0.0f);
    // The rounded cap reaches half a stroke left of the start, so the drawn line begins at m.
    const auto startX = strokeWidth / 2.0f + m;

    upperStream = { { startX, m },
                    { top.getX(), m },
                    { top.getX() + top.getWidth() / 2.0f, m },
                    { top.getRight(), std::max (top.getBottom(), m) } };

    lowerStream = { { startX, bottomLine },
                    { bottom.getX(), bottomLine },
                    { bottom.getX() + bottom.getWidth() / 2.0f, bottomLine },
                    { bottom.getRight(), std::min (bottomLine, bottom.getY()) } };
}

void StreamIndicator::strokeStream (juce::Graphics& g, const Stream& stream, const History& history) const
{
    juce::Path path;
    path.startNewSubPath (stream.start);
    path.lineTo (stream.lineEnd);
    path.quadraticTo (stream.control, stream.curveEnd);
    path.lineTo (joint);

    g.setGradientFill (juce::ColourGradient (history[0], stream.start, history[2], joint, false));
    g.strokePath (path, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void StreamIndicator::paint (juce::Graphics& g)
{
    updateHistories (juce::Time::getApproximateMillisecondCounter());

    strokeStream (g, upperStream, upper);
    strokeStream (g, lowerStream, lower);

    juce::ColourGradient glow (output[0], joint, output[0].withAlpha (0.0f), joint.translated (glowRadius, 0.0f), true);
    // The constructor sets centre and radius; its two colours make way for the stops below, newest
    // at the centre and older ones further out.
    glow.clearColours();
    glow.addColour (0.0, output[0]);
    glow.addColour (0.33, output[1]);
    glow.addColour (0.66, output[2]);
    glow.addColour (1.0, juce::Colours::transparentBlack);
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (2.0f * glowRadius, 2.0f * glowRadius).withCentre (joint));
}
} // namespace velqo::gui::components
