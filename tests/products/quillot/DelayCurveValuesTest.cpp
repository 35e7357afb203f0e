/*
 * Pins how delay curve values come about from three sources: stored values, the lengths of a tempo
 * grid and legacy curves. A stored value is a time in seconds or, when negative, a note index that
 * the tempo turns into seconds. Many expected values go through delayTimeToCurveValue, so the
 * cases can be read in seconds.
 */
#include "quillot/DelayCurveValues.h"
#include "quillot/SpectralDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace velqo;
using dsp::fd::fx::delayTimeToCurveValue;
} // namespace

TEST (DelayCurveValues, StoredValuesReadAsTimesOrNotesWithoutFailing)
{
    struct Case
    {
        float stored;
        double bpm;
        float maxDelay;
        float expected;
        const char* what;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The sign tells the two kinds apart, even on zero, and the magnitude cut to an integer is the
    // note index. Index 13 is a quarter, 60 / 120 = 0.5 s at 120 BPM. Index 0 lasts 24 quarters:
    // 12 s at 120 BPM, which is held at 1, but 1.5 s at 960 BPM.
    const Case cases[] {
        { 0.5f, 120.0, 2.0f, delayTimeToCurveValue (0.5f, 2.0f), "a time" },
        { 0.0f, 120.0, 2.0f, 0.0f, "+0 is no delay" },
        { -13.0f, 120.0, 2.0f, delayTimeToCurveValue (0.5f, 2.0f), "a quarter at 120 BPM" },
        { -13.0f, 60.0, 2.0f, delayTimeToCurveValue (1.0f, 2.0f), "a quarter at 60 BPM" },
        { -13.7f, 60.0, 2.0f, delayTimeToCurveValue (1.0f, 2.0f), "the index is truncated" },
        { -26.0f, 120.0, 2.0f, delayTimeToCurveValue (1.0f / 48.0f, 2.0f), "the shortest note" },
        { -0.0f, 120.0, 2.0f, 1.0f, "-0 is note 0, longer than the maximum" },
        { -0.0f, 960.0, 2.0f, delayTimeToCurveValue (1.5f, 2.0f), "note 0 at a tempo where it fits" },
        { -27.0f, 120.0, 2.0f, 1.0f, "past the last note" },
        { -1.0e9f, 120.0, 2.0f, 1.0f, "far past it" },
        { -13.0f, 120.0, 0.0f, 0.0f, "no memory" },
        { nan, 120.0, 2.0f, 0.0f, "not a number" },
        { -13.0f, 0.0, 2.0f, delayTimeToCurveValue (0.5f, 2.0f), "no tempo counts as 120" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        EXPECT_NEAR (storedToDelayCurveValue (testCase.stored, testCase.bpm, testCase.maxDelay), testCase.expected, 1.0e-6f);
    }
}

TEST (DelayCurveValues, GridValuesKeepWhatFitsAndWhatGivesAWetSignal)
{
    // 0 and the lengths of a grid, as the tempo grid hands them over.
    utilities::CurveGrid list;
    for (const auto seconds : { 0.0f, 0.001f, 0.0625f, 0.25f, 1.0f, 2.0f, 4.0f })
        list.push_back (seconds);

    // 0.001 lies under the lower limit of 0.003 and 4 over the maximum of 2, so five of the seven
    // entries stay. The leading 0 is kept although it is below the limit.
    makeNoteGridValues (list, 2.0f, 0.003);

    ASSERT_EQ (list.size(), 5u);
    EXPECT_EQ (list[0], 0.0f);
    EXPECT_NEAR (list[1], delayTimeToCurveValue (0.0625f, 2.0f), 1.0e-6f);
    EXPECT_FLOAT_EQ (list[4], 1.0f) << "the maximum itself";

    utilities::CurveGrid none;
    none.push_back (0.0f);
    // With a maximum of 0 the entry for no delay still remains.
    makeNoteGridValues (none, 0.0f, 0.003);
    ASSERT_EQ (none.size(), 1u);
    EXPECT_EQ (none[0], 0.0f);
}

TEST (DelayCurveValues, LegacyCurvesBecomeTimesOrTheNearestEnabledNote)
{
    const auto convert = [] (float y, bool regular, bool triplet, bool dotted) {
        utilities::Curve curve;
        curve.push_back ({ 0.0f, y });
        convertLegacyDelayCurve (curve, 2.0f, regular, triplet, dotted);
        return curve[0].y;
    };

    // With no note kind enabled the result is a time: 0.5 on the curve is 0.273054 s. With regular
    // notes it becomes the eighth, as 0.3 s is nearer than the sixteenth's 0.15 s.
    EXPECT_NEAR (convert (0.5f, false, false, false), 0.273054f, 1.0e-6f);
    EXPECT_FLOAT_EQ (convert (0.5f, true, false, false), -16.0f) << "Eighth Regular, 0.3 s at 100 BPM";
    EXPECT_FLOAT_EQ (convert (0.05f, false, true, false), -26.0f) << "SixtyFourth Triplet";
    EXPECT_FLOAT_EQ (convert (1.0f, false, false, true), -9.0f) << "2 s: a dotted half (1.8 s), nearer than a dotted bar (3.6 s)";
    EXPECT_FLOAT_EQ (convert (0.0f, true, true, true), 0.0f) << "no delay stays no delay";

    // Index 0 is written so that it reads back as a note.
    EXPECT_EQ (getStoredNoteIndex (-0.5f), 0);
    EXPECT_TRUE (isStoredNote (-0.5f));
    EXPECT_DOUBLE_EQ (getLegacyNoteSeconds (0), 14.4);
    EXPECT_DOUBLE_EQ (getLegacyNoteSeconds (26), 0.025);
}
