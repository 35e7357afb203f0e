#pragma once

#include "common/tempo/TempoGrid.h"
#include "dsp/curves/Curve.h"

#include <array>

namespace velqo
{
/** Quillot's stored curves: a point's y is a delay time in seconds when 0 or
    more, else minus a note index (type + 3 x division, 0..26), so that a
    point tied to the tempo follows it. Inside the processor a curve value y
    in 0..1 stands for (40^y - 1) / 39 x L, L the maximum delay.

    None of these functions throws or allocates. */

/** True for a stored note: below 0, or -0 (note index 0, a dotted four
    bars). [any thread] */
bool isStoredNote (float storedValue) noexcept;

/** The note index a stored note stands for: trunc (-y). [any thread] */
int getStoredNoteIndex (float storedValue) noexcept;

/** The curve value of a stored note at a tempo: the curve value of the
    note's seconds (1 when it is longer than L). An index beyond 26 (a damaged
    state or a curve from another product) counts as the top of the curve
    rather than failing; 0 when L <= 0 or the value is not a number. [any thread] */
float noteValueToCurveValue (float storedValue, double bpm, float maxDelay) noexcept;

/** The curve value of any stored value: a note or a time. [any thread] */
float storedToDelayCurveValue (float storedValue, double bpm, float maxDelay) noexcept;

/** A stored curve turned into curve values in place. [any thread] */
void storedToDelayCurve (utilities::Curve& curve, double bpm, float maxDelay) noexcept;

/** Turns a tempo grid's lengths (0 first) into grid values in place: each
    length t with t <= L and (t >= `minimumDelay` or t = 0) becomes its curve
    value; shorter ones would give no wet signal. [any thread] */
void makeNoteGridValues (utilities::CurveGrid& list, float maxDelay, double minimumDelay) noexcept;

/** The length of every note index at 100 BPM, the tempo older releases
    assumed when they stored curve values. */
double getLegacyNoteSeconds (int noteIndex) noexcept;

/** Converts a curve stored by a release up to 2022.5 (curve values for a
    maximum of 2 s) into today's stored form: seconds, rounded to the
    microsecond when no grid type is on; with a grid type on, every point
    above 0 becomes the enabled note nearest to its time at 100 BPM (the lower
    index on equal distance). [message thread] */
void convertLegacyDelayCurve (utilities::Curve& curve, float legacyMaxDelay, bool regular, bool triplet, bool dotted) noexcept;

/** Moves a curve snapped to `previousGrid` (built for `previousMax`) onto a
    grid built for another tempo or maximum: a point keeps the note it stood
    for and lands on the nearest of `newValues`; a point no note stands for
    keeps its time. An empty `newValues` leaves the curve on exact times.
    [the thread that owns the curve] */
void resnapDelayCurve (utilities::Curve& curve, const utilities::TempoGrid& previousGrid, float previousMax,
                       double newBpm, const utilities::CurveGrid& newValues, float newMax) noexcept;
} // namespace velqo
