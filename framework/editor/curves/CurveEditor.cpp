/*
 * Keeps the state of a curve editor over the unit square, maps between normalised and pixel
 * positions, hit-tests points and segments, and paints the plot. Setters store state under the
 * lock, and paint draws from it in one pass, holding the lock throughout. The lock is re-entrant,
 * which paint relies on when it reaches getPlotArea through fromPixel. A pending range or segment
 * arms the outside-click watcher, and that watcher's callback drops both. Selected points are kept
 * as indices into the curve, so they go stale when the curve is replaced.
 */
#include "editor/curves/CurveEditor.h"

#include "dsp/curves/CurveOperations.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>
#include <cmath>

namespace velqo::gui::components
{
CurveEditor::CurveEditor()
    : clickOutsideWatcher (this,
                           [this] {
                               // An outside click drops the pending range and segment and disarms
                               // the watcher. The selection stays.
                               const juce::ScopedLock scopedLock (lock);
                               pendingRange.reset();
                               pendingSegment.reset();
                               clickOutsideWatcher.active = false;
                           }),
      backgroundCurveA (getDefaultCurve()),
      backgroundCurveB (getDefaultCurve()),
      curve (getDefaultCurve())
{
}

CurveEditor::~CurveEditor() = default;

CurveEditor::Curve CurveEditor::getDefaultCurve()
{
    // A flat line at half height from the left edge to the right one, which gives hitSegment
    // exactly one segment.
    return { { 0.0f, 0.5f }, { 1.0f, 0.5f } };
}

void CurveEditor::setCurve (const Curve& newCurve)
{
    const juce::ScopedLock scopedLock (lock);

    // The owner echoes every drag step back; taking it would fight the drag.
    if (dragging)
        return;

    curve = newCurve;
    // The indices belong to the old curve and could name other points, or none, in the new one.
    selection.clear();
}

CurveEditor::Curve CurveEditor::getCurve() const
{
    const juce::ScopedLock scopedLock (lock);
    return curve;
}

// Unlike setCurve, this keeps the selection, so after a shorter curve some indices may lie past
// its end. Paint skips those.
void CurveEditor::setCurveAndDragging (const Curve& newCurve, bool isDragging)
{
    const juce::ScopedLock scopedLock (lock);
    dragging = isDragging;
    curve = newCurve;
}

bool CurveEditor::isDragging() const
{
    const juce::ScopedLock scopedLock (lock);
    return dragging;
}

void CurveEditor::setActive (bool shouldBeActive)
{
    const juce::ScopedLock scopedLock (lock);
    active = shouldBeActive;
    // Cleared on every call, even when the active state does not change. A pending range is left
    // alone.
    selection.clear();
}

bool CurveEditor::isActive() const
{
    const juce::ScopedLock scopedLock (lock);
    return active;
}

void CurveEditor::setStepMode (bool shouldUseStepMode)
{
    const juce::ScopedLock scopedLock (lock);

    // The exchange stores the new mode and returns the old one. Setting the same mode again
    // therefore keeps the selection and the pending range.
    if (stepMode.exchange (shouldUseStepMode) == shouldUseStepMode)
        return;

    selection.clear();
    pendingRange.reset();
    pendingSegment.reset();
    updateWatcher();
}

void CurveEditor::setXGrid (const Grid& grid)
{
    const juce::ScopedLock scopedLock (lock);
    xGrid = grid;
}

void CurveEditor::setGrid (const Grid& grid)
{
    const juce::ScopedLock scopedLock (lock);
    yGrid = grid;
}

bool CurveEditor::hasXGrid() const
{
    const juce::ScopedLock scopedLock (lock);
    return ! xGrid.empty();
}

bool CurveEditor::hasYGrid() const
{
    const juce::ScopedLock scopedLock (lock);
    return ! yGrid.empty();
}

bool CurveEditor::hasGrid() const
{
    return hasXGrid() || hasYGrid();
}

CurveEditor::Grid CurveEditor::getXGrid() const
{
    const juce::ScopedLock scopedLock (lock);
    return xGrid;
}

CurveEditor::Grid CurveEditor::getYGrid() const
{
    const juce::ScopedLock scopedLock (lock);
    return yGrid;
}

void CurveEditor::setBackgroundCurveA (const Curve& curveToShow)
{
    const juce::ScopedLock scopedLock (lock);
    backgroundCurveA = curveToShow;
}

void CurveEditor::setBackgroundCurveB (const Curve& curveToShow)
{
    const juce::ScopedLock scopedLock (lock);
    backgroundCurveB = curveToShow;
}

CurveEditor::Curve CurveEditor::getBackgroundCurveA() const
{
    const juce::ScopedLock scopedLock (lock);
    return backgroundCurveA;
}

CurveEditor::Curve CurveEditor::getBackgroundCurveB() const
{
    const juce::ScopedLock scopedLock (lock);
    return backgroundCurveB;
}

void CurveEditor::setShowBackgroundCurves (bool shouldShow)
{
    const juce::ScopedLock scopedLock (lock);
    showBackgroundCurves = shouldShow;
}

bool CurveEditor::getShowBackgroundCurves() const
{
    const juce::ScopedLock scopedLock (lock);
    return showBackgroundCurves;
}

void CurveEditor::setCurveColour (juce::Colour colour)
{
    const juce::ScopedLock scopedLock (lock);
    curveColour = colour;
}

void CurveEditor::setBackgroundColourA (juce::Colour colour)
{
    const juce::ScopedLock scopedLock (lock);
    backgroundColourA = colour;
}

void CurveEditor::setBackgroundColourB (juce::Colour colour)
{
    const juce::ScopedLock scopedLock (lock);
    backgroundColourB = colour;
}

std::optional<juce::Colour> CurveEditor::getCurveColour() const
{
    const juce::ScopedLock scopedLock (lock);
    return curveColour;
}

std::optional<juce::Colour> CurveEditor::getBackgroundColourA() const
{
    const juce::ScopedLock scopedLock (lock);
    return backgroundColourA;
}

std::optional<juce::Colour> CurveEditor::getBackgroundColourB() const
{
    const juce::ScopedLock scopedLock (lock);
    return backgroundColourB;
}

void CurveEditor::setShowFrequencyLabels (bool shouldShow)
{
    const juce::ScopedLock scopedLock (lock);
    showFrequencyLabels = shouldShow;
}

std::vector<std::size_t> CurveEditor::getSelection() const
{
    const juce::ScopedLock scopedLock (lock);
    return selection;
}

// The indices are stored unchecked and in the given order. Order matters: paint joins the selected
// points in this order, and describes the first one when no point is grabbed.
void CurveEditor::setSelection (std::vector<std::size_t> indices)
{
    const juce::ScopedLock scopedLock (lock);
    selection = std::move (indices);
}

std::optional<CurveEditor::Range> CurveEditor::getPendingRange() const
{
    const juce::ScopedLock scopedLock (lock);
    return pendingRange;
}

std::optional<CurveEditor::Segment> CurveEditor::getPendingSegment() const
{
    const juce::ScopedLock scopedLock (lock);
    return pendingSegment;
}

// Range and segment are replaced together, and passing nullopt for both disarms the watcher.
void CurveEditor::setPendingRange (std::optional<Range> range, std::optional<Segment> segment)
{
    const juce::ScopedLock scopedLock (lock);
    pendingRange = range;
    pendingSegment = segment;
    updateWatcher();
}

void CurveEditor::clearPendingRange()
{
    setPendingRange (std::nullopt, std::nullopt);
}

std::optional<std::pair<float, float>> CurveEditor::getRangeSelection() const
{
    const juce::ScopedLock scopedLock (lock);
    return mouseState.rangeSelection;
}

// Reads both fields without locking, so the caller must hold the lock. Either field alone is
// enough to arm the watcher; call this after any change to them.
void CurveEditor::updateWatcher()
{
    clickOutsideWatcher.active = pendingRange.has_value() || pendingSegment.has_value();
}

void CurveEditor::showMessage (const juce::String& text)
{
    auto shown = LookAndFeel::getDisplayText (text);

    // One leading '#' is a marker and is not shown: "#No room" becomes "No room".
    if (shown.startsWithChar ('#'))
        shown = shown.substring (1);

    const juce::ScopedLock scopedLock (lock);
    message = shown;
    messageExpiry = juce::Time::currentTimeMillis() + 2000;
}

// Expiry is only checked in paint, so the text is still returned after its time has passed, until
// the next paint clears it.
juce::String CurveEditor::getMessage() const
{
    const juce::ScopedLock scopedLock (lock);
    return message;
}

void CurveEditor::resized()
{
    const juce::ScopedLock scopedLock (lock);
    // The scale is cached here, so a changed GUI scale reaches painting and hit-testing only with
    // the next resize.
    scale = getGUIScale();
}

// Insets the bounds twice. At scale 1 both insets are 4, so 200 by 100 at the origin becomes 184
// by 84 at (8, 8). At scale 1.5 they are 6 and 9, 15 pixels a side.
juce::Rectangle<int> CurveEditor::plotAreaOf (juce::Rectangle<int> bounds) const
{
    const auto p = static_cast<int> (4.0f * scale);
    const auto q = static_cast<int> (scale * static_cast<float> (p));
    // Sizes stop at 0 while the origin still moves inwards, so a tiny component gives an empty
    // area and not one of negative size.
    const auto reduce = [] (juce::Rectangle<int> r, int by) {
        return juce::Rectangle<int> (r.getX() + by, r.getY() + by, std::max (0, r.getWidth() - 2 * by), std::max (0, r.getHeight() - 2 * by));
    };
    return reduce (reduce (bounds, p), q);
}

juce::Rectangle<int> CurveEditor::getPlotArea() const
{
    const juce::ScopedLock scopedLock (lock);
    return plotAreaOf (getLocalBounds());
}

// Normalised y points up and pixel y down, hence the flip. In a plot of 184 by 84 at (8, 8), the
// point (0.25, 0.75) lands on pixel (54, 29).
juce::Point<float> CurveEditor::toPixel (juce::Point<float> normalised) const
{
    const auto area = getPlotArea().toFloat();
    return { area.getX() + normalised.x * area.getWidth(), area.getY() + (1.0f - normalised.y) * area.getHeight() };
}

// The result is not clamped: a pixel in the margin gives values below 0 or above 1. The plot area
// must not be empty, since its size is the divisor.
juce::Point<float> CurveEditor::fromPixel (juce::Point<float> pixel) const
{
    const auto area = getPlotArea().toFloat();
    return { (pixel.x - area.getX()) / area.getWidth(), 1.0f - (pixel.y - area.getY()) / area.getHeight() };
}

// Reads the curve without locking, so the caller must hold the lock. Where points overlap, the
// lowest index wins.
std::optional<std::size_t> CurveEditor::hitPoint (juce::Point<float> pixel, float radius) const
{
    // Both radii are given for scale 1: a radius of 4 at scale 1.5 reaches (4 + 2) * 1.5 = 9
    // pixels.
    const auto reach = (radius + pointRadius) * scale;

    for (std::size_t i = 0; i < curve.size(); ++i)
        if (toPixel (curve[i]).getDistanceFrom (pixel) <= reach)
            return i;

    return std::nullopt;
}

// Segment i joins points i and i + 1, and the first one within reach wins. A curve of fewer than
// two points has none. The tolerance is compared in pixels as given, without the scale that
// hitPoint applies.
std::optional<std::size_t> CurveEditor::hitSegment (juce::Point<float> pixel, float tolerance) const
{
    for (std::size_t i = 0; i + 1 < curve.size(); ++i)
    {
        const auto a = toPixel (curve[i]), b = toPixel (curve[i + 1]);
        const auto ab = b - a;
        const auto lengthSquared = ab.x * ab.x + ab.y * ab.y;
        // The nearer end is the answer for a segment of zero length and for a pixel beyond either
        // end.
        auto distance = std::min (pixel.getDistanceFrom (a), pixel.getDistanceFrom (b));

        if (lengthSquared > 0.0f)
        {
            // t is where the pixel projects onto the segment, 0 at a and 1 at b. For a (0, 0), b
            // (10, 0) and pixel (4, 3), t is 0.4 and the distance 3, replacing the 5 measured to
            // a.
            const auto t = ((pixel.x - a.x) * ab.x + (pixel.y - a.y) * ab.y) / lengthSquared;

            if (t >= 0.0f && t <= 1.0f)
                distance = pixel.getDistanceFrom (a + ab * t);
        }

        if (distance <= tolerance)
            return i;
    }

    return std::nullopt;
}

float CurveEditor::snapX (float x) const
{
    // An empty grid means no snapping on this axis, whatever the other axis does.
    return xGrid.empty() ? x : velqo::utilities::findNearestValue (x, xGrid);
}

float CurveEditor::snapY (float y) const
{
    return yGrid.empty() ? y : velqo::utilities::findNearestValue (y, yGrid);
}

float CurveEditor::gridLineAtOrAbove (float x) const
{
    for (const auto line : xGrid)
        if (line >= x)
            return line;

    // No line inside: the neighbour itself stays the limit.
    return x;
}

// Scans from the end, again relying on ascending order: with the same lines, 0.3 gives 0.25. If no
// line lies at or below x, x itself comes back.
float CurveEditor::gridLineAtOrBelow (float x) const
{
    for (auto i = xGrid.size(); i > 0; --i)
        if (xGrid[i - 1] <= x)
            return xGrid[i - 1];

    return x;
}

void CurveEditor::paint (juce::Graphics& g)
{
    const juce::ScopedLock scopedLock (lock);
    // With any other look and feel this is null, and only the message at the end is painted.
    auto* framework = dynamic_cast<LookAndFeel*> (&getLookAndFeel());
    const auto area = plotAreaOf (getLocalBounds());
    const auto position = [&area] (float x) { return static_cast<float> (area.getX()) + x * static_cast<float> (area.getWidth()); };

    if (framework != nullptr)
    {
        if (showBackgroundCurves)
        {
            // B goes first so that A lies over it. Both are under the grid and the edited curve.
            if (! backgroundCurveB.empty())
                framework->drawCurve (g, backgroundColourB, backgroundCurveB, area, false, 2.0f * scale, true);

            framework->drawCurve (g, backgroundColourA, backgroundCurveA, area, false, 2.0f * scale, true);
        }

        if (! xGrid.empty() || ! yGrid.empty())
            framework->drawGrid (g, area.toFloat(), xGrid, yGrid);

        if (showFrequencyLabels)
        {
            g.setColour (getSkinColour ("grid_label"));
            const auto typeface = framework->getTypefaceForFont (juce::Font());
            const auto font = typeface != nullptr && typeface->getName().isNotEmpty()
                                  ? juce::Font (typeface)
                                  : juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
            g.setFont (font.withHeight (14.0f * scale));
            // Labels are 50 by 16 pixels at scale 1 but never larger than the plot. In a plot 184
            // wide starting at x 8 they begin at 8, 75 and 142.
            const auto w = std::min (static_cast<int> (50.0f * scale), area.getWidth());
            const auto h = std::min (static_cast<int> (16.0f * scale), area.getHeight());
            const auto y = area.getBottom() - h;
            g.drawText ("50Hz", area.getX(), y, w, h, juce::Justification::bottomLeft, false);
            g.drawText ("1000Hz", area.getCentreX() - w / 2, y, w, h, juce::Justification::centredBottom, false);
            g.drawText ("20kHz", area.getRight() - w, y, w, h, juce::Justification::bottomRight, false);
        }

        // An inactive editor hides its curve and the info box, yet range bands and selected points
        // are still drawn below.
        if (active)
        {
            framework->drawCurve (g, curveColour, curve, area, true, scale, true);

            if (getInfoText != nullptr && (mouseState.hoverPosition.has_value() || mouseState.mouseIsDown))
            {
                // The text describes the grabbed point first, then the first selected one, then
                // the mouse position. An index past the end of the curve falls through to the next
                // choice.
                juce::Point<float> described;

                if (mouseState.grabbedPoint.has_value() && *mouseState.grabbedPoint < curve.size())
                    described = curve[*mouseState.grabbedPoint];
                else if (! selection.empty() && selection.front() < curve.size())
                    described = curve[selection.front()];
                else if (mouseState.hoverPosition.has_value())
                {
                    // The hover position is in component pixels and may lie in the margin round
                    // the plot, so it is clamped: pixel x 4 in a plot starting at 8 counts as 0.
                    const auto hovered = fromPixel (*mouseState.hoverPosition);
                    described = { std::clamp (hovered.x, 0.0f, 1.0f), std::clamp (hovered.y, 0.0f, 1.0f) };
                }

                juce::String text;
                getInfoText (described, text);

                if (text.isNotEmpty())
                    paintInfoBox (g, text, described, getSkinColour ("editor_info_text"), getSkinColour ("editor_info"));
            }
        }

        // The low alpha lets the curve show through the points and lines drawn over it.
        const juce::Colour selectionColour (0x40ff4500);
        // Sorting the ends lets a range run either way: 0.7 to 0.3 in a plot 184 wide at x 8 fills
        // from 63.2 to 136.8. The band covers the full component height, not just the plot.
        const auto band = [&] (float from, float to) {
            const auto left = position (std::min (from, to)), right = position (std::max (from, to));
            g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x80)));
            g.fillRect (juce::Rectangle<float> (left, 0.0f, right - left, static_cast<float> (getHeight())));
        };

        // Equal ends mean the mouse has not moved sideways yet, so there is no band to draw.
        if (const auto& range = mouseState.rangeSelection; range.has_value() && range->first != range->second)
            band (range->first, range->second);

        if (! selection.empty())
        {
            Curve selected;

            // Drops indices that a replaced curve no longer has.
            for (const auto index : selection)
                if (index < curve.size())
                    selected.push_back (curve[index]);

            framework->drawCurve (g, selectionColour, selected, area, true, scale, true);
        }

        if (pendingRange.has_value())
        {
            band (pendingRange->first.x, pendingRange->second.x);
            framework->drawCurve (g, selectionColour, { pendingRange->first, pendingRange->second }, area, true, scale, true);
        }
    }

    // Outside the look and feel check, so messages appear under any look and feel and on top of
    // everything else.
    if (message.isNotEmpty())
    {
        // The last position is taken as normalised. Without one, (0, 0) stands in, the bottom left
        // corner of the plot.
        if (juce::Time::currentTimeMillis() < messageExpiry)
            paintInfoBox (g, message, mouseState.lastPosition.value_or (juce::Point<float>()), getSkinColour ("editor_error_text"),
                          getSkinColour ("editor_error"));
        else
            message.clear();
    }
}

void CurveEditor::paintInfoBox (juce::Graphics& g, const juce::String& text, juce::Point<float> describedPosition, juce::Colour textColour,
                                juce::Colour boxColour) const
{
    const auto area = plotAreaOf (getLocalBounds());
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f * scale, juce::Font::bold), textColour);
    juce::TextLayout layout;
    // Text wraps at 200 pixels, scaled. The box then grows by half the padding on each side,
    // limited to the plot size.
    layout.createLayout (attributed, 200.0f * scale);

    const auto padding = 10.0f * scale;
    const auto width = std::min (layout.getWidth() + padding, static_cast<float> (area.getWidth()));
    const auto height = std::min (layout.getHeight() + padding, static_cast<float> (area.getHeight()));
    juce::Rectangle<float> box (static_cast<float> (area.getX()), static_cast<float> (area.getY()), width, height);

    // The box must not hide what it describes.
    if (box.expanded (padding / 2.0f).contains (toPixel (describedPosition)))
    {
        // The lower box may use only the height the upper place leaves free, so the two never
        // overlap. In a plot 84 high, a box of 50 shrinks to 34 when it moves down.
        const auto lowerHeight = std::min (height, std::max (0.0f, static_cast<float> (area.getHeight()) - height));
        box = { static_cast<float> (area.getX()), static_cast<float> (area.getBottom()) - lowerHeight, width, lowerHeight };
    }

    g.setColour (boxColour);
    g.fillRoundedRectangle (box, 2.0f * scale);
    layout.draw (g, box);
}
} // namespace velqo::gui::components
