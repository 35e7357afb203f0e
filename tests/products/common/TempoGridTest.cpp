/*
 * Checks how note lengths at a tempo become heights of a blur curve, how they are stored and how
 * they are shown as text. TempoGrid::build picks the notes that are switched on and short enough,
 * keeps them sorted by length and fills a CurveGrid with seconds; makeBlurGridValues then turns
 * that same list into curve values, so it has to run after the build. A curve value runs from 0
 * (dry) to 1 (endless), and a stored point is either a negated note index or a time in seconds.
 * When the tempo changes, resnapCurveToTempo uses the old grid to find each point's note and the
 * new values to place it.
 */
#include "common/tempo/BlurCurveValues.h"
#include "common/tempo/NoteValue.h"
#include "common/tempo/TempoGrid.h"
#include "dsp/curves/CurveOperations.h"
#include "dsp/curves/LockFreeExchange.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace
{
using velqo::utilities::BPMDivision;
using velqo::utilities::BPMType;
using velqo::utilities::CurveGrid;
using velqo::utilities::NoteValue;
using velqo::utilities::TempoGrid;

// The longest blur in seconds, which curve value 1 corresponds to.
constexpr float maxBlur = 5.0f;

// Lets a grid's contents be compared with a literal list in one expectation.
std::vector<float> toVector (const CurveGrid& grid)
{
    return { grid.begin(), grid.end() };
}

int indexOf (BPMType type, BPMDivision division)
{
    return velqo::utilities::getNoteIndex ({ type, division });
}

/** The curve value of a note's length at a tempo, as a grid holds it. */
float valueOf (BPMType type, BPMDivision division, double bpm)
{
    // The length is narrowed to float first because the list holds floats; the exact comparisons
    // below need the same rounding on both sides.
    const auto seconds = static_cast<float> (velqo::utilities::getNoteSeconds ({ type, division }, bpm));
    return velqo::blurTimeToCurveValue (seconds, maxBlur);
}

//==============================================================================
TEST (NoteValues, IndexRunsDivisionByDivisionFromDottedFourBars)
{
    // With three types per division the index is 3 x division + type: a regular eighth is 3 x 5 +
    // 1 = 16, and the last of the nine divisions ends at 3 x 8 + 2 = 26.
    EXPECT_EQ (indexOf (BPMType::Dotted, BPMDivision::FourBars), 0);
    EXPECT_EQ (indexOf (BPMType::Regular, BPMDivision::Eighth), 16);
    EXPECT_EQ (indexOf (BPMType::Triplet, BPMDivision::SixtyFourth), 26);

    for (int n = 0; n < velqo::utilities::numNoteValues; ++n)
        EXPECT_EQ (velqo::utilities::getNoteIndex (velqo::utilities::getNoteValue (n)), n);

    // findNoteValue and getNoteValue accept the same range, 0 to 26, but report a bad index
    // differently: the first returns an empty optional, the second throws.
    for (const auto bad : { -1, 27, 100 })
    {
        EXPECT_FALSE (velqo::utilities::findNoteValue (bad).has_value());

        try
        {
            velqo::utilities::getNoteValue (bad);
            ADD_FAILURE() << "no error for index " << bad;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ (error.what(), "Bad enum index");
        }
    }
}

TEST (NoteValues, NamesAreTheMemberNamesTypesFirst)
{
    // Seven type names come first, then nine division names, so a division's name sits at 7 plus
    // its own number. The names include tuplets that the 27 indexed notes do not use.
    ASSERT_EQ (velqo::utilities::noteValueNames.size(), 16u);
    EXPECT_STREQ (velqo::utilities::noteValueNames[0], "Dotted");
    EXPECT_STREQ (velqo::utilities::noteValueNames[6], "ElevenTuplet");
    EXPECT_STREQ (velqo::utilities::noteValueNames[7], "FourBars");
    EXPECT_STREQ (velqo::utilities::noteValueNames[15], "SixtyFourth");
    EXPECT_EQ (velqo::utilities::getNoteValueName ({ BPMType::Triplet, BPMDivision::Eighth }), "Triplet Eighth");
    EXPECT_EQ (velqo::utilities::getNoteValueName ({ BPMType::Dotted, BPMDivision::ThirtySecond }), "Dotted ThirtySecond");
}

TEST (NoteValues, LengthsFollowTheTempo)
{
    EXPECT_DOUBLE_EQ (velqo::utilities::getNoteSeconds ({ BPMType::Regular, BPMDivision::Quarter }, 120.0), 0.5);
    // Four bars are 16 beats of 0.6 s at 100 BPM, 9.6 s, and the dot makes it 14.4 s. The triplet
    // sixty-fourth is 0.6 / 16 x 2/3 = 0.025 s.
    EXPECT_DOUBLE_EQ (velqo::utilities::getNoteSeconds ({ BPMType::Dotted, BPMDivision::FourBars }, 100.0), 14.4);
    EXPECT_DOUBLE_EQ (velqo::utilities::getNoteSeconds ({ BPMType::Triplet, BPMDivision::SixtyFourth }, 100.0), 0.025);
    // No tempo: the transport's fallback of 120 BPM.
    EXPECT_DOUBLE_EQ (velqo::utilities::getNoteSeconds ({ BPMType::Regular, BPMDivision::Quarter }, 0.0), 0.5);
}

//==============================================================================
TEST (TempoGridBuild, RegularAt120BpmUpToFiveSeconds)
{
    TempoGrid grid;
    CurveGrid list;

    // The three switches are regular, triplet and dotted in that order, followed by the longest
    // length in seconds (negative for no limit) and whether to rebuild regardless of the cache.
    EXPECT_TRUE (grid.build (120.0, list, true, false, false, 5.0, false));
    // The list starts with an extra 0 for dry, so it is one longer than the grid and list[n + 1]
    // is the length of grid[n]. Four bars would last 8 s and are left out by the limit of 5 s.
    EXPECT_EQ (toVector (list), (std::vector<float> { 0.0f, 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f }));
    ASSERT_EQ (grid.size(), 8);
    EXPECT_EQ (grid[0].note, (NoteValue { BPMType::Regular, BPMDivision::SixtyFourth }));
    EXPECT_EQ (grid[7].note, (NoteValue { BPMType::Regular, BPMDivision::TwoBars }));
}

TEST (TempoGridBuild, TypesComeTripletRegularDottedWithinEachDivision)
{
    TempoGrid grid;
    CurveGrid list;
    // Without a limit all 27 notes are kept. This order is also by length, since within a division
    // a triplet is 2/3 and a dotted note 3/2 of the regular one. The last is 16 beats x 0.5 s x
    // 1.5 = 12 s.
    grid.build (120.0, list, true, true, true, -1.0, false);

    ASSERT_EQ (grid.size(), 27);
    ASSERT_EQ (list.size(), 28u);
    EXPECT_EQ (list[0], 0.0f);
    EXPECT_EQ (grid[0].note, (NoteValue { BPMType::Triplet, BPMDivision::SixtyFourth }));
    EXPECT_EQ (grid[1].note, (NoteValue { BPMType::Regular, BPMDivision::SixtyFourth }));
    EXPECT_EQ (grid[2].note, (NoteValue { BPMType::Dotted, BPMDivision::SixtyFourth }));
    EXPECT_EQ (grid[26].note, (NoteValue { BPMType::Dotted, BPMDivision::FourBars }));
    EXPECT_FLOAT_EQ (list[27], 12.0f);

    // Only the dotted lengths, limited: sixty-fourth (46.875 ms) .. one bar (3 s).
    grid.build (120.0, list, false, false, true, 5.0, false);
    EXPECT_EQ (grid.size(), 7);
    EXPECT_FLOAT_EQ (list.back(), 3.0f);
}

TEST (TempoGridBuild, KeepsItsEntriesUntilTheKeyChangesOrItIsForced)
{
    TempoGrid grid;
    CurveGrid list;

    // The return value tells whether the entries were rebuilt, not whether the list was filled.
    EXPECT_TRUE (grid.build (120.0, list, true, false, false, 5.0, false));
    const auto first = toVector (list);

    // Callers may convert the list in place after a build, so a cached grid has to write the
    // seconds out again rather than assume that the list still holds them.
    list.clear();
    EXPECT_FALSE (grid.build (120.0, list, true, false, false, 5.0, false));
    EXPECT_EQ (toVector (list), first) << "a cached grid still fills the list";

    // Rebuilds in turn because it is forced, because a type was switched on, and because the limit
    // changed.
    EXPECT_TRUE (grid.build (120.0, list, true, false, false, 5.0, true));
    EXPECT_TRUE (grid.build (120.0, list, true, true, false, 5.0, false));
    EXPECT_TRUE (grid.build (120.0, list, true, true, false, -1.0, false));

    // A grid with no tempo listener of its own (the editor's) follows the tempo.
    EXPECT_TRUE (grid.build (60.0, list, true, false, false, 5.0, false));
    // At 60 BPM each length doubles: two bars now last 8 s and drop out, so one bar at 4 s ends
    // the list.
    EXPECT_EQ (toVector (list), (std::vector<float> { 0.0f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f }));
    EXPECT_EQ (grid.getTempo(), 60.0);
}

TEST (TempoGridBuild, UsesTheTrackersFallbackTempoWithoutAHost)
{
    velqo::utilities::TransportState transport;
    transport.setFallbackBPM (60.0);

    TempoGrid grid;
    CurveGrid list;
    grid.build (transport, list, true, false, false, 5.0, false);

    EXPECT_EQ (grid.getTempo(), 60.0);
    EXPECT_EQ (velqo::utilities::getTempoOffAudioThread (transport), 60.0);
}

TEST (TempoGridBuild, EachThreadsCopyTravelsWhole)
{
    TempoGrid audioSide;
    CurveGrid list;
    audioSide.build (90.0, list, true, true, false, 5.0, false);

    velqo::utilities::LockFreeExchange<TempoGrid> exchange;
    TempoGrid editorSide;
    // Nothing has been pushed yet, so this pull's result is ignored; the one that counts follows
    // the push.
    exchange.tryPull (editorSide);
    exchange.push (audioSide);
    ASSERT_TRUE (exchange.tryPull (editorSide));

    ASSERT_EQ (editorSide.size(), audioSide.size());
    EXPECT_EQ (editorSide.getTempo(), 90.0);
    // The lookup has to work from the copy alone, without reaching back to the grid it was copied
    // from.
    EXPECT_EQ (editorSide.nearestEntry (0.5), audioSide.nearestEntry (0.5));
}

//==============================================================================
TEST (TempoGridNearest, NothingForNoTimeOrAnEmptyGrid)
{
    TempoGrid grid;
    EXPECT_FALSE (grid.nearestEntry (0.5).has_value());

    CurveGrid list;
    grid.build (120.0, list, true, false, false, 5.0, false);
    // A time that is zero, negative or not a number has no note. Every comparison with NaN is
    // false, so it would otherwise pass through a search unnoticed.
    EXPECT_FALSE (grid.nearestEntry (0.0).has_value());
    EXPECT_FALSE (grid.nearestEntry (-1.0).has_value());
    EXPECT_FALSE (grid.nearestEntry (std::numeric_limits<double>::quiet_NaN()).has_value());

    // No type switched on: an empty grid.
    grid.build (120.0, list, false, false, false, 5.0, false);
    EXPECT_TRUE (grid.empty());
    // The leading 0 stays even when no note is left, so dry can still be chosen.
    EXPECT_EQ (toVector (list), std::vector<float> { 0.0f });
    EXPECT_FALSE (grid.nearestEntry (0.5).has_value());
}

TEST (TempoGridNearest, PicksTheClosestAndTheEarlierOnATie)
{
    TempoGrid grid;
    CurveGrid list;
    grid.build (120.0, list, true, false, false, 5.0, false);

    struct Case
    {
        double seconds;
        BPMDivision expected;
    };

    // The midpoints used here and the lengths around them are exact in binary, so these are true
    // ties and not the result of rounding. Times outside the grid take its first or last entry.
    const Case cases[] {
        { 0.001, BPMDivision::SixtyFourth },
        { 0.046875, BPMDivision::SixtyFourth },  // halfway between 1/32 s and 1/16 s
        { 0.0469, BPMDivision::ThirtySecond },
        { 0.75, BPMDivision::Quarter },          // halfway between 0.5 s and 1 s
        { 3.0, BPMDivision::OneBar },            // halfway between 2 s and 4 s
        { 100.0, BPMDivision::TwoBars },
    };

    for (const auto& c : cases)
    {
        const auto note = grid.nearestEntry (c.seconds);
        ASSERT_TRUE (note.has_value()) << c.seconds;
        EXPECT_EQ (*note, (NoteValue { BPMType::Regular, c.expected })) << c.seconds;
    }

    // Triplet before regular in the grid: a tie between them goes to the triplet.
    grid.build (120.0, list, true, true, false, 5.0, false);
    // The triplet quarter lasts 1/3 s and the regular one 1/2 s, so the midpoint is about 0.4167
    // s. Dotted notes must stay off here: a dotted eighth (0.375 s) would be nearer than both.
    const auto between = (1.0 / 3.0 + 0.5) / 2.0;
    EXPECT_EQ (*grid.nearestEntry (between), (NoteValue { BPMType::Triplet, BPMDivision::Quarter }));
}

//==============================================================================
TEST (BlurCurveValues, TimeAndCurveValueConvertBothWays)
{
    // Times above the maximum end at 1, and a maximum of 0 gives 0 in both directions instead of a
    // division by zero.
    EXPECT_EQ (velqo::blurTimeToCurveValue (0.0, maxBlur), 0.0f);
    EXPECT_EQ (velqo::blurTimeToCurveValue (5.0, maxBlur), 1.0f);
    EXPECT_EQ (velqo::blurTimeToCurveValue (50.0, maxBlur), 1.0f);
    EXPECT_EQ (velqo::blurTimeToCurveValue (1.0, 0.0f), 0.0f);
    EXPECT_EQ (velqo::curveValueToBlurTime (0.5f, 0.0f, true), 0.0f);
    EXPECT_EQ (velqo::curveValueToBlurTime (0.0f, maxBlur, true), 0.0f);
    EXPECT_EQ (velqo::curveValueToBlurTime (1.0f, maxBlur, true), 5.0f);

    // (40^0.5 - 1) / 39 x 5 = 0.6826353 s, 0.682635 s to the microsecond.
    EXPECT_NEAR (velqo::curveValueToBlurTime (0.5f, maxBlur, false), 0.6826353, 1.0e-7);
    // The last argument asks for rounding to whole microseconds.
    EXPECT_FLOAT_EQ (velqo::curveValueToBlurTime (0.5f, maxBlur, true), 0.682635f);
    EXPECT_NEAR (velqo::blurTimeToCurveValue (0.6826353, maxBlur), 0.5f, 1.0e-6);

    // The round trip uses the unrounded time, so only float error is left to the tolerance.
    for (const auto y : { 0.01f, 0.2f, 0.37f, 0.8f, 0.999f })
        EXPECT_NEAR (velqo::blurTimeToCurveValue (velqo::curveValueToBlurTime (y, maxBlur, false), maxBlur), y, 1.0e-5);

    // 0.0123455 s is 12345.5 microseconds, and the half goes up to 12346.
    EXPECT_DOUBLE_EQ (velqo::roundToMicroseconds (0.0123455), 0.012346);
    EXPECT_DOUBLE_EQ (velqo::roundToMicroseconds (1.0000004), 1.0);
}

TEST (BlurCurveValues, GridValuesKeepWhatFitsBetweenOneHopAndTheMaximum)
{
    TempoGrid grid;
    CurveGrid list;
    grid.build (120.0, list, true, false, false, 5.0, false);

    // A hop of 128 samples at 44.1 kHz (2.9 ms): every length passes, 1 is appended.
    auto values = list;
    // Works in place: each length in seconds becomes a curve value, those shorter than a hop or
    // longer than the maximum are removed, and a final 1 is added for endless. Here that is 0,
    // eight notes and 1, ten values. Copies are used so that the list of seconds can be compared
    // or converted again.
    velqo::makeBlurGridValues (values, maxBlur, 128.0 / 44100.0);
    ASSERT_EQ (values.size(), 10u);
    EXPECT_EQ (values[0], 0.0f);
    EXPECT_EQ (values[1], valueOf (BPMType::Regular, BPMDivision::SixtyFourth, 120.0));
    EXPECT_EQ (values[8], valueOf (BPMType::Regular, BPMDivision::TwoBars, 120.0));
    EXPECT_EQ (values[9], 1.0f);

    // The real hop of a large set-up (1024 samples, 23.2 ms) drops the triplet
    // sixty-fourth (20.8 ms) but keeps 0; a hop of 0 would have let it through.
    grid.build (120.0, list, true, true, false, 5.0, false);
    auto withHop = list;
    auto withoutHop = list;
    velqo::makeBlurGridValues (withHop, maxBlur, 1024.0 / 44100.0);
    velqo::makeBlurGridValues (withoutHop, maxBlur, 0.0);
    // Just one entry separates the two lists. The 0 is below any hop as well but means dry, so it
    // is exempt from the lower limit.
    EXPECT_EQ (withHop.size() + 1, withoutHop.size());
    EXPECT_EQ (withHop[0], 0.0f);
    EXPECT_EQ (withHop[1], valueOf (BPMType::Regular, BPMDivision::SixtyFourth, 120.0));

    // An unlimited grid: lengths above the maximum are dropped. At 96 BPM two
    // bars last exactly 5 s, so 1 is not appended a second time.
    grid.build (96.0, list, true, false, false, -1.0, false);
    // At 96 BPM a beat lasts 0.625 s, so two bars are 8 x 0.625 = 5 s and convert to 1 by
    // themselves. Four bars, 10 s, are dropped.
    velqo::makeBlurGridValues (list, maxBlur, 0.0);
    EXPECT_EQ (list.back(), 1.0f);
    EXPECT_NE (list[list.size() - 2], 1.0f);
}

TEST (BlurCurveValues, StoredNotesReadAtTheCurrentTempo)
{
    // A note is stored as its negated index, here -13. Only the note is kept, so the same stored
    // value reads as 0.5 s at 120 BPM and as 1 s at 60 BPM.
    const auto quarter = static_cast<float> (-indexOf (BPMType::Regular, BPMDivision::Quarter));
    EXPECT_EQ (velqo::noteToCurveValue (quarter, 120.0, maxBlur), velqo::blurTimeToCurveValue (0.5, maxBlur));
    EXPECT_EQ (velqo::noteToCurveValue (quarter, 60.0, maxBlur), velqo::blurTimeToCurveValue (1.0, maxBlur));
    EXPECT_EQ (velqo::noteToCurveValue (quarter, 120.0, 0.0f), 0.0f);

    // -27 is the endless top at any tempo.
    for (const auto bpm : { 40.0, 120.0, 300.0 })
        EXPECT_EQ (velqo::noteToCurveValue (-27.0f, bpm, maxBlur), 1.0f);

    // Regular four bars (8 s at 120 BPM) is too long: triplet four bars
    // (5.33 s), dotted two bars (6 s), then regular two bars (4 s) fits.
    EXPECT_EQ (velqo::noteToCurveValue (-1.0f, 120.0, maxBlur), velqo::blurTimeToCurveValue (4.0, maxBlur));

    // Nothing fits a tiny maximum: the search stops at index 25.
    EXPECT_EQ (velqo::noteToCurveValue (-1.0f, 120.0, 0.03f), velqo::blurTimeToCurveValue (0.03125, 0.03f));

    // Fractions are truncated: -13.7 is note 13.
    EXPECT_EQ (velqo::noteToCurveValue (-13.7f, 120.0, maxBlur), velqo::noteToCurveValue (quarter, 120.0, maxBlur));
}

TEST (BlurCurveValues, StoredValuesBeyondTheNotesDoNotFail)
{
    // A damaged host state or preset must not throw "Bad enum index".
    for (const auto stored : { -27.5f, -28.0f, -1000.0f, -std::numeric_limits<float>::infinity() })
        EXPECT_EQ (velqo::noteToCurveValue (stored, 120.0, maxBlur), 1.0f) << stored;

    // NaN has to be caught before it is turned into an index, since converting it to an integer is
    // undefined in C++. It reads as dry.
    EXPECT_EQ (velqo::noteToCurveValue (std::numeric_limits<float>::quiet_NaN(), 120.0, maxBlur), 0.0f);
    EXPECT_EQ (velqo::storedToCurveValue (std::numeric_limits<float>::quiet_NaN(), 120.0, maxBlur), 0.0f);
}

TEST (BlurCurveValues, CurveValuesStoreAsNotesOrMicroseconds)
{
    TempoGrid grid;
    CurveGrid list;
    grid.build (120.0, list, true, false, false, 5.0, false);

    // The top is stored as -27, one past the last note index, so that it stays endless at whatever
    // tempo it is read.
    EXPECT_EQ (velqo::curveValueToStored (1.0f, maxBlur, grid), -27.0f);
    EXPECT_EQ (velqo::curveValueToStored (0.5f, 0.0f, grid), 0.0f);

    const auto quarter = valueOf (BPMType::Regular, BPMDivision::Quarter, 120.0);
    // The sign tells the two forms apart: a negative value is a note, a positive one a time. The
    // quarter goes out as -13 and comes back as exactly the same curve value.
    const auto stored = velqo::curveValueToStored (quarter, maxBlur, grid);
    EXPECT_EQ (stored, -static_cast<float> (indexOf (BPMType::Regular, BPMDivision::Quarter)));
    EXPECT_EQ (velqo::storedToCurveValue (stored, 120.0, maxBlur), quarter);

    // A dry point has no note: it stores its time, 0.
    EXPECT_EQ (velqo::curveValueToStored (0.0f, maxBlur, grid), 0.0f);

    // Without a grid the time is stored, rounded to the microsecond.
    const TempoGrid none;
    // An empty grid has no nearest note, so the value falls back to its time: 0.5 becomes 0.682635
    // s.
    EXPECT_FLOAT_EQ (velqo::curveValueToStored (0.5f, maxBlur, none), 0.682635f);
}

TEST (BlurCurveValues, ADottedFourBarsSurvivesStorage)
{
    // Above 288 BPM a dotted four bars fits within 5 s; stored as -0 it would read back as dry.
    TempoGrid grid;
    CurveGrid list;
    grid.build (300.0, list, false, false, true, 5.0, false);

    // 16 beats of 0.2 s, dotted, are 4.8 s: just under the maximum, so the point is a real note
    // and not the endless top.
    const auto value = valueOf (BPMType::Dotted, BPMDivision::FourBars, 300.0);
    ASSERT_LT (value, 1.0f);

    const auto stored = velqo::curveValueToStored (value, maxBlur, grid);
    EXPECT_LT (stored, 0.0f);
    EXPECT_NEAR (velqo::storedToCurveValue (stored, 300.0, maxBlur), value, 1.0e-6f);
    // Index 0 has no negative of its own, as -0 equals 0. Stored as -0.5 it keeps its sign, which
    // marks a note, and truncates back to index 0.
    EXPECT_EQ (velqo::noteIndexToStored (0), -0.5f);
    EXPECT_EQ (velqo::noteIndexToStored (13), -13.0f);
}

//==============================================================================
/** A regular grid at one tempo with the curve values the audio side received. */
struct SnappedGrid
{
    // The build fills the values with seconds and the second call converts them, so the order
    // matters. The grid keeps its notes even where the hop removes their values; the two therefore
    // do not line up by index.
    SnappedGrid (double bpm, double hopSeconds)
    {
        grid.build (bpm, values, true, false, false, maxBlur, true);
        velqo::makeBlurGridValues (values, maxBlur, hopSeconds);
    }

    TempoGrid grid;
    CurveGrid values;
};

TEST (BlurTempoChange, PointsKeepTheirNoteWhenTheTempoHalves)
{
    const auto hop = 128.0 / 44100.0;
    // Each grid belongs to one tempo: the old one tells which note a point was on, and the new
    // values tell where that note is now.
    const SnappedGrid before (120.0, hop);
    const SnappedGrid after (60.0, hop);

    velqo::utilities::Curve curve;
    curve.push_back ({ 0.0f, valueOf (BPMType::Regular, BPMDivision::OneBar, 120.0) });   // 2 s
    curve.push_back ({ 0.3f, valueOf (BPMType::Regular, BPMDivision::Quarter, 120.0) });  // 0.5 s
    curve.push_back ({ 0.5f, 1.0f });
    curve.push_back ({ 0.7f, 0.0f });
    curve.push_back ({ 1.0f, valueOf (BPMType::Regular, BPMDivision::TwoBars, 120.0) });  // 4 s

    // The curve is filled before the guard starts, because adding points may allocate. The call
    // itself gets the old grid, the new tempo and the new list.
    velqo::test::withoutAllocations ([&] { velqo::resnapCurveToTempo (curve, before.grid, 60.0, after.values, maxBlur); });

    // By list index, one bar would have landed on the top of the new list (endless).
    EXPECT_EQ (curve[0].y, valueOf (BPMType::Regular, BPMDivision::OneBar, 60.0));
    // The quarter goes from 0.5 s to 1 s, so its height rises although the note is the same. The
    // ends, 1 and 0, are no notes and stay where they are.
    EXPECT_EQ (curve[1].y, valueOf (BPMType::Regular, BPMDivision::Quarter, 60.0));
    EXPECT_EQ (curve[2].y, 1.0f);
    EXPECT_EQ (curve[3].y, 0.0f);
    // Two bars (8 s) no longer fit: the longest note that does, one bar (4 s).
    EXPECT_EQ (curve[4].y, valueOf (BPMType::Regular, BPMDivision::OneBar, 60.0));
}

TEST (BlurTempoChange, PointsKeepTheirNoteWhenTheShortestDropsBelowTheHop)
{
    // A hop of 1024 at 44.1 kHz (23.2 ms): at 240 BPM the sixty-fourth (15.6 ms)
    // leaves the list and every later entry moves down by one.
    const auto hop = 1024.0 / 44100.0;
    const SnappedGrid before (120.0, hop);
    const SnappedGrid after (240.0, hop);
    // Both lists begin with the same length, 31.25 ms, but it is a sixty-fourth at 120 BPM and a
    // thirty-second at 240 BPM. Moving points by list index would therefore turn a thirty-second
    // into a sixteenth.
    ASSERT_EQ (before.values[1], valueOf (BPMType::Regular, BPMDivision::SixtyFourth, 120.0));
    ASSERT_EQ (after.values[1], valueOf (BPMType::Regular, BPMDivision::ThirtySecond, 240.0));

    velqo::utilities::Curve curve;
    curve.push_back ({ 0.0f, valueOf (BPMType::Regular, BPMDivision::ThirtySecond, 120.0) });
    curve.push_back ({ 1.0f, valueOf (BPMType::Regular, BPMDivision::Eighth, 120.0) });

    velqo::resnapCurveToTempo (curve, before.grid, 240.0, after.values, maxBlur);

    EXPECT_EQ (curve[0].y, valueOf (BPMType::Regular, BPMDivision::ThirtySecond, 240.0));
    EXPECT_EQ (curve[1].y, valueOf (BPMType::Regular, BPMDivision::Eighth, 240.0));
}

TEST (BlurTempoChange, OffGridPointsTakeTheNearestNewValue)
{
    // A hop of 0 removes no note from the values.
    const SnappedGrid after (60.0, 0.0);

    velqo::utilities::Curve curve;
    curve.push_back ({ 0.0f, 0.41f });
    curve.push_back ({ 1.0f, 0.0f });

    // No notes before (the grid was off): plain nearest value.
    velqo::resnapCurveToTempo (curve, TempoGrid {}, 60.0, after.values, maxBlur);
    // 0.41 is about 0.45 s. The nearest value is that of 0.5 s, an eighth at 60 BPM, at about
    // 0.431; the next one down, 0.25 s, is at about 0.293.
    EXPECT_EQ (curve[0].y, velqo::utilities::findNearestValue (0.41f, after.values));

    // No values after: the points stay.
    curve[0].y = 0.41f;
    // An empty list offers nothing to move to, so the height has to be left untouched rather than
    // fall to 0.
    velqo::resnapCurveToTempo (curve, after.grid, 60.0, CurveGrid {}, maxBlur);
    EXPECT_EQ (curve[0].y, 0.41f);
}

TEST (BlurTempoGridAudioThread, BuildingAndConvertingNeverAllocate)
{
    TempoGrid grid;
    CurveGrid list;
    velqo::utilities::TransportState transport;

    // The objects are created outside the guard, so only the calls are measured. The build is
    // forced and has each type switched on, which makes it do its full work instead of returning
    // from the cache.
    velqo::test::withoutAllocations ([&] {
        grid.build (transport, list, true, true, true, 5.0, true);
        velqo::makeBlurGridValues (list, maxBlur, 0.003);
        EXPECT_GT (velqo::noteToCurveValue (-13.0f, 120.0, maxBlur), 0.0f);
        EXPECT_LT (velqo::curveValueToStored (0.5f, maxBlur, grid), 0.0f);
        EXPECT_TRUE (grid.nearestEntry (0.5).has_value());
    });
}

//==============================================================================
class BlurPointText : public ::testing::Test
{
protected:
    // The default hop of 2.9 ms is 128 samples at 44.1 kHz. It is given in milliseconds here,
    // while makeBlurGridValues takes seconds.
    juce::String text (float x, float y, bool gridActive, float hopMs = 2.9f)
    {
        return velqo::formatCurvePointTextBlur ({ x, y }, { gridActive, hopMs, maxBlur }, gridValues, tempoGrid);
    }

    // Cuts off the frequency line, so that the blur part can be compared without repeating it.
    static juce::String blurLine (const juce::String& full) { return full.fromFirstOccurrenceOf ("\n", false, false); }

    // Both start empty for each test; a test that wants notes has to build the grid and convert
    // the values itself.
    TempoGrid tempoGrid;
    CurveGrid gridValues;
};

TEST_F (BlurPointText, StartsWithTheFrequencyAndItsNote)
{
    // The frequency is 50 Hz x 400^x: x = 0 gives 50 Hz, 0.5 gives 1000 Hz and 1 gives 20000 Hz.
    // An x beyond 1 is held at the end of the axis.
    EXPECT_EQ (text (0.0f, 0.5f, false), "50.0 Hz G1\n682.6 ms");
    EXPECT_TRUE (text (1.0f, 0.5f, false).startsWith ("20000.0 Hz D#10\n"));
    EXPECT_TRUE (text (1.5f, 0.5f, false).startsWith ("20000.0 Hz D#10\n"));
    EXPECT_TRUE (text (0.5f, 0.5f, false).startsWith ("1000.0 Hz B5\n"));
}

TEST_F (BlurPointText, WithoutTheGridShowsMillisecondsBetweenOneHopAndTheMaximum)
{
    EXPECT_EQ (blurLine (text (0.2f, 1.0f, false)), "Infinite");
    EXPECT_EQ (blurLine (text (0.2f, 0.0f, false)), "Dry");
    EXPECT_EQ (blurLine (text (0.2f, 0.003f, false)), "Dry") << "1.4 ms, below one hop";
    // The height 0.5 is 682.6 ms, which is shorter than a hop of 700 ms and so counts as dry.
    EXPECT_EQ (blurLine (text (0.2f, 0.5f, false, 700.0f)), "Dry");
    EXPECT_EQ (blurLine (text (0.2f, 0.99f, false)), "4814.3 ms");
}

TEST_F (BlurPointText, WithTheGridNamesTheNearestNote)
{
    // The grid and its converted values go together into the text: the height is first moved to
    // the nearest value and then named by the nearest note.
    tempoGrid.build (120.0, gridValues, true, true, false, maxBlur, false);
    velqo::makeBlurGridValues (gridValues, maxBlur, 0.0029);

    EXPECT_EQ (blurLine (text (0.2f, 1.0f, true)), "Infinite");
    // 0.999 is just under 5 s, where the nearest note would be two bars at 4 s. Moving to the
    // nearest value first takes it to 1, so it reads as endless instead.
    EXPECT_EQ (blurLine (text (0.2f, 0.999f, true)), "Infinite") << "moved to the top first";
    EXPECT_EQ (blurLine (text (0.2f, 0.0f, true)), "Dry");

    const auto tripletEighth = valueOf (BPMType::Triplet, BPMDivision::Eighth, 120.0);
    EXPECT_EQ (blurLine (text (0.2f, tripletEighth, true)), "Triplet Eighth");
    // A height slightly off its value still names the note it would move to.
    EXPECT_EQ (blurLine (text (0.2f, tripletEighth + 0.001f, true)), "Triplet Eighth");
    EXPECT_EQ (blurLine (text (0.2f, valueOf (BPMType::Regular, BPMDivision::Quarter, 120.0), true)), "Regular Quarter");
}

TEST_F (BlurPointText, WithTheGridButNoNotesIsDry)
{
    EXPECT_EQ (blurLine (text (0.2f, 0.5f, true)), "Dry");
    // The top is recognised without looking up a note, so it reads the same with an empty grid.
    EXPECT_EQ (blurLine (text (0.2f, 1.0f, true)), "Infinite");
}
} // namespace
