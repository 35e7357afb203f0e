#pragma once

#include "common/tempo/TempoGrid.h"
#include "dsp/curves/Curve.h"

#include <juce_core/juce_core.h>

namespace velqo
{
/** Curve values y in 0..1 and times t in seconds, with T the largest time:
    t = (40^y - 1) / 39 x T and back y = ln (1 + 39 min (t / T, 1)) / ln 40.

    Stored curves keep a time in seconds (y >= 0) or minus a note index
    (y < 0; index 27 is the endless top of the curve), so that a point tied
    to the tempo follows it. None of these functions allocates except the
    point text. */

/** 0 when T <= 0 or t is not above 0 (or not a number). [any thread] */
float blurTimeToCurveValue (double seconds, float maxTime) noexcept;

/** 0 when T <= 0; rounded to the nearest whole microsecond when asked. [any thread] */
float curveValueToBlurTime (float curveValue, float maxTime, bool toMicroseconds) noexcept;

/** A time rounded to the nearest whole microsecond. [any thread] */
double roundToMicroseconds (double seconds) noexcept;

/** Turns a tempo grid's list of lengths (0 first) into grid values in place:
    each length t is kept when t <= T and (t >= `minimumTime` or t = 0) and
    becomes its curve value; then 1 (endless) is appended when missing.
    `minimumTime` is the hop of the set-up that will run: a length below it
    gives no wet signal. [any thread] */
void makeBlurGridValues (utilities::CurveGrid& list, float maxTime, double minimumTime) noexcept;

/** The stored value of a note index: -n. Index 0 (a dotted four bars, within
    reach above 288 BPM) is stored as -0.5, because -0 would read back as a
    time of 0. [any thread] */
float noteIndexToStored (int noteIndex) noexcept;

/** The curve value of a stored tempo note (y < 0) at a tempo: 1 for index 27
    and beyond (a stored value below -27 from a damaged state or preset counts
    as endless rather than failing); otherwise the note of index trunc (-y) or,
    while it is longer than T, the next shorter index, stopping at 25. 0 when
    T <= 0 or y is not a number. [any thread] */
float noteToCurveValue (float storedValue, double bpm, float maxTime) noexcept;

/** The curve value of any stored value: a note when below 0, else a time. [any thread] */
float storedToCurveValue (float storedValue, double bpm, float maxTime) noexcept;

/** The stored form of a curve value: 0 when T <= 0; -27 for the top (1);
    otherwise minus the index of the grid's note nearest to the time, or the
    time rounded to the microsecond when the grid has none. [any thread] */
float curveValueToStored (float curveValue, float maxTime, const utilities::TempoGrid& grid) noexcept;

/** Moves a curve's points to a grid built for a new tempo, each point to the
    value of the note it stood for in `previousGrid` (the grid its values were
    snapped to), so that a quarter note stays a quarter note whatever the
    grids' lengths. A note now longer than T is read as the next shorter one
    that fits, as a stored curve would be, and every point ends on the
    nearest of `newValues`. Points at the top (1) stay; points that no note
    stands for take the nearest new value; an empty `newValues` leaves the
    points alone.
    [the thread that owns the curve] */
void resnapCurveToTempo (utilities::Curve& curve, const utilities::TempoGrid& previousGrid, double newBpm,
                         const utilities::CurveGrid& newValues, float maxTime) noexcept;

/** What the text of a curve point needs to know. */
struct BlurPointTextSettings
{
    /** The grid hand-over is active (a note type switch is on). */
    bool gridActive = false;
    /** The hop of the running set-up. */
    float hopMs = 0.0f;
    float maxTime = 5.0f;
};

/** The text of a curve point: "<f with one decimal> Hz <nearest note name>",
    a line break, then the blur: with the grid, the point moved to the nearest
    of `gridValues`, "Infinite" at the top, the note's name ("Regular Quarter")
    from the message thread's own `tempoGrid`, or "Dry"; without, the time in
    milliseconds with one decimal and " ms", "Infinite" from T up and "Dry" up
    to one hop. [message thread] */
juce::String formatCurvePointTextBlur (juce::Point<float> point, const BlurPointTextSettings& settings,
                                       const utilities::CurveGrid& gridValues, const utilities::TempoGrid& tempoGrid);
} // namespace velqo
