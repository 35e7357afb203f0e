#pragma once

#include "dsp/curves/Curve.h"

#include <cstddef>

namespace velqo::utilities
{
/** Operations on curves. None allocates or grows a curve beyond its capacity,
    so all run on the audio thread; each runs on the thread that owns the
    curve it is given. Those that take a curve by reference change it in place. */

/** The grid value closest to `value`, the earlier one on equal distance; 0
    for an empty grid. */
float findNearestValue (float value, const CurveGrid& grid) noexcept;

/** y = (1 - 2 amount) (y - 0.5) + 0.5: 1 mirrors about 0.5, 0.5 flattens. */
void invertCurve (Curve& curve, float amount) noexcept;

/** With P the largest y, y = clamp (y + amount (P - 2y), 0, 1): 1 mirrors
    below the peak (y -> P - y). */
void invertCurveAroundPeak (Curve& curve, float amount) noexcept;

/** Shifts the curve circularly along x by the fractional part of `amount`
    (a negative amount by its complement), then closes its ends as
    closeCurve (curve, stepMode) does. */
void shiftCurve (Curve& curve, float amount, bool stepMode) noexcept;

/** Bends x toward the high end (amount > 0: x^e) or the low end (amount < 0:
    1 - (1 - x)^e) with e = 1 - |amount| scale; y unchanged. */
void skewCurve (Curve& curve, float amount, float scale) noexcept;

/** Makes the curve span [0, 1]. With clampEnds the end levels are held out to
    x = 0 and x = 1; without, the curve is taken as periodic and the seam is
    interpolated. A curve without room for the points it needs is left as it
    is. */
void closeCurve (Curve& curve, bool clampEnds) noexcept;

/** The pad's blend of four curves: A top left, B top right, C bottom left, D
    bottom right, with x and y the pad position in [0, 1]. Every point of every
    curve gives one point of the mix (points at the same x of several curves
    give one), its value A (1 - x) y + B x y + C (1 - x)(1 - y) + D x (1 - y)
    clamped to [0, 1]. A curve is held at its end values where it has no
    points, and an empty curve contributes 0. In step mode the mix only
    changes value at vertical jumps. When the positions outnumber the
    capacity, the last position is kept in place of the ones beyond it. */
Curve mixCurves (const Curve& a, const Curve& b, const Curve& c, const Curve& d,
                 float x, float y, bool stepMode) noexcept;

/** Turns a curve of levels (each point starts a level at its x) into a
    staircase ending at (1, last level), thinned with that tolerance (the
    editor passes its thinning distance, 0.02 x the GUI scale). */
Curve makeStepCurve (const Curve& curve, float tolerance = 0.02f) noexcept;

/** Removes points that crowd their neighbours by less than `tolerance` in x
    and pins the ends to x = 0 and x = 1; on a staircase (`stepped`) whole
    steps are removed. Curves of up to two points come back unchanged. */
Curve thinCurve (const Curve& curve, bool stepped, float tolerance) noexcept;

/** On a staircase, removes the step (the two points at one x) that holds the
    point at `index`, and lets the level before it run on to the next step;
    false when fewer than three points exist or the index is out of range. */
bool removeStep (Curve& curve, std::size_t index) noexcept;

/** Inserts before `index`, shifting the rest up; false when the curve is full
    or the index lies past the end. */
bool insertPoint (Curve& curve, std::size_t index, juce::Point<float> point) noexcept;

/** 0 below `low`, 1 above `high`, else (ln x - ln low) / (ln high - ln low).
    A range that is not 0 < low < high gives 0 below `high` and 1 from it. */
float normaliseLog (float x, float low, float high) noexcept;
} // namespace velqo::utilities
