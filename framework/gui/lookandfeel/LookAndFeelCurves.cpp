/*
 * Paints value curves with their grid, and the XY pad with its points and colours. Positions come
 * in normalised, with y growing upwards; toArea flips them into pixel space, and the grid and the
 * gradient lookup repeat that flip themselves so that everything lines up. A curve goes from
 * drawCurve, which settles the colour, to paintCurve, which layers markers, line and glow. The pad
 * is built back to front, and its points pass through drawControlPoint.
 */
#include "gui/lookandfeel/LookAndFeel.h"

#include "gui/skins/ScaledImages.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>

namespace velqo::gui
{
namespace
{
    // Nothing is clamped here, so a value outside 0 to 1 lands outside the area. With an area at
    // (10, 20) of 200 by 100, the point (0.25, 0.75) becomes (60, 45).
    juce::Point<float> toArea (juce::Point<float> normalised, juce::Rectangle<int> area) noexcept
    {
        return { static_cast<float> (area.getX()) + static_cast<float> (area.getWidth()) * normalised.x,
                 static_cast<float> (area.getY()) + static_cast<float> (area.getHeight()) * (1.0f - normalised.y) };
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius) noexcept
    {
        return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
    }
} // namespace

void LookAndFeel::drawCurve (juce::Graphics& g, std::optional<juce::Colour> colour, const velqo::utilities::Curve& curve,
                             juce::Rectangle<int> area, bool active, float lineWidth, bool glow)
{
    // An explicit colour wins over the active state, which still decides below whether the points
    // get markers.
    const auto shown = colour.value_or (active ? activePrimary : inactiveCurveColour);
    paintCurve (g, shown, curve, area, active, 5.0f * scale, lineWidth, glow, true);
}

void LookAndFeel::paintCurve (juce::Graphics& g, juce::Colour colour, const velqo::utilities::Curve& curve, juce::Rectangle<int> area,
                              bool pointMarkers, float markerRadius, float lineWidth, bool glow, bool roundedEnds)
{
    // A line needs two points, and the check also protects the read of curve[0] below.
    if (curve.size() < 2)
        return;

    juce::Path path;
    path.startNewSubPath (toArea (curve[0], area));

    for (std::size_t i = 1; i < curve.size(); ++i)
        path.lineTo (toArea (curve[i], area));

    // Markers come before the stroke so that the line runs over them.
    if (pointMarkers)
    {
        for (const auto& point : curve)
        {
            const auto centre = toArea (point, area);
            g.setColour (colour.withAlpha (0.25f));
            g.fillEllipse (circle (centre, markerRadius));
            g.setColour (colour);
            // The solid disc is half a line width smaller, which leaves a translucent ring: radius
            // 5 and line width 2 give a disc of 4. The max stops the radius going negative under a
            // very thick line.
            g.fillEllipse (circle (centre, std::max (0.0f, markerRadius - lineWidth / 2.0f)));
        }
    }

    const auto ends = roundedEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::square;
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, ends));

    // Both glow strokes lie over the line and reach just 0.75 and 1 pixel past each side of it.
    // These widths don't follow the scale.
    if (glow)
    {
        g.setColour (colour.withAlpha (0.35f));
        g.strokePath (path, juce::PathStrokeType (lineWidth + 1.5f, juce::PathStrokeType::curved, ends));
        g.setColour (colour.withAlpha (0.15f));
        g.strokePath (path, juce::PathStrokeType (lineWidth + 2.0f, juce::PathStrokeType::curved, ends));
    }
}

void LookAndFeel::drawGrid (juce::Graphics& g, juce::Rectangle<float> area, const velqo::utilities::CurveGrid& xPositions,
                            const velqo::utilities::CurveGrid& yPositions)
{
    g.setColour (gridLines);

    // Positions are cut to whole pixels so that a one pixel line fills a single column instead of
    // blurring over two: 50.5 becomes 50.
    if (area.getHeight() > 0.0f)
        for (const auto x : xPositions)
            g.fillRect (juce::Rectangle<float> (static_cast<float> (static_cast<int> (area.getX() + area.getWidth() * x)), area.getY(), 1.0f,
                                                area.getHeight()));

    // The same 1 - y flip as in toArea keeps these lines level with a curve drawn in the same
    // area.
    if (area.getWidth() > 0.0f)
        for (const auto y : yPositions)
            g.fillRect (juce::Rectangle<float> (area.getX(), static_cast<float> (static_cast<int> (area.getY() + area.getHeight() * (1.0f - y))),
                                                area.getWidth(), 1.0f));
}

void LookAndFeel::drawXYPad (juce::Graphics& g, juce::Point<float> value, std::optional<juce::Point<float>> modulatedPosition,
                             juce::Rectangle<int> localBounds, juce::Rectangle<int> padArea, juce::Colour topLeft, juce::Colour topRight,
                             juce::Colour bottomLeft, juce::Colour bottomRight, float size, std::optional<juce::Colour> handleColour,
                             bool disabled, bool showCornerPoints)
{
    const auto handle = toArea (value, padArea);

    if (handleColour.has_value())
    {
        // Only the distance to this point matters, as the gradient is radial. For bounds at the
        // origin it is 1.5 diagonals, so a handle inside them never sees the outer colour fully
        // reached.
        const auto far = handle + juce::Point<float> (1.5f * static_cast<float> (localBounds.getWidth()) + static_cast<float> (localBounds.getX()),
                                                      1.5f * static_cast<float> (localBounds.getHeight()) + static_cast<float> (localBounds.getY()));
        const juce::ColourGradient glow (handleColour->interpolatedWith (ambient, 0.2f).withAlpha (0.25f), handle,
                                         findColour (juce::DrawableButton::backgroundColourId).withAlpha (0.25f), far, true);
        g.setGradientFill (glow);
        g.fillRoundedRectangle (localBounds.toFloat(), size);
    }

    if (showCornerPoints)
    {
        drawControlPoint (g, topLeft, { 0.0f, 1.0f }, size, padArea, false, true);
        drawControlPoint (g, topRight, { 1.0f, 1.0f }, size, padArea, false, true);
        drawControlPoint (g, bottomLeft, { 0.0f, 0.0f }, size, padArea, false, true);
        drawControlPoint (g, bottomRight, { 1.0f, 0.0f }, size, padArea, false, true);
    }

    if (modulatedPosition.has_value())
        drawControlPoint (g, getSkinColour ("slider_modulation"), *modulatedPosition, size, padArea, false, true);

    if (handleColour.has_value())
    {
        // A coloured handle replaces the picture below, hence the early return.
        drawControlPoint (g, handleColour, value, size, padArea, disabled, false);
        return;
    }

    // Earlier layers may have left a translucent colour set, which would fade the picture.
    g.setOpacity (1.0f);
    drawImageStretched (g, xyControlPoint, circle (handle, 3.5f * size), "xy_control_point:");
}

void LookAndFeel::drawControlPoint (juce::Graphics& g, std::optional<juce::Colour> colour, juce::Point<float> position, float radius,
                                    juce::Rectangle<int> area, bool dimmed, bool plain)
{
    auto shown = colour.value_or (controlPointColour);

    if (dimmed)
        shown = shown.withSaturation (0.0f).darker (0.4f);

    const auto centre = toArea (position, area);

    if (plain)
    {
        g.setColour (shown);
        g.fillEllipse (circle (centre, radius));
        return;
    }

    g.setColour (juce::Colours::white.withAlpha (0.75f));
    // The outline straddles the radius and the fill stops short of it. At scale 2 and radius 10
    // the outline covers 9 to 11 and the fill ends at 9.
    g.drawEllipse (circle (centre, radius), 0.5f * scale + 1.0f);
    g.setColour (shown.withSaturation (0.9f));
    g.fillEllipse (circle (centre, std::max (0.0f, radius - 0.5f * scale)));
}

juce::Colour LookAndFeel::getGradientColour (float x, float y) const
{
    if (! xyGradient.isValid())
        return juce::Colours::transparentBlack;

    // Using the width minus one makes x = 1 hit the last pixel: 255 for a width of 256. Truncation
    // goes towards zero, so a value a hair below 0 still reads the edge pixel, while one further
    // out gives transparent black.
    const auto px = static_cast<int> (static_cast<float> (xyGradient.getWidth() - 1) * x);
    const auto py = static_cast<int> (static_cast<float> (xyGradient.getHeight() - 1) * (1.0f - y));

    if (px < 0 || py < 0 || px >= xyGradient.getWidth() || py >= xyGradient.getHeight())
        return juce::Colours::transparentBlack;

    return xyGradient.getPixelAt (px, py);
}

// The order is top left, top right, bottom left, bottom right, the same as the corner parameters
// of drawXYPad.
std::array<juce::Colour, 4> LookAndFeel::getGradientCornerColours() const
{
    const auto right = xyGradient.getWidth() - 1, bottom = xyGradient.getHeight() - 1;
    return { xyGradient.getPixelAt (0, 0), xyGradient.getPixelAt (right, 0), xyGradient.getPixelAt (0, bottom),
             xyGradient.getPixelAt (right, bottom) };
}
} // namespace velqo::gui
