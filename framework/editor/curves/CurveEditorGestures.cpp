/*
 * Turns mouse input on the plot into edits of the curve, its selection and a kept range. A press
 * chooses what the gesture holds: a point, a segment or an empty stretch of the plot. Each drag
 * step then edits a copy of the curve, and the release thins and stores the result. A range
 * released over a single segment is kept, and a later drag that starts inside it lifts a plateau
 * out of that segment. The handlers change shared state under the lock, collect what the owner
 * must hear in a Delivery, and call deliver once the lock is released.
 */
#include "editor/curves/CurveEditor.h"

#include "dsp/curves/CurveOperations.h"
#include "gui/skins/GUIScale.h"

#include <algorithm>
#include <cmath>

// The mouse gestures of the curve editor: press, drag, release, double click.
namespace velqo::gui::components
{
namespace
{
    const juce::String noMorePoints ("No more points may be added.");

    bool isTouch (const juce::MouseEvent& event)
    {
        return event.source.isTouch();
    }

    /** The y of the segment from a to b at x, held within the segment. */
    float valueOnSegment (juce::Point<float> a, juce::Point<float> b, float x) noexcept
    {
        // A vertical segment has no width to divide by, so the end point's y stands for it.
        if (b.x <= a.x)
            return b.y;

        // From (0.2, 0.4) to (0.6, 0.8), an x of 0.3 gives t = 0.25 and so a y of 0.5.
        const auto t = std::clamp ((x - a.x) / (b.x - a.x), 0.0f, 1.0f);
        return a.y + t * (b.y - a.y);
    }

    /** The first segment (i, i + 1) whose x span holds x. */
    std::optional<std::size_t> findSegmentHolding (const velqo::utilities::Curve& curve, float x) noexcept
    {
        // Both ends count, so an x shared by two segments yields the earlier one. Writing i + 1 <
        // size() also keeps an empty curve from wrapping below zero.
        for (std::size_t i = 0; i + 1 < curve.size(); ++i)
            if (curve[i].x <= x && x <= curve[i + 1].x)
                return i;

        return std::nullopt;
    }
} // namespace

// Must be called without the lock, because the callbacks run code of the owner. They receive the
// delivery's own copy of the curve, not the member.
void CurveEditor::deliver (const Delivery& delivery)
{
    if (delivery.inactiveClick && onInactiveClick != nullptr)
        onInactiveClick();

    if (delivery.curve.has_value() && onCurveChanged != nullptr)
        onCurveChanged (this, *delivery.curve, delivery.dragging);
}

// Ends an edit, with the lock held by the caller. Thinning may remove points, so indices into the
// old curve are void afterwards: mouseUp and mouseDoubleClick both clear the selection around this
// call.
CurveEditor::Delivery CurveEditor::finishEdit (const Curve& edited)
{
    const auto thinned = velqo::utilities::thinCurve (edited, stepMode.load(), getCurveThinningDistance());
    dragging = false;
    curve = thinned;
    return { thinned, false, false };
}

void CurveEditor::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Written without the lock. mouseDrag combines it with the modifiers of its own event.
    ctrlHeld = modifiers.isCommandDown();
}

void CurveEditor::mouseMove (const juce::MouseEvent& event)
{
    const juce::ScopedLock scopedLock (lock);

    // The hover position is in pixels. A move outside the plot leaves the last one in place until
    // mouseExit clears it.
    if (plotAreaOf (getLocalBounds()).toFloat().contains (event.position))
        mouseState.hoverPosition = event.position;
}

void CurveEditor::mouseExit (const juce::MouseEvent&)
{
    const juce::ScopedLock scopedLock (lock);
    mouseState.hoverPosition.reset();
}

void CurveEditor::mouseDown (const juce::MouseEvent& event)
{
    Delivery delivery;
    {
        const juce::ScopedLock scopedLock (lock);

        // An inactive editor only reports the click; curve, selection and mouse state stay as they
        // are.
        if (! active)
            delivery.inactiveClick = true;
        // A plot without area maps every pixel to infinity.
        else if (! plotAreaOf (getLocalBounds()).isEmpty())
        {
            auto normalised = fromPixel (event.position);
            auto state = MouseState {};
            state.mouseIsDown = true;
            state.lastPosition = normalised;
            state.pressPixel = event.position;
            bool keepPending = false;

            // Points are tested before segments, since a point also lies on the segments it joins.
            // Touch gets twice the reach of the mouse.
            if (const auto point = hitPoint (event.position, isTouch (event) ? 4.0f : 2.0f))
            {
                state.grabbedPoint = point;

                // A point outside the selection starts a drag of its own.
                if (std::find (selection.begin(), selection.end(), *point) == selection.end())
                    selection.clear();
            }
            else if (const auto segment = hitSegment (event.position, isTouch (event) ? 10.0f : 5.0f))
            {
                // Only x is compared with the kept range. A press inside it leaves the range for
                // the first drag step to turn into a plateau; any other press on a segment selects
                // the segment's two ends.
                if (pendingRange.has_value() && pendingRange->first.x <= normalised.x && normalised.x <= pendingRange->second.x)
                    keepPending = true;
                else
                    selection = { *segment, *segment + 1 };

                state.dragAnchor = normalised;
            }
            else
            {
                // Positions on or beyond the plot's sides are not snapped, so a range can reach
                // past the outermost grid lines.
                if (! xGrid.empty() && normalised.x > 0.0f && normalised.x < 1.0f)
                    normalised.x = snapX (normalised.x);

                state.rangeSelection = std::pair { normalised.x, normalised.x };
                selection.clear();
            }

            if (! keepPending)
            {
                // Every press outside the kept range gives it up.
                pendingRange.reset();
                pendingSegment.reset();
            }

            updateWatcher();
            mouseState = state;
        }
    }
    deliver (delivery);
}

// Turns the kept range into four new points and selects the inner two, so the drag that follows
// lifts them while the outer two stay on the old line. Both pendingRange and pendingSegment must
// hold a value. Returns false, with the curve untouched, when the plateau does not fit.
bool CurveEditor::insertPlateau (Curve& edited)
{
    const auto [p1, p2] = *pendingRange;
    const auto j = pendingSegment->second;
    // Cleared before the checks, so a refused plateau is not tried again on the next drag step.
    pendingRange.reset();
    pendingSegment.reset();
    updateWatcher();

    // The owner may have replaced the curve since the range was kept.
    if (j == 0 || j >= edited.size() || edited[j - 1].x > p1.x || p2.x > edited[j].x)
        return false;

    if (edited.size() + 4 > maxPoints)
    {
        message = noMorePoints;
        messageExpiry = juce::Time::currentTimeMillis() + 2000;
        return false;
    }

    // Each insert at j pushes the earlier ones right, so the reversed list ends up as p1, p1, p2,
    // p2 at j to j + 3.
    for (const auto& point : { p2, p2, p1, p1 })
        edited.insert (j, point);

    selection = { j + 1, j + 2 };
    return true;
}

// Puts point k at the cursor, within the plot and between its neighbours. The first and last
// points, or any point while ctrl is held, move in y only. k must be a valid index.
void CurveEditor::dragSinglePoint (Curve& edited, std::size_t k, juce::Point<float> position, bool ctrl) const
{
    const auto last = edited.size() - 1;
    auto point = edited[k];

    if (! (k == 0 || k == last || ctrl))
    {
        auto left = edited[k - 1].x, right = edited[k + 1].x;

        if (! xGrid.empty())
        {
            // Narrowing the limits to grid lines keeps the snapped x between the neighbours. With
            // lines every 0.25 and neighbours at 0.2 and 0.8, the point can go from 0.25 to 0.75.
            left = gridLineAtOrAbove (left);
            right = gridLineAtOrBelow (right);
        }

        // No grid line between the neighbours: the point keeps its x.
        point.x = left <= right ? snapX (std::clamp (position.x, left, right)) : point.x;
    }

    point.y = snapY (std::clamp (position.y, 0.0f, 1.0f));
    edited[k] = point;
}

// Shifts the selected points by one common offset, limited so that they stay in the plot and
// between their neighbours. The selection must be ascending, not empty, and within the curve. In
// step mode an even index and the odd one after it share their y, while an odd index and the even
// one after it share their x; the locks below keep those pairs together.
void CurveEditor::dragGroup (Curve& edited, juce::Point<float> position, bool ctrl)
{
    const auto steps = stepMode.load();
    const auto first = selection.front(), last = selection.back(), n = selection.size();
    const auto lastPoint = edited.size() - 1;
    const auto grabbed = mouseState.grabbedPoint;
    bool lockX = false, lockY = false;

    if (! steps)
    {
        // A group that holds an end of the curve keeps its x, so the curve's ends stay where they
        // are.
        lockX = ctrl || first == 0 || last == lastPoint;
    }
    else
    {
        if (! grabbed.has_value() || n <= 2)
        {
            // Points 0 and 1 form a flat step and move in y only; points 1 and 2 form a riser and
            // move in x only.
            lockX = first % 2 == 0;
            lockY = first % 2 == 1;
        }
        else
        {
            const auto g = *grabbed;
            // In a group of three the middle point is free in both axes, while a grabbed outer
            // point cannot pull the group sideways.
            lockX = n == 3 ? (g == first || g == last) : (first == 0 || last == lastPoint);
            // Here the grabbed point shares its y with a point outside the selection, so y has to
            // stay.
            lockY = (g == first && g % 2 == 1) || (g == last && g % 2 == 0);
        }

        lockX = lockX || ctrl;
    }

    // The points whose x limits the group: in step mode the outer partners of
    // a larger group move in y only.
    auto firstConsidered = first, lastConsidered = last;

    if (steps && n > 2)
    {
        if (first % 2 == 0)
            firstConsidered = selection[1];
        if (last % 2 == 1)
            lastConsidered = selection[n - 2];
    }

    // Left at zero when x is locked, which makes dx zero as well.
    auto dxMin = 0.0f, dxMax = 0.0f;

    if (! lockX)
    {
        auto left = firstConsidered > 0 ? edited[firstConsidered - 1].x : 0.0f;
        auto right = lastConsidered < lastPoint ? edited[lastConsidered + 1].x : 1.0f;

        if (! xGrid.empty())
        {
            left = gridLineAtOrAbove (left);
            right = gridLineAtOrBelow (right);
        }

        // With limits 0.25 and 0.75 and a group from 0.4 to 0.6, dx may run from -0.15 to 0.15.
        dxMin = left - edited[firstConsidered].x;
        dxMax = right - edited[lastConsidered].x;

        if (! xGrid.empty())
        {
            // A group end outside the allowed lines moves onto the nearest one.
            if (dxMin > 0.0f && first == firstConsidered)
            {
                edited[first].x = left;
                dxMin = 0.0f;
            }

            if (dxMax < 0.0f && last == lastConsidered)
            {
                edited[last].x = right;
                dxMax = 0.0f;
            }
        }

        // Whatever the limits, the group never crosses a neighbour.
        dxMin = std::min (dxMin, 0.0f);
        // Zero now lies between the two limits, as std::clamp needs the lower one not to exceed
        // the upper.
        dxMax = std::max (dxMax, 0.0f);
    }

    auto minY = 1.0f, maxY = 0.0f;

    for (std::size_t s = 0; s < n; ++s)
    {
        const auto index = selection[s];

        // In a larger step group an outer point either keeps its y or shares it with its inner
        // partner, so it adds no limit of its own.
        if (steps && n > 2 && ((s == 0 && index != 0) || (s == n - 1 && index != lastPoint)))
            continue;

        minY = std::min (minY, edited[index].y);
        maxY = std::max (maxY, edited[index].y);
    }

    // A group between 0.2 and 0.7 may move by -0.2 to 0.3.
    const auto dyMin = minY <= maxY ? -minY : 0.0f, dyMax = minY <= maxY ? 1.0f - maxY : 0.0f;
    // A grabbed point is its own anchor and so follows the cursor. With neither a point nor an
    // anchor, the cursor stands in and the offset is zero.
    const auto anchor = grabbed.has_value() ? edited[*grabbed] : mouseState.dragAnchor.value_or (position);
    const auto dx = std::clamp (position.x - anchor.x, dxMin, dxMax);
    const auto dy = std::clamp (position.y - anchor.y, std::min (dyMin, 0.0f), std::max (dyMax, 0.0f));

    // A fixed x is kept exactly, while y is snapped even when it is fixed.
    const auto move = [&] (juce::Point<float> p, bool fixX, bool fixY) {
        if (fixX && fixY)
            return juce::Point<float> (p.x, snapY (p.y));

        return juce::Point<float> (fixX ? p.x : snapX (p.x + dx), snapY (fixY ? p.y : p.y + dy));
    };

    const auto newAnchor = (lockX && lockY) ? anchor : move (anchor, lockX, lockY);

    // While snapping gives the anchor its old place, no point is written. The stored anchor then
    // stays too, so small cursor moves add up instead of being lost.
    if (newAnchor != anchor)
    {
        for (std::size_t s = 0; s < n; ++s)
        {
            const auto index = selection[s];
            auto ownX = lockX, ownY = lockY;

            if (steps)
            {
                // Outer points keep the coordinate they share with an unselected partner. With 1,
                // 2 and 3 selected, point 1 moves in x only, 3 in y only, and 2 in both.
                ownX = ownX || (index == first && index % 2 == 0) || (index == last && index % 2 == 1);
                ownY = ownY || (index == first && index % 2 == 1) || (index == last && index % 2 == 0);
            }

            edited[index] = move (edited[index], ownX, ownY);
        }

        // Snapping may round past a neighbour; x stays ascending.
        for (std::size_t i = 1; i < edited.size(); ++i)
            edited[i].x = std::max (edited[i].x, edited[i - 1].x);
    }

    if (mouseState.dragAnchor.has_value())
        mouseState.dragAnchor = newAnchor;
}

// Applies one drag step to a copy of the curve. The member keeps the unthinned points, so the
// grabbed and selected indices stay valid until release; only the copy for the owner is thinned.
void CurveEditor::mouseDrag (const juce::MouseEvent& event)
{
    Delivery delivery;
    {
        const juce::ScopedLock scopedLock (lock);

        if (! active)
            delivery.inactiveClick = true;
        else if (mouseState.mouseIsDown && ! plotAreaOf (getLocalBounds()).isEmpty())
        {
            auto position = fromPixel (event.position);
            auto edited = curve;
            const auto ctrl = ctrlHeld.load() || event.mods.isCommandDown();
            bool plateau = false;

            // Stays set for the whole gesture, so coming back to the press pixel still counts as a
            // move.
            if (event.position != mouseState.pressPixel)
                mouseState.movedSincePress = true;

            if (mouseState.dragAnchor.has_value() && pendingRange.has_value() && pendingSegment.has_value())
                plateau = insertPlateau (edited);

            // A lone point of a step curve takes its neighbours along, so that flat steps stay
            // flat and risers upright.
            if (stepMode.load() && mouseState.grabbedPoint.has_value() && selection.empty() && ! edited.empty())
            {
                const auto k = *mouseState.grabbedPoint, last = edited.size() - 1;

                if (k == 0)
                    selection = { 0, std::min<std::size_t> (1, last) };
                else if (k == last)
                    selection = { k - 1, k };
                else
                    selection = { k - 1, k, k + 1 };
            }

            bool store = true;

            if (selection.empty() && mouseState.grabbedPoint.has_value())
            {
                if (*mouseState.grabbedPoint < edited.size())
                    dragSinglePoint (edited, *mouseState.grabbedPoint, position, ctrl);
            }
            else if (selection.empty() && mouseState.rangeSelection.has_value())
            {
                if (! xGrid.empty() && position.x > 0.0f && position.x < 1.0f)
                    position.x = snapX (position.x);

                mouseState.rangeSelection->second = position.x;
                // Stretching a range changes no point, so there is nothing to store or deliver.
                store = plateau;
            }
            else if (! selection.empty() && selection.back() < edited.size())
            {
                dragGroup (edited, position, ctrl);
            }

            if (store)
            {
                mouseState.lastPosition = position;
                dragging = true;
                curve = edited;
                delivery.curve = velqo::utilities::thinCurve (edited, stepMode.load(), getCurveThinningDistance());
                delivery.dragging = true;
            }
        }
    }
    deliver (delivery);
}

// Turns a finished range into a selection when it covers two or more points. Otherwise it is kept
// for a plateau, provided it is wide enough and covers no inner point.
void CurveEditor::releaseRange (std::pair<float, float> range)
{
    // The range may have been drawn in either direction: from 0.7 back to -0.1 becomes 0 to 0.7.
    const auto lo = std::max (0.0f, std::min (range.first, range.second));
    const auto hi = std::min (1.0f, std::max (range.first, range.second));
    std::vector<std::size_t> inside;

    for (std::size_t i = 0; i < curve.size(); ++i)
        if (lo <= curve[i].x && curve[i].x <= hi)
            inside.push_back (i);

    if (inside.size() >= 2)
    {
        selection = inside;
        return;
    }

    selection.clear();
    const auto onlyAnEnd = inside.size() == 1 && (inside.front() == 0 || inside.front() + 1 == curve.size());

    // A single inner point would split the range over two segments, and a plateau fits into one
    // only.
    if (! (inside.empty() || onlyAnEnd) || hi - lo <= minRangeWidth)
        return;

    // Without a segment under its left end there is nothing to lift.
    if (const auto i = findSegmentHolding (curve, lo))
    {
        const auto a = curve[*i], b = curve[*i + 1];
        pendingRange = Range { { lo, valueOnSegment (a, b, lo) }, { hi, valueOnSegment (a, b, hi) } };
        pendingSegment = Segment { *i, *i + 1 };
    }

    updateWatcher();
}

void CurveEditor::mouseUp (const juce::MouseEvent&)
{
    Delivery delivery;
    {
        const juce::ScopedLock scopedLock (lock);

        if (! active || ! mouseState.mouseIsDown)
            return;

        const auto range = mouseState.rangeSelection;
        const auto moved = mouseState.movedSincePress;
        // The range and the moved flag are copied out first, as this wipes them.
        mouseState = MouseState {};

        // A plain click drops the selection and delivers no curve.
        if (! moved)
        {
            selection.clear();
            dragging = false;
        }
        else if (! range.has_value())
        {
            delivery = finishEdit (curve);
            selection.clear();
        }
        else
        {
            releaseRange (*range);
        }
    }
    deliver (delivery);
}

void CurveEditor::addPointAt (Curve& edited, juce::Point<float> position)
{
    const auto steps = stepMode.load();
    // A step takes two points, so in step mode one free place is not enough.
    const auto limit = steps ? maxPoints - 1 : maxPoints;

    if (edited.size() >= limit)
    {
        message = noMorePoints;
        messageExpiry = juce::Time::currentTimeMillis() + 2000;
        return;
    }

    const auto nx = snapX (std::clamp (position.x, 0.0f, 1.0f));
    const auto ny = snapY (std::clamp (position.y, 0.0f, 1.0f));
    const auto segment = findSegmentHolding (edited, nx);

    if (! steps)
    {
        // An x held by no segment, as on an empty curve, goes to the front.
        edited.insert (segment.has_value() ? *segment + 1 : 0, { nx, ny });
        return;
    }

    if (edited.empty())
        return;

    const auto i = segment.value_or (0);
    const auto at = segment.has_value() ? i + 1 : 0;
    // On a flat line at 0.2 from 0 to 1, adding (0.5, 0.8) gives (0, 0.2), (0.5, 0.2), (0.5, 0.8),
    // (1, 0.8): a riser, with the old right end moved to the new height.
    edited.insert (at, { nx, ny });
    edited.insert (at, { nx, edited[i].y });

    if (at + 2 < edited.size())
        edited[at + 2].y = ny;
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    Delivery delivery;
    {
        const juce::ScopedLock scopedLock (lock);

        if (! active)
            delivery.inactiveClick = true;
        else if (! plotAreaOf (getLocalBounds()).isEmpty())
        {
            selection.clear();
            auto edited = curve;
            const auto hit = hitPoint (event.position, 2.0f);
            // The first and last points cannot be removed. A double click on one of them adds
            // nothing either.
            const auto removable = hit.has_value() && *hit > 0 && *hit + 1 < edited.size();

            if (removable)
            {
                // Erasing one point would shift the even and odd indices that step mode relies on.
                if (stepMode.load())
                    velqo::utilities::removeStep (edited, *hit);
                else
                    edited.erase (*hit);
            }
            else if (! hit.has_value())
            {
                mouseState.lastPosition = fromPixel (event.position);
                addPointAt (edited, fromPixel (event.position));
            }

            delivery = finishEdit (edited);
        }
    }
    deliver (delivery);
}
} // namespace velqo::gui::components
