/*
 * Draws a ruler with its two bounds and a centre text, all derived at paint time from the stored
 * range and value. setRange and setValue just store, so the caller repaints after them. The
 * colours are cached by lookAndFeelChanged and stay transparent until it has run once.
 */
#include "editor/Legend.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
namespace
{
    // Fixed notation without decimals: halves go to the even neighbour, and
    // a negative value that rounds to zero keeps its sign.
    juce::String formatBound (float bound)
    {
        const auto rounded = std::nearbyint (static_cast<double> (bound));
        // The sign is read from the sign bit because -0.0 < 0 is false: -0.4 gives "-0", 0 gives
        // "+0", 2.5 gives "+2" and 3.5 gives "+4".
        return (std::signbit (rounded) ? "-" : "+") + juce::String (static_cast<long long> (std::abs (rounded)));
    }
} // namespace

Legend::Legend()
{
    setInterceptsMouseClicks (false, false);
}

Legend::~Legend() = default;

void Legend::setRange (int newSteps, float newMaximum, float newMinimum)
{
    steps = newSteps;
    maximum = newMaximum;
    minimum = newMinimum;
}

void Legend::setValue (float newValue, const juce::String& newText)
{
    value = newValue;
    text = newText.toStdString();
}

juce::String Legend::getUpperText() const
{
    return formatBound (maximum + value);
}

juce::String Legend::getLowerText() const
{
    return formatBound (minimum + value);
}

float Legend::getZeroTickPosition() const noexcept
{
    // With maximum 12, 2 steps and value 6 the shift is 1 step and the result 3. A zero maximum
    // counts as no shift, which avoids the division.
    const auto inSteps = maximum != 0.0f ? value * static_cast<float> (steps) / maximum : 0.0f;
    return inSteps + static_cast<float> (steps);
}

void Legend::lookAndFeelChanged()
{
    background = getSkinColour ("legend_background");
    box = getSkinColour ("legend_box");
    regularLine = getSkinColour ("legend_line_regular");
    centreLine = getSkinColour ("legend_line_centre");
    textColour = getSkinColour ("legend_text");
}

void Legend::paint (juce::Graphics& g)
{
    const auto s = getGUIScale();
    const auto t = 2.0f * s;
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto n = steps;

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, t);

    if (n > 0)
    {
        const auto span = std::max (0.0f, h - 16.0f * s);
        const auto d = span / static_cast<float> (2 * n);
        // The ruler counts the value in steps, so that an offset in Hz over
        // steps of many hertz still lands its zero tick between the bounds.
        const auto inSteps = getZeroTickPosition() - static_cast<float> (n);
        const auto whole = std::trunc (inSteps);
        // The whole steps pick the highlighted index and the fraction shifts the entire ruler. For
        // a shift of 1.25 with n = 2 and d = 10, ticks start at 2.5 and index 3 is the zero tick,
        // at 32.5. A negative shift starts above the ruler, and the loop skips that tick.
        auto o = (inSteps - whole) * d;
        const auto zeroIndex = static_cast<int> (whole) + n;

        for (int i = 0; i <= 2 * n; ++i, o += d)
        {
            if (o < 0.0f || o > span)
                continue;

            const auto y = 8.0f * s + o;
            if (i == zeroIndex)
            {
                g.setColour (centreLine);
                g.drawLine (3.0f * s, y, w - 3.0f * s, y, s);
            }
            else
            {
                g.setColour (regularLine);
                g.drawLine (10.0f * s, y, w - 10.0f * s, y, s);
            }
        }
    }

    const auto iw = std::max (0.0f, w - 2.0f * t);
    const auto ih = std::max (0.0f, h - 2.0f * t);
    const auto a = std::min (14.0f * s, ih);
    // When height is short the top box is served first: with 20 left at scale 1, the top gets 14
    // and the bottom 6.
    const auto b = std::min (14.0f * s, ih - a);
    const juce::Rectangle<float> top (t, t, iw, a), bottom (t, t + ih - b, iw, b);
    const juce::Rectangle<float> centre (t, t + a + (ih - a - b - 14.0f * s) / 2.0f, iw, 14.0f * s);

    g.setColour (box);
    if (n > 0)
    {
        g.fillRoundedRectangle (top, t);
        g.fillRoundedRectangle (bottom, t);
    }
    // The boxes are filled after the ruler, so they cover the ticks behind the texts.
    g.fillRoundedRectangle (centre, t);

    g.setColour (textColour);
    g.setFont (g.getCurrentFont().withHeight (8.0f * s).boldened());
    if (n > 0)
    {
        g.drawText (getUpperText(), top.toNearestInt(), juce::Justification::centred, true);
        g.drawText (getLowerText(), bottom.toNearestInt(), juce::Justification::centred, true);
    }
    g.drawText (getText(), centre.toNearestInt(), juce::Justification::centred, true);
}
} // namespace velqo::gui::components
