/*
 * Converts delays between stored values (seconds, or a negated note index), curve values relative
 * to the maximum delay, and plain seconds. A stored value is read by telling notes from times
 * first, then taking a note's length at the given tempo or the time itself to a curve value. The
 * rest prepares grid values, brings legacy curves into the stored form and moves snapped curves to
 * another tempo or maximum. No state is kept here; curves and grids passed in are overwritten.
 */
#include "DelayCurveValues.h"

#include "SpectralDelay.h"

#include "common/tempo/NoteValue.h"
#include "dsp/curves/CurveOperations.h"

#include <cmath>

namespace velqo
{
using dsp::fd::fx::curveValueToDelayTime;
using dsp::fd::fx::delayTimeToCurveValue;
using dsp::fd::fx::roundToMicroseconds;

bool isStoredNote (float storedValue) noexcept
{
    // -0 compares equal to 0, so the sign bit has to tell note index 0 from a time of 0 s. A NaN
    // is no note.
    return storedValue < 0.0f || (storedValue == 0.0f && std::signbit (storedValue));
}

int getStoredNoteIndex (float storedValue) noexcept
{
    const auto index = std::trunc (-static_cast<double> (storedValue));
    // Compared as a double before the cast, since converting a value outside int's range is
    // undefined. -4.7 gives 4, -0.5 gives 0.
    return index >= static_cast<double> (utilities::infiniteNoteIndex) ? utilities::infiniteNoteIndex
                                                                        : juce::jmax (0, static_cast<int> (index));
}

float noteValueToCurveValue (float storedValue, double bpm, float maxDelay) noexcept
{
    if (! (maxDelay > 0.0f) || std::isnan (storedValue))
        return 0.0f;

    const auto note = utilities::findNoteValue (getStoredNoteIndex (storedValue));

    if (! note.has_value())
        return 1.0f;

    return delayTimeToCurveValue (static_cast<float> (utilities::getNoteSeconds (*note, bpm)), maxDelay);
}

float storedToDelayCurveValue (float storedValue, double bpm, float maxDelay) noexcept
{
    if (std::isnan (storedValue))
        return 0.0f;

    if (isStoredNote (storedValue))
        return noteValueToCurveValue (storedValue, bpm, maxDelay);

    return delayTimeToCurveValue (storedValue, maxDelay);
}

void storedToDelayCurve (utilities::Curve& curve, double bpm, float maxDelay) noexcept
{
    for (auto& point : curve)
        point.y = storedToDelayCurveValue (point.y, bpm, maxDelay);
}

void makeNoteGridValues (utilities::CurveGrid& list, float maxDelay, double minimumDelay) noexcept
{
    utilities::CurveGrid values;

    // With a maximum of 2 s and a minimum of 0.05 s, the lengths 0, 0.03, 0.5 and 3 leave 0 and
    // 0.5.
    for (const auto seconds : list)
        if (seconds <= maxDelay && (static_cast<double> (seconds) >= minimumDelay || seconds == 0.0f))
            values.push_back (delayTimeToCurveValue (seconds, maxDelay));

    list = values;
}

double getLegacyNoteSeconds (int noteIndex) noexcept
{
    const auto note = utilities::findNoteValue (noteIndex);
    return note.has_value() ? utilities::getNoteSeconds (*note, 100.0) : 0.0;
}

void convertLegacyDelayCurve (utilities::Curve& curve, float legacyMaxDelay, bool regular, bool triplet, bool dotted) noexcept
{
    const auto anyType = regular || triplet || dotted;
    // In the order of index % 3, not of the parameters: index 4 gives 1, a regular note.
    const std::array<bool, 3> enabled { dotted, regular, triplet };

    for (auto& point : curve)
    {
        const auto seconds = static_cast<double> (curveValueToDelayTime (point.y, legacyMaxDelay));

        if (! anyType)
        {
            point.y = roundToMicroseconds (static_cast<float> (seconds));
            continue;
        }

        // Plain 0, not -0, so the point reads back as a time of 0 s rather than as note 0; the
        // negated test sends a NaN the same way.
        if (! (point.y > 0.0f))
        {
            point.y = 0.0f;
            continue;
        }

        auto best = -1;
        auto bestDistance = 0.0;

        for (int index = 0; index < utilities::numNoteValues; ++index)
        {
            if (! enabled[static_cast<size_t> (index % 3)])
                continue;

            const auto distance = std::abs (getLegacyNoteSeconds (index) - seconds);

            // The first enabled index is taken as it comes; the strict comparison then keeps the
            // lower index on a tie.
            if (best < 0 || distance < bestDistance)
            {
                best = index;
                bestDistance = distance;
            }
        }

        // -0 does not survive every writer and reader of the text: index 0
        // goes as -0.5, which reads back as the same note.
        point.y = best == 0 ? -0.5f : -static_cast<float> (best);
    }
}

void resnapDelayCurve (utilities::Curve& curve, const utilities::TempoGrid& previousGrid, float previousMax,
                       double newBpm, const utilities::CurveGrid& newValues, float newMax) noexcept
{
    for (auto& point : curve)
    {
        // The old maximum turns the value back into seconds, the old grid finds the note, and the
        // new tempo gives its length: a quarter note at 120 BPM goes from 0.5 s to 1 s at 60 BPM.
        auto seconds = static_cast<double> (curveValueToDelayTime (point.y, previousMax));

        if (const auto note = previousGrid.nearestEntry (seconds))
            seconds = utilities::getNoteSeconds (*note, newBpm);

        const auto target = delayTimeToCurveValue (static_cast<float> (seconds), newMax);
        // Snapping compares curve values, not seconds, so newValues must have been made for
        // newMax.
        point.y = newValues.empty() ? target : utilities::findNearestValue (target, newValues);
    }
}
} // namespace velqo
