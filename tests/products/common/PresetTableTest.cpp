/*
 * Checks the text format that factory presets are written in, from whole tables down to single
 * values. PresetTable::parse turns a text into a product, its categories and its presets, each
 * holding entries that remember their line; the read functions then take an entry and a piece of
 * text and return a number, switch, curve, modulator or rate. Both stages report bad text by
 * throwing TableError, whose line points into the table. The last test covers the file names made
 * from a preset's index and name.
 */
#include "presets/PresetTable.h"
#include "presets/PresetValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velqo::presets;

namespace
{
const juce::String table = R"(# a comment
product = Tarnelo
category = 1, Moderate, 2022.1
category = 7, QuickGuide, 2022.1

[Big One]   # trailing comments go too
category = Moderate
PitchOffset = 7 Semi
PitchOffset = 5 Semi

[01 Pitch Shifting]
category = QuickGuide
)";

/** The line a table's text fails on, or 0 when it parses. */
int failingLine (const juce::String& text)
{
    // Lines count from 1, so 0 is free to mean that nothing was thrown. Only TableError is caught;
    // another exception type would fail the calling test.
    try
    {
        PresetTable::parse (text);
        return 0;
    }
    catch (const TableError& error)
    {
        return error.line;
    }
}

// The readers take their text as a separate argument, so the entry's own value can stay empty
// here.
const TableEntry entry { "test", {}, 3 };
} // namespace

TEST (PresetTable, KeepsCategoriesRowsAndTheirLines)
{
    const auto parsed = PresetTable::parse (table);
    EXPECT_EQ (parsed.product, "Tarnelo");
    ASSERT_EQ (parsed.categories.size(), 2u);
    // The order is the number written in the table, not the position: the second category has
    // order 7.
    EXPECT_EQ (parsed.categories[1].order, 7);
    EXPECT_EQ (parsed.categories[1].version, "2022.1");

    ASSERT_EQ (parsed.presets.size(), 2u);
    const auto& first = parsed.presets[0];
    EXPECT_EQ (first.name, "Big One");
    EXPECT_EQ (first.line, 6);
    EXPECT_EQ (first.category.name, "Moderate");
    ASSERT_EQ (first.entries.size(), 2u);
    EXPECT_EQ (first.find ("PitchOffset")->value, "5 Semi") << "the last of a key wins";
    EXPECT_EQ (first.find ("PitchOffset")->line, 9);
    EXPECT_EQ (parsed.find ("01 Pitch Shifting")->category.order, 7);
    EXPECT_EQ (parsed.find ("Missing"), nullptr);
}

TEST (PresetTable, RefusesWhatBreaksItsRulesWithTheLine)
{
    const struct
    {
        const char* text;
        int line;
    } cases[] {
        { "product = T\ncategory = 1, A, 2022.1\n[X]\ncategory = A\n[X]\ncategory = A\n", 5 },        // a name twice
        { "product = T\ncategory = 1, A, 2022.1\n[X]\ncategory = B\n", 4 },                          // no such category
        { "product = T\nPitchOffset = 1\n", 2 },                                                     // a setting before any preset
        { "product = T\ncategory = one, A, 2022.1\n", 2 },                                           // an order that is no number
        { "product = T\ncategory = 1, A, 2022.1\n[X\n", 3 },                                         // an open bracket
        { "product = T\ncategory = 1, A, 2022.1\n[X]\ncategory = A\njust words\n", 5 },              // no "="
        { "category = 1, A, 2022.1\n", 1 },                                                          // no product
    };

    for (const auto& [text, line] : cases)
        EXPECT_EQ (failingLine (text), line) << text;
}

TEST (PresetValues, ReadNumbersWithTheirUnitsAndSwitches)
{
    // The unit may be left out, but a unit other than the expected one is an error rather than
    // being ignored.
    EXPECT_EQ (readNumber (entry, "-3 dB", "dB"), -3.0);
    EXPECT_EQ (readNumber (entry, "0.25", "dB"), 0.25);
    EXPECT_THROW (readNumber (entry, "3 Hz", "dB"), TableError);
    EXPECT_THROW (readNumber (entry, "three", {}), TableError);
    EXPECT_TRUE (readSwitch (entry, "on"));
    EXPECT_FALSE (readSwitch (entry, "off"));
    EXPECT_THROW (readSwitch (entry, "yes"), TableError);
}

TEST (PresetValues, PlaceFrequenciesOnTheCurvesAxis)
{
    // The axis is logarithmic from 50 Hz to 20 kHz, a ratio of 400. 1 kHz is 20 times 50 Hz, so it
    // sits at log 20 / log 400 = 0.5. A number without a unit is taken as the position itself and
    // must lie within 0 to 1.
    EXPECT_DOUBLE_EQ (readCurveX (entry, "50 Hz"), 0.0);
    EXPECT_DOUBLE_EQ (readCurveX (entry, "1 kHz"), std::log (20.0) / std::log (400.0));
    EXPECT_DOUBLE_EQ (readCurveX (entry, "20 kHz"), 1.0);
    EXPECT_DOUBLE_EQ (readCurveX (entry, "0.499187"), 0.499187);
    EXPECT_THROW (readCurveX (entry, "30 Hz"), TableError);
    EXPECT_THROW (readCurveX (entry, "1.5"), TableError);
}

TEST (PresetValues, ReadEveryNoteOfTheGrids)
{
    // Indices run in threes per division, dotted, regular, triplet, from four bars down: 1/8 is
    // the sixth division, so its regular form is 5 x 3 + 1 = 16 and its triplet 17. `T` and `.`
    // are short forms of triplet and dotted.
    const struct
    {
        const char* text;
        int index;
    } notes[] { { "4 bars", 1 }, { "1 bar", 7 }, { "1 bar dotted", 6 }, { "1/4", 13 }, { "1/8", 16 }, { "1/8 triplet", 17 },
                { "1/8T", 17 }, { "1/4.", 12 }, { "1/16", 19 }, { "1/64", 25 }, { "1/64 triplet", 26 } };

    for (const auto& [text, index] : notes)
    {
        const auto note = parseNoteValue (text);
        ASSERT_TRUE (note.has_value()) << text;
        EXPECT_EQ (note->getIndex(), index) << text;
    }

    // At 120 BPM a quarter lasts 0.5 s and an eighth 0.25 s; at 100 BPM a quarter lasts 0.6 s and
    // a sixteenth 0.15 s.
    EXPECT_NEAR (parseNoteValue ("1/8")->getSeconds (120.0), 0.25, 1.0e-12);
    EXPECT_NEAR (parseNoteValue ("1/16")->getSeconds (100.0), 0.15, 1.0e-12);
    EXPECT_FALSE (parseNoteValue ("1/3").has_value());
    EXPECT_FALSE (parseNoteValue ("250 ms").has_value());
}

TEST (PresetValues, ReadCurvesOfFractionsOrTimes)
{
    // The last argument selects what heights mean: false for fractions from 0 to 1, true for times
    // and notes.
    const auto fractions = readCurve (entry, "(0, 0.5) (1 kHz, 0) (1, 1)", false);
    ASSERT_EQ (fractions.size(), 3u);
    EXPECT_EQ (fractions[1].y.value, 0.0);

    // `flat` stands for two points of the same height, one at each end of the axis.
    const auto flat = readCurve (entry, "flat 1/8 dotted", true);
    ASSERT_EQ (flat.size(), 2u);
    EXPECT_EQ (flat[1].x, 1.0);
    EXPECT_EQ (flat[0].y.kind, CurveHeight::Kind::note);
    EXPECT_EQ (flat[0].y.note.getIndex(), 15);

    // Dry is held as 0 seconds, while infinite has a kind of its own. Two points may share an x,
    // which makes a vertical step.
    const auto times = readCurve (entry, "(0, dry) (0.5, 250 ms) (0.5, 1.5 s) (1, infinite)", true);
    EXPECT_EQ (times[0].y.kind, CurveHeight::Kind::seconds);
    EXPECT_EQ (times[0].y.value, 0.0);
    EXPECT_DOUBLE_EQ (times[1].y.value, 0.25);
    EXPECT_DOUBLE_EQ (times[2].y.value, 1.5);
    EXPECT_EQ (times[3].y.kind, CurveHeight::Kind::infinite);

    // In turn: x values that fall, a single point, a height above 1, missing brackets and missing
    // commas.
    for (const auto* bad : { "(0.5, 0.5) (0.2, 0.5)", "(0, 0.5)", "(0, 2) (1, 0)", "0 0.5 1 0.5", "(0 0.5) (1 0.5)" })
        EXPECT_THROW (readCurve (entry, bad, false), TableError) << bad;
    EXPECT_THROW (readCurve (entry, "flat 0.5", true), TableError) << "a time product's height is no fraction";
}

TEST (PresetValues, ReadModulatorsByKindSettingsAndRoutes)
{
    // The kind and shape come first, then settings split at commas, then routes after the arrow,
    // each ending in its depth. A setting without a value, such as `unipolar`, reads as `on`, and
    // the modulator itself is on unless `off` is given.
    const auto lfo = readModulator ({ "modulator 1", "LFO Ramp, rate 4 bars, free rate 0.06 Hz, unipolar -> ShiftCurve 1, Balance -0.5", 4 });
    EXPECT_EQ (lfo.kind, 0);
    EXPECT_EQ (lfo.shape, 5);
    EXPECT_TRUE (lfo.on);
    ASSERT_NE (lfo.find ("free rate"), nullptr);
    EXPECT_EQ (lfo.find ("free rate")->value, "0.06 Hz");
    EXPECT_EQ (lfo.find ("unipolar")->value, "on");
    ASSERT_EQ (lfo.routes.size(), 2u);
    EXPECT_EQ (lfo.routes[1].target, "Balance");
    EXPECT_EQ (lfo.routes[1].depth, -0.5);

    // The commas inside the curve's brackets must not split the setting, so its value comes back
    // whole.
    const auto custom = readModulator ({ "modulator 2", "Custom LFO, off, curve (0, 0) (0.5, 1) (1, 0)", 5 });
    EXPECT_EQ (custom.kind, 1);
    EXPECT_FALSE (custom.on);
    EXPECT_EQ (custom.find ("curve")->value, "(0, 0) (0.5, 1) (1, 0)");
    EXPECT_TRUE (custom.routes.empty());

    EXPECT_EQ (readModulator ({ "modulator 3", "Spectral Brightness -> FormantShift -0.438", 6 }).kind, 7);
    EXPECT_EQ (readModulator ({ "modulator 3", "Macro 2D", 6 }).kind, 12);

    // In turn: an unknown kind, an unknown shape, a shape on a kind that does not take it, a depth
    // of 2, and an empty setting between two commas.
    for (const auto* bad : { "Oscillator -> X 1", "LFO Wobble", "Random Sine", "LFO -> ShiftCurve 2", "LFO, , rate 1/4" })
        EXPECT_THROW (readModulator ({ "modulator 1", bad, 7 }), TableError) << bad;

    EXPECT_EQ (parseModulatorKey ("modulator 8"), 8);
    EXPECT_FALSE (parseModulatorKey ("modulator x").has_value());
    EXPECT_FALSE (parseModulatorKey ("curveA").has_value());

    // A rate is either a note or a frequency, so a bare number is refused: nothing would say which
    // one it is.
    EXPECT_EQ (readRate (entry, "1/4 triplet").note->getIndex(), 14);
    EXPECT_EQ (readRate (entry, "0.5 Hz").hertz, 0.5);
    EXPECT_THROW (readRate (entry, "0.5"), TableError);
}

TEST (PresetTable, NamesDocumentsByIndexAndName)
{
    // The index is padded to two digits, and a run of spaces and punctuation becomes a single
    // underscore: `Tilt & Shift` gives `Tilt_Shift` and `5. C` gives `5_C`.
    EXPECT_EQ (makeDocumentFileName (0, "Arp:AtonalSpectra"), "00_Arp_AtonalSpectra.xml");
    EXPECT_EQ (makeDocumentFileName (41, "01 Basic 8th"), "41_01_Basic_8th.xml");
    EXPECT_EQ (makeDocumentFileName (8, "5. C Is In Fact The Only Note You Need Today"), "08_5_C_Is_In_Fact_The_Only_Note_You_Need_Today.xml");
    EXPECT_EQ (makeDocumentFileName (37, "Macro Tilt & Shift"), "37_Macro_Tilt_Shift.xml");
}
