/*
 * Draws a stored curve with its colours, width and end style as a juce::Drawable. The setters only
 * replace the stored values. paint reads them each time and hands the line to
 * LookAndFeel::paintCurve, so a change shows at the next repaint, which the caller has to request.
 */
#include "gui/utilities/DrawableCurve.h"

#include "gui/lookandfeel/LookAndFeel.h"

#include <algorithm>

namespace velqo::gui::utilities
{
DrawableCurve::DrawableCurve (const velqo::utilities::Curve& c, juce::Colour line, std::optional<juce::Colour> fill, float width,
                              bool shouldGlow, bool rounded)
    : curve (c), lineColour (line), fillColour (fill), lineWidth (width), glow (shouldGlow), roundedEnds (rounded)
{
}

DrawableCurve::~DrawableCurve() = default;

void DrawableCurve::setCurve (const velqo::utilities::Curve& newCurve)
{
    curve = newCurve;
}

void DrawableCurve::setColours (juce::Colour newLineColour, std::optional<juce::Colour> newFillColour)
{
    lineColour = newLineColour;
    fillColour = newFillColour;
}

void DrawableCurve::setLineWidth (float newLineWidth)
{
    lineWidth = newLineWidth;
}

std::unique_ptr<juce::Drawable> DrawableCurve::createCopy() const
{
    auto copy = std::make_unique<DrawableCurve> (curve, lineColour, fillColour, lineWidth, glow, roundedEnds);
    // The constructor takes no geometry, so bounds and transform are carried over separately;
    // without them the copy would have an empty area.
    copy->setBounds (getBounds());
    copy->setTransform (getTransform());
    return copy;
}

juce::Rectangle<float> DrawableCurve::getDrawableBounds() const
{
    const auto bounds = getBounds().toFloat();
    // getBounds() leaves the transform out, so it is applied here.
    return isTransformed() ? bounds.transformedBy (getTransform()) : bounds;
}

juce::Path DrawableCurve::getOutlineAsPath() const
{
    juce::Path empty;
    empty.setUsingNonZeroWinding (true);
    return empty;
}

void DrawableCurve::paint (juce::Graphics& g)
{
    // One point is no line: a tile alone would read as a curve that is not there.
    if (curve.size() < 2)
        return;

    if (fillColour.has_value())
    {
        g.setColour (*fillColour);
        g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()), 2.0f);
    }

    // Leaves one pixel free on each side: 10 by 6 becomes 8 by 4 at (1, 1). Below 2 pixels the
    // size stops at 0 instead of going negative.
    const juce::Rectangle<int> area (1, 1, std::max (0, getWidth() - 2), std::max (0, getHeight() - 2));
    LookAndFeel::paintCurve (g, lineColour, curve, area, false, 2.0f, lineWidth, glow, roundedEnds);
}
} // namespace velqo::gui::utilities
