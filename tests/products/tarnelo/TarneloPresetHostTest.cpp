/*
 * Runs one product's factory presets through a hosted plug-in. getPresetProduct describes the
 * product to the shared preset suite, whose header is included after that definition. The tests
 * below load the QuickGuide programs by name, read the plug-in's state back and compare it with
 * the quickGuide table. The last test also plays tones through one of those programs, so it covers
 * the sound as well as the stored values.
 */
#include "products/HostedPlugin.h"
#include "products/PresetExpectations.h"
#include "products/SignalMeasures.h"

const velqo::test::PresetProduct& velqo::test::getPresetProduct()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // for every caller.
    static const PresetProduct product { bundleOfBinary (VELQO_PRODUCT_BINARY),
                                         juce::File (VELQO_PRESET_TABLE),
                                         { { "Algorithm", { "Percussive", "Mixed", "Tonal" } },
                                           { "PitchRange", { "0 Semitones", "2 Semitones", "1 Octave", "2 Octaves" } },
                                           { "FrequencyRange", { "0 Hz", "100 Hz", "1000 Hz", "5000 Hz" } } },
                                         {},
                                         false,
                                         false,
                                         "01 Pitch Shifting" };
    return product;
}

#include "products/FactoryPresetHostTest.h"

namespace
{
using velqo::test::FactoryPresetSet;

/** A QuickGuide preset as the guide teaches it. */
struct QuickGuideRow
{
    const char* name;
    // A choice is stored as its index divided by the last index. With four choices 2.0 / 3.0 is
    // index 2, which is "1 Octave" for PitchRange and "1000 Hz" for FrequencyRange.
    double pitchRange, frequencyRange;   // normalised choices
    bool stepsAndGridA;
    // Held in the order curveA to curveD, the same order as the keys array in the test that reads
    // them.
    const char* curves[4];
};

const char* const flat = "[0.0,0.5,1.0,0.5]";
// The numbers are x, y pairs and y = 0.5 means no shift. Here y stays at 0.5 up to x = 0.499187,
// then drops to 0.0 at the same x, which gives a hard step between the two bands.
const char* const twoBands = "[0.0,0.5,0.499187,0.5,0.499187,0.0,1.0,0.0]";

const QuickGuideRow quickGuide[] {
    { "01 Pitch Shifting", 2.0 / 3.0, 0.0, false, { flat, flat, flat, flat } },
    { "02 Two Bands PitchShifter", 2.0 / 3.0, 0.0, true, { twoBands, flat, flat, flat } },
    { "03 Two Bands FrequencyShifter", 0.0, 2.0 / 3.0, true, { twoBands, flat, flat, flat } },
    { "04 Pitch vs Frequency", 2.0 / 3.0, 2.0 / 3.0, true, { twoBands, flat, flat, flat } },
    { "05 Steps vs Curves", 2.0 / 3.0, 0.0, false,
      { twoBands, "[0.0,0.5,0.499187,0.0,1.0,0.5]", "[0.0,0.0,0.499187,0.0,0.499187,0.5,1.0,0.5]", "[0.0,0.0,0.509756,0.5,1.0,0.0]" } },
};

bool sameCurve (const juce::String& a, const juce::String& b)
{
    // Text that does not parse gives a value that is no array, so it counts as a difference.
    // Comparing numbers instead of text lets the plug-in write 0.5 or 0.50 alike.
    const auto x = juce::JSON::parse (a), y = juce::JSON::parse (b);
    if (! x.isArray() || ! y.isArray() || x.size() != y.size())
        return false;
    for (int i = 0; i < x.size(); ++i)
        if (std::abs (static_cast<double> (x[i]) - static_cast<double> (y[i])) > 1.0e-6)
            return false;
    return true;
}
} // namespace

// The five presets that teach the product keep everything at the default but
// the ranges, the grid and the curves.
TEST_F (FactoryPresetSet, TheQuickGuideTeachesWithTheRangesAndCurves)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& row : quickGuide)
    {
        // One instance takes all the rows in turn, so a setting left over from the program before
        // is caught: row 05 expects the grid off after row 04 had it on.
        ASSERT_TRUE (loadProgram (*plugin, juce::String ("QuickGuide | ") + row.name));
        const auto state = velqo::test::readPluginState (*plugin);
        const auto* parameters = velqo::test::getActiveParameters (*state);
        const auto value = [parameters] (const char* id) {
            return parameters->getChildByAttribute ("id", id)->getDoubleAttribute ("value");
        };

        EXPECT_NEAR (value ("PitchRange"), row.pitchRange, 1.0e-6) << row.name;
        EXPECT_NEAR (value ("FrequencyRange"), row.frequencyRange, 1.0e-6) << row.name;
        // For Algorithm 0.5 is the middle of three choices, index 1 of 0 to 2, which is "Mixed".
        for (const auto* neutral : { "PitchOffset", "Balance", "FrequencyOffset", "LowShelf", "HighShelf", "ShiftCurve", "SkewCurve",
                                     "ShiftSpread", "SkewSpread", "InputLevel", "OutputLevel", "Algorithm" })
            EXPECT_NEAR (value (neutral), 0.5, 1.0e-6) << row.name << ": " << neutral;
        for (const auto* id : { "InvertCurve", "InvertSpread", "CurveBoard_Position_X" })
            EXPECT_EQ (value (id), 0.0) << row.name << ": " << id;
        for (const auto* id : { "EqualLoudness", "FXAmount", "CurveBoard_Position_Y" })
            EXPECT_EQ (value (id), 1.0) << row.name << ": " << id;

        // These settings are child elements named after themselves, whereas the parameters above
        // are found by their id attribute.
        for (const auto* setting : { "curveStepEnabled", "curveGridA" })
            EXPECT_EQ (parameters->getChildByName (setting)->getDoubleAttribute ("value"), row.stepsAndGridA ? 1.0 : 0.0) << row.name;
        for (const auto* setting : { "curveGridB", "curveGridC", "pitchOffsetStepping" })
            EXPECT_EQ (parameters->getChildByName (setting)->getDoubleAttribute ("value"), 0.0) << row.name;

        const auto* board = parameters->getChildByName ("curveBoard");
        const char* keys[] { "curveA", "curveB", "curveC", "curveD" };
        for (int curve = 0; curve < 4; ++curve)
            EXPECT_TRUE (sameCurve (board->getStringAttribute (keys[curve]), row.curves[curve]))
                << row.name << ": " << keys[curve] << " is " << board->getStringAttribute (keys[curve]);
    }
}

// Loaded as a program, with no editor open, the curves sound at once: the
// guide's two bands leave a tone below 1 kHz alone and take one above it an
// octave down.
TEST_F (FactoryPresetSet, TheTwoBandsShiftOnlyTheUpperBand)
{
    // A fresh instance for each tone keeps the tail of the first out of the second measurement.
    for (const auto& [frequency, expected] : { std::pair { 2500.0, 1250.0 }, std::pair { 400.0, 400.0 } })
    {
        auto plugin = load (true);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (loadProgram (*plugin, "QuickGuide | 02 Two Bands PitchShifter"));

        const auto output = listen (*plugin, makeTone (frequency, 2.0));
        const std::vector<float> left (output.getReadPointer (0), output.getReadPointer (0) + output.getNumSamples());
        // The tolerance is one percent of the target: 12.5 Hz around 1250 Hz and 4 Hz around 400
        // Hz. An unshifted 2500 Hz tone is therefore far outside it.
        EXPECT_NEAR (velqo::test::peakFrequency (left, sampleRate), expected, expected * 0.01) << frequency << " Hz";
    }
}
