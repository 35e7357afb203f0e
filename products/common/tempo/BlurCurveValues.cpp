/*
 * Converts blur times between a curve value, a length in seconds and a stored number that is
 * either a time or a negative note index. curveValueToStored and storedToCurveValue form the round
 * trip, and resnapCurveToTempo sends notes through the same stored form. The note paths recognise
 * the endless top by equality with 1.0f, so code that produces curve values must deliver exactly
 * that for it.
 */
#include "common/tempo/BlurCurveValues.h"

#include "core/tables/NoteTable.h"
#include "dsp/curves/CurveOperations.h"

#include <cmath>

namespace velqo
{
namespace
{
    constexpr double curveBase = 40.0;
    constexpr int lastFittingIndex = 25;

    // (40^y - 1) / 39 x T, unrounded.
    double curveValueToSeconds (float curveValue, float maxTime) noexcept
    {
        // At y = 0.5 and T = 5 s this gives (6.325 - 1) / 39 x 5 = 0.683 s, so half the curve
        // covers about a seventh of the range.
        return (std::pow (curveBase, static_cast<double> (curveValue)) - 1.0) / (curveBase - 1.0)
               * static_cast<double> (maxTime);
    }
} // namespace

float blurTimeToCurveValue (double seconds, float maxTime) noexcept
{
    // The negated comparisons also catch NaN, which a plain <= would let through.
    if (! (maxTime > 0.0f) || ! (seconds > 0.0))
        return 0.0f;

    const auto proportion = std::min (seconds / static_cast<double> (maxTime), 1.0);
    // A proportion of 1 becomes ln 40 / ln 40, exactly 1.0f after the cast, which the equality
    // tests for the top rely on.
    return static_cast<float> (std::log (1.0 + (curveBase - 1.0) * proportion) / std::log (curveBase));
}

double roundToMicroseconds (double seconds) noexcept
{
    return std::round (seconds * 1.0e6) / 1.0e6;
}

float curveValueToBlurTime (float curveValue, float maxTime, bool toMicroseconds) noexcept
{
    if (! (maxTime > 0.0f))
        return 0.0f;

    const auto seconds = curveValueToSeconds (curveValue, maxTime);
    return static_cast<float> (toMicroseconds ? roundToMicroseconds (seconds) : seconds);
}

void makeBlurGridValues (utilities::CurveGrid& list, float maxTime, double minimumTime) noexcept
{
    utilities::CurveGrid values;
    auto hasTop = false;

    for (const auto seconds : list)
    {
        if (seconds <= maxTime && (static_cast<double> (seconds) >= minimumTime || seconds == 0.0f))
        {
            const auto value = blurTimeToCurveValue (seconds, maxTime);
            hasTop = hasTop || value == 1.0f;
            values.push_back (value);
        }
    }

    if (! hasTop)
        values.push_back (1.0f);

    list = values;
}

float noteIndexToStored (int noteIndex) noexcept
{
    return noteIndex == 0 ? -0.5f : -static_cast<float> (noteIndex);
}

float noteToCurveValue (float storedValue, double bpm, float maxTime) noexcept
{
    if (! (maxTime > 0.0f) || std::isnan (storedValue))
        return 0.0f;

    const auto index = std::trunc (-static_cast<double> (storedValue));

    // Catches huge and infinite indices before the cast to int, and leaves i in 0..26, where
    // findNoteValue has a value to dereference.
    if (index >= utilities::infiniteNoteIndex)
        return 1.0f;

    auto i = juce::jmax (0, static_cast<int> (index));
    auto seconds = utilities::getNoteSeconds (*utilities::findNoteValue (i), bpm);

    // If even index 25 is longer than T, the conversion below limits it to 1. Index 26 is read as
    // it stands, without a step.
    while (seconds > static_cast<double> (maxTime) && i + 1 <= lastFittingIndex)
        seconds = utilities::getNoteSeconds (*utilities::findNoteValue (++i), bpm);

    return blurTimeToCurveValue (seconds, maxTime);
}

float storedToCurveValue (float storedValue, double bpm, float maxTime) noexcept
{
    if (storedValue < 0.0f || std::isnan (storedValue))
        return noteToCurveValue (storedValue, bpm, maxTime);

    return blurTimeToCurveValue (storedValue, maxTime);
}

float curveValueToStored (float curveValue, float maxTime, const utilities::TempoGrid& grid) noexcept
{
    if (! (maxTime > 0.0f))
        return 0.0f;

    // Tested before the grid lookup, which would turn the time T into the nearest finite note.
    if (curveValue == 1.0f)
        return -static_cast<float> (utilities::infiniteNoteIndex);

    const auto seconds = curveValueToSeconds (curveValue, maxTime);

    // nearestEntry sets no limit on distance, so with a filled grid each time above 0 becomes a
    // note; the rounded time remains for 0 or an empty grid.
    if (const auto note = grid.nearestEntry (seconds))
        return noteIndexToStored (utilities::getNoteIndex (*note));

    return static_cast<float> (roundToMicroseconds (seconds));
}

void resnapCurveToTempo (utilities::Curve& curve, const utilities::TempoGrid& previousGrid, double newBpm,
                         const utilities::CurveGrid& newValues, float maxTime) noexcept
{
    if (newValues.empty())
        return;

    for (auto& point : curve)
    {
        if (point.y == 1.0f)
            continue;

        // Kept for points at 0 and for an empty previousGrid, where the lookup finds no note.
        auto target = point.y;

        // Through the stored form, as a saved state would travel: the note the
        // point was snapped to, read back at the new tempo.
        if (const auto note = previousGrid.nearestEntry (curveValueToSeconds (point.y, maxTime)))
            target = noteToCurveValue (noteIndexToStored (utilities::getNoteIndex (*note)), newBpm, maxTime);

        point.y = utilities::findNearestValue (target, newValues);
    }
}

juce::String formatCurvePointTextBlur (juce::Point<float> point, const BlurPointTextSettings& settings,
                                       const utilities::CurveGrid& gridValues, const utilities::TempoGrid& tempoGrid)
{
    // x = 0 gives 50 Hz, 0.5 gives 50 x 20 = 1000 Hz and 1 gives 20000 Hz, where it stays for
    // larger x.
    const auto frequency = point.x < 1.0f ? 50.0f * std::pow (400.0f, point.x) : 20000.0f;

    auto text = juce::String (frequency, 1) + " Hz " + utilities::findNearestNote (frequency).first + "\n";
    auto y = point.y;

    if (settings.gridActive)
    {
        if (! gridValues.empty())
            y = utilities::findNearestValue (y, gridValues);

        if (y == 1.0f)
            return text + "Infinite";

        const auto seconds = curveValueToBlurTime (y, settings.maxTime, true);

        if (const auto note = tempoGrid.nearestEntry (seconds))
            return text + utilities::getNoteValueName (*note);

        return text + "Dry";
    }

    const auto ms = 1000.0 * static_cast<double> (curveValueToBlurTime (y, settings.maxTime, true));
    const auto hopMs = static_cast<double> (settings.hopMs);

    // With a hop of 10 ms and T = 5 s, 10 ms prints Dry, 250 ms prints its number and 5000 ms
    // prints Infinite.
    if (ms > hopMs && ms < 1000.0 * static_cast<double> (settings.maxTime))
        return text + juce::String (ms, 1) + " ms";

    return text + (ms > hopMs ? "Infinite" : "Dry");
}
} // namespace velqo
