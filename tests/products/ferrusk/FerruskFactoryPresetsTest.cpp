/*
 * Holds Ferrusk's factory presets to a table with one row per preset. The set test passes the row
 * names on with their bank; the value test walks presets and rows by the same index, turns each
 * row into the normalised values its document should carry, and compares those and the eight
 * modulator slots. The other two tests do without the table: one checks what the documents share,
 * the other compares the Sweeping pair as whole XML trees. Row order must therefore follow preset
 * order.
 */
#include "products/FactoryPresetSet.h"

#include <cmath>

namespace
{
using velqo::test::parseFactoryPreset;

// Stored levels: -10.46 dB, -10.18 dB and +3.56 dB as the presets were made,
// and 0 dB.
constexpr double input = 0.2412835, sideChain = 0.2465620, louder = 0.6225865, unity = 0.5;

// Kinds, shapes and targets by their stored indices.
constexpr int lfo = 0, customLFO = 1, random = 2, ampFollower = 5, spectralBrightness = 7;
// none lies outside the stored indices, which start at 0; it marks a modulator whose shape is not
// compared.
constexpr int sine = 0, cosine = 1, triangle = 2, square = 3, ramp = 5, spike = 6, none = -1;
// These are the numbers written into a modulator's route, not host positions: FerruskHostTest
// finds Shift Curve at position 3, while a route stores 2 for it. The two pad axes happen to have
// 18 and 19 in both.
constexpr int shiftCurve = 2, skewCurve = 3, shiftSpread = 5, detail = 9, formantShift = 11, padX = 18, padY = 19;

struct Modulator
{
    int kind, shape, target;
    // Signed: the table uses -1 for a full inverted route, as in the square LFO on padY.
    double depth;
    bool on = true;
};

struct Row
{
    const char* name;
    double input, sideChain, output;
    // smoothMs and formantOctaves are in real units and are normalised in the test; detail is
    // already normalised, as are the levels and the pad.
    double smoothMs, detail, formantOctaves;
    // Only controls that leave their default are listed, under the ids used in the document.
    std::vector<std::pair<const char*, double>> others;   // normalised
    double padX, padY;
    bool steps;
    // The position in this list is the slot number, so a modulator that is switched off but still
    // has a route must be listed too, with on set to false.
    std::vector<Modulator> modulators;
};

// The index of a row is the index of its preset. The last test also relies on this order, with
// Sweeping Notch at 12 and Sweeping at 13.
const std::vector<Row> rows {
    { "Amazing Stinging Mushroom", input, sideChain, louder, 0, 0.6493, 0, { { "ShiftCurve", 0 }, { "InvertSpread", 1 } }, 0, 1, false,
      { { lfo, ramp, shiftCurve, 1 }, { lfo, spike, padX, 1 } } },
    { "Black Fighting Bat", input, sideChain, louder, 0, 0.3867, 0, { { "ShiftCurve", 0 } }, 0, 1, true, { { ampFollower, none, padX, 1 } } },
    { "Crazy Malt Shizzle", input, sideChain, louder, 0, 0.876, 0, {}, 0.5, 0.5, false,
      { { lfo, sine, skewCurve, 0.5 }, { lfo, sine, padY, 0.5 }, { lfo, cosine, padX, 0.5 } } },
    { "Dry Cuddling Rock", unity, unity, unity, 0, 0.7507, -0.405, {}, 0, 1, false, { { lfo, triangle, padX, 1 }, { lfo, square, padY, -1 } } },
    { "Dry Soothing Mushroom", unity, unity, unity, 54, 0.4507, 0, { { "ShiftSpread", 0.83865 }, { "Modulator_Amount_4", 0.1787 } }, 0, 1, false,
      { { random, none, padX, 1 }, { random, none, padY, -1 }, { ampFollower, none, detail, 0.478 }, { random, none, shiftSpread, 0.444 },
        { lfo, spike, shiftSpread, 0.5, false } } },
    { "Golden Snuggling Ruby", input, sideChain, louder, 0, 0.3867, 0, { { "ShiftCurve", 0 }, { "SkewCurve", 0.708 }, { "ShiftSpread", 0.54 } },
      0, 1, true, { { lfo, ramp, shiftCurve, 1 } } },
    { "Low Skiing Gin", unity, unity, unity, 0, 0.7507, -0.405, {}, 0, 1, false, { { lfo, triangle, padX, 1 }, { lfo, square, padY, -1 } } },
    { "Low Snowing Peach", input, sideChain, louder, 49, 0.86, -0.48, { { "SkewCurve", 0 }, { "ShiftSpread", 1 }, { "SkewSpread", 0 } }, 0, 1,
      false, { { lfo, ramp, skewCurve, 1 }, { lfo, spike, padX, 1 } } },
    { "Maximum Boiling Apple", input, sideChain, unity, 0, 1, 0.491, {}, 0, 1, true,
      { { ampFollower, none, padX, 1 }, { ampFollower, none, detail, -1 }, { spectralBrightness, none, formantShift, -0.438 } } },
    { "Minimum Snorkeling Twang", input, sideChain, louder, 172, 0.9107, 0, { { "ShiftCurve", 0 } }, 0, 1, true,
      { { lfo, ramp, shiftCurve, 1 }, { customLFO, none, padX, 1 } } },
    { "Mint Floating Twang", unity, unity, unity, 258, 0.576, -0.853, {}, 0, 1, false, { { random, none, padX, 1 }, { random, none, padY, -1 } } },
    { "Salty Raging Strawberry", input, sideChain, unity, 0, 0.7627, 0, { { "ShiftCurve", 0 }, { "Modulator_Amount_2", 0.2853 } }, 0, 1, true,
      { { lfo, ramp, shiftCurve, 1 }, { lfo, sine, shiftSpread, 0.5 } } },
    { "Sweeping Notch", input, sideChain, louder, 172, 0.9107, 0, { { "ShiftCurve", 0 } }, 1, 1, true, { { lfo, ramp, shiftCurve, 1 } } },
    { "Sweeping", input, sideChain, louder, 172, 0.9107, 0, { { "ShiftCurve", 0 } }, 0, 1, true, { { lfo, ramp, shiftCurve, 1 } } },
    { "Weird Kvetching Diamond", input, sideChain, unity, 0, 0.5, 0, { { "SkewSpread", 1 } }, 0.4962, 1, false, { { random, none, padX, 0.5 } } },
};

// The reference points into the document, so the caller has to keep the parsed document alive
// while using it.
const juce::XmlElement& parametersOf (const juce::XmlElement& document) { return *document.getChildByName ("parameters"); }

double parameterOf (const juce::XmlElement& document, const juce::String& id)
{
    return parametersOf (document).getChildByAttribute ("id", id)->getDoubleAttribute ("value");
}

// Settings are child elements named after their key, each with a value attribute, whereas
// parameters are PARAM elements told apart by their id attribute.
double settingOf (const juce::XmlElement& modulator, const char* key) { return modulator.getChildByName (key)->getDoubleAttribute ("value"); }
} // namespace

TEST (FerruskFactoryPresets, AreTheFifteenOfExplore)
{
    std::vector<velqo::test::ExpectedPreset> presets;
    // The 1 is the same number that heads the Explore entry below.
    for (const auto& row : rows)
        presets.push_back ({ row.name, 1 });
    velqo::test::expectFactoryPresetSet ("Ferrusk", { { 1, "Explore", "2023.4" } }, presets);
}

// The documents carry what the presets were made with: levels, smoothing,
// detail and formant, the other controls, pad, steps and the modulators by
// kind, shape, route and on state; everything else at its default.
TEST (FerruskFactoryPresets, HoldTheirLevelsControlsAndModulators)
{
    // Fatal on purpose: the loop indexes rows by preset number, so a surplus preset would read
    // past the end of the table.
    ASSERT_EQ (velqo::getNumFactoryPresets(), static_cast<int> (rows.size()));

    for (int index = 0; index < velqo::getNumFactoryPresets(); ++index)
    {
        const auto& row = rows[static_cast<size_t> (index)];
        const auto document = parseFactoryPreset (index);
        const auto& parameters = parametersOf (*document);

        // Smoothing is stored on a skewed scale up to 3000 ms: 172 ms becomes (172 / 3000)^0.35,
        // about 0.3677, and 0 ms stays 0. Formant maps -2 to +2 octaves onto 0 to 1, so -0.405
        // becomes 1.595 / 4 = 0.39875.
        std::map<juce::String, double> expected { { "InputLevel", row.input }, { "SidechainLevel", row.sideChain },
                                                  { "OutputLevel", row.output }, { "Smooth", std::pow (row.smoothMs / 3000.0, 0.35) },
                                                  { "Detail", row.detail }, { "FormantShift", (row.formantOctaves + 2.0) / 4.0 },
                                                  { "CurveBoard_Position_X", row.padX }, { "CurveBoard_Position_Y", row.padY },
                                                  { "FXAmount", 1 }, { "InvertCurve", 0 }, { "Swap", 0 }, { "BypassModulation", 0 },
                                                  { "GlobalModulationAmount", 1 }, { "Off", 0 }, { "ShiftCurve", 0.5 }, { "SkewCurve", 0.5 },
                                                  { "InvertSpread", 0 }, { "ShiftSpread", 0.5 }, { "SkewSpread", 0.5 } };
        for (int i = 1; i <= 8; ++i)
        {
            expected["Macro_" + juce::String (i)] = 0.5;
            expected["Modulator_Amount_" + juce::String (i)] = 1.0;
        }
        for (const auto* solo : { "CurveBoard_Solo_A", "CurveBoard_Solo_B", "CurveBoard_Solo_C", "CurveBoard_Solo_D" })
            expected[solo] = 0.0;
        // Runs after the defaults are filled in so that a row's own values replace them, such as
        // Modulator_Amount_4 going from 1.0 to 0.1787.
        for (const auto& [id, value] : row.others)
            expected[id] = value;

        auto params = 0;
        for (const auto* parameter : parameters.getChildWithTagNameIterator ("PARAM"))
        {
            ++params;
            const auto id = parameter->getStringAttribute ("id");
            // Has to come before expected[id], which would insert an unknown id with 0.0 and let a
            // stored zero pass unnoticed.
            ASSERT_TRUE (expected.count (id) == 1) << row.name << ": " << id;
            // The tolerance is half a unit in the seventh decimal, the precision to which the
            // levels at the top are written.
            EXPECT_NEAR (parameter->getDoubleAttribute ("value"), expected[id], 5.0e-8) << row.name << ": " << id;
        }
        // 19 named entries, 16 macros and modulator amounts and 4 solos make 39. The loop only
        // sees ids that are present, so this count is what catches a missing one.
        EXPECT_EQ (params, 39) << row.name;

        // Stored as an element of its own beside the PARAM entries, so it is not part of the 39.
        EXPECT_EQ (parameters.getChildByName ("curveStepEnabled")->getDoubleAttribute ("value"), row.steps ? 1.0 : 0.0) << row.name;

        const auto* board = parameters.getChildByName ("modulationBoard");
        EXPECT_EQ (settingOf (*board, "showModulation"), 1.0) << row.name;
        for (int slot = 0; slot < 8; ++slot)
        {
            const auto* modulator = board->getChildByAttribute ("id", juce::String (slot));
            ASSERT_NE (modulator, nullptr);

            // Slots beyond the row's list must be unused: switched off and with an empty route
            // list. A listed slot with on set to false goes on to the full comparison instead.
            if (static_cast<size_t> (slot) >= row.modulators.size())
            {
                EXPECT_EQ (settingOf (*modulator, "on"), 0.0) << row.name << " slot " << slot;
                EXPECT_EQ (modulator->getStringAttribute ("parameters"), "[]") << row.name << " slot " << slot;
                continue;
            }

            const auto& expectedModulator = row.modulators[static_cast<size_t> (slot)];
            // Indices are stored normalised, the kind over 12 and the shape over 7: ampFollower is
            // 5 / 12, about 0.4167, and ramp is 5 / 7, about 0.7143.
            EXPECT_NEAR (settingOf (*modulator, "kind"), expectedModulator.kind / 12.0, 1.0e-7) << row.name << " slot " << slot;
            if (expectedModulator.shape != none)
            {
                EXPECT_NEAR (settingOf (*modulator, "shape"), expectedModulator.shape / 7.0, 1.0e-7) << row.name << " slot " << slot;
            }
            EXPECT_EQ (settingOf (*modulator, "on"), expectedModulator.on ? 1.0 : 0.0) << row.name << " slot " << slot;

            const auto routes = juce::JSON::parse (modulator->getStringAttribute ("parameters"));
            // Exactly one route per listed slot, itself an array that starts with target and
            // depth; the size is checked first because the lines below index routes[0].
            ASSERT_EQ (routes.size(), 1) << row.name << " slot " << slot;
            EXPECT_EQ (static_cast<int> (routes[0][0]), expectedModulator.target) << row.name << " slot " << slot;
            EXPECT_NEAR (static_cast<double> (routes[0][1]), expectedModulator.depth, 1.0e-9) << row.name << " slot " << slot;
            EXPECT_EQ (static_cast<int> (routes[0][2]), 0) << row.name << " slot " << slot;
        }
    }
}

// What every document carries alike, in the current layout.
TEST (FerruskFactoryPresets, ShareTheLayoutAndTheDefaultSelection)
{
    const juce::StringArray randomisable { "InvertCurve", "ShiftCurve", "SkewCurve", "FXAmount", "Smooth", "Detail", "FormantShift",
                                           "CurveBoard_Position_X", "CurveBoard_Position_Y" };

    for (int index = 0; index < velqo::getNumFactoryPresets(); ++index)
    {
        const auto document = parseFactoryPreset (index);
        const auto& parameters = parametersOf (*document);
        const auto name = document->getStringAttribute ("displayName");

        const auto* internal = parameters.getChildByName ("internalParameters");
        ASSERT_NE (internal, nullptr) << name;
        // Neither count can be negative, so a sum of 0 means the element is there but has no
        // children and no attributes.
        EXPECT_EQ (internal->getNumChildElements() + internal->getNumAttributes(), 0) << name;
        EXPECT_NE (parameters.getChildByName ("modulationBoard")->getChildByName ("modulatorBankSwitch"), nullptr) << name;

        const auto* selection = parameters.getChildByName ("randomisable");
        EXPECT_EQ (selection->getNumChildElements(), 39) << name;
        // Compares in both directions: the nine ids above must be on, and the other thirty must
        // not be.
        for (const auto* parameter : selection->getChildIterator())
            EXPECT_EQ (parameter->getIntAttribute ("on") == 1, randomisable.contains (parameter->getStringAttribute ("id")))
                << name << ": " << parameter->getStringAttribute ("id");

        const auto* board = parameters.getChildByName ("curveBoard");
        // Compared as text, not as parsed numbers, so spacing and decimals count as well.
        EXPECT_EQ (board->getStringAttribute ("displayCurve"), "[0.0,1.0,1.0,1.0]") << name;
    }
}

// The two Sweeping presets are one, but for the pad's position.
TEST (FerruskFactoryPresets, TheSweepingPairDiffersOnlyInThePad)
{
    // The indices come from the table's order; the fatal name checks stop the test if that order
    // has moved.
    auto notch = parseFactoryPreset (12);
    auto plain = parseFactoryPreset (13);
    ASSERT_EQ (notch->getStringAttribute ("displayName"), "Sweeping Notch");
    ASSERT_EQ (plain->getStringAttribute ("displayName"), "Sweeping");

    EXPECT_EQ (parameterOf (*notch, "CurveBoard_Position_X"), 1.0);
    EXPECT_EQ (parameterOf (*plain, "CurveBoard_Position_X"), 0.0);

    // Levels out the two permitted differences. Attribute values are kept as text, so the position
    // is rewritten in both documents, even where it is already 0, to give both the same spelling.
    for (auto* document : { notch.get(), plain.get() })
    {
        document->setAttribute ("displayName", "");
        document->getChildByName ("parameters")->getChildByAttribute ("id", "CurveBoard_Position_X")->setAttribute ("value", 0.0);
    }
    // With false, the order of attributes must match too; setAttribute keeps it, as it replaces an
    // existing value in place.
    EXPECT_TRUE (notch->isEquivalentTo (plain.get(), false));

    // Its LFO: a unipolar ramp over four bars, its free rate at 0.124.
    const auto* lfoSlot = plain->getChildByName ("parameters")->getChildByName ("modulationBoard")->getChildByAttribute ("id", "0");
    EXPECT_EQ (settingOf (*lfoSlot, "unipolar"), 1.0);
    EXPECT_EQ (settingOf (*lfoSlot, "genUseBPM"), 1.0);
    EXPECT_EQ (settingOf (*lfoSlot, "genBPMDivision"), 0.0);
    EXPECT_NEAR (settingOf (*lfoSlot, "genFrequency"), 0.124, 1.0e-4);
}
