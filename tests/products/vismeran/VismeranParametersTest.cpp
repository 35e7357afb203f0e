/*
 * Checks the parameter layout that createParameterLayout() builds, without loading the plug-in.
 * Each test builds its own HostedLayout, which gives access to the parameters by id and in host
 * order, and passes it with a table of expected values to shared helpers. Together they cover the
 * properties of single parameters, the order the host sees, and the conversion from normalised to
 * real values.
 */
#include "Parameters.h"

#include "products/HostedLayout.h"
#include "products/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace velqo;
using velqo::test::continuous;

using Entry = velqo::test::ParameterEntry<Parameters>;
using Conversion = velqo::test::ParameterConversion<Parameters>;

// Defaults are normalised: 0.5 for Gain means 0 dB. The step counts follow from the ranges, as
// Pitch Shift's 48 semitones in 4800 steps give 0.01 each, and Gain's 84 dB in 8400 steps
// likewise. Numbered and lettered families appear by their first and last member, and the rows do
// not follow host order.
const Entry entries[] = {
    { InputLevel, "InputLevel", "Input Level", " dB", 0.5f, 7200 },
    { Algorithm, "Algorithm", "Algorithm", "", 0.5f, 3 },
    { InvertCurve, "InvertCurve", "Invert Curve", "", 0.0f, continuous },
    { ShiftCurve, "ShiftCurve", "Shift Curve", "", 0.5f, continuous },
    { SkewCurve, "SkewCurve", "Skew Curve", "", 0.5f, continuous },
    { InvertSpread, "InvertSpread", "Spread Invert", "", 0.0f, continuous },
    { ShiftSpread, "ShiftSpread", "Spread Shift", "", 0.5f, continuous },
    { SkewSpread, "SkewSpread", "Spread Skew", "", 0.5f, continuous },
    { LushMode, "LushMode", "LushMode", "", 0.0f, 2 },
    { Direction, "Direction", "Direction", "", 1.0f, 2 },
    { Freeze, "Freeze", "Freeze", "", 0.0f, 2 },
    { Envelope, "Envelope", "Envelope", "", 0.5f, continuous },
    { PitchShift, "PitchShift", "Pitch Shift", " Semi", 0.5f, 4800 },
    { Gain, "Gain", "Gain", " dB", 0.5f, 8400 },
    { LowPass, "LowPass", "Low-Pass", "", 1.0f, continuous },
    { HighPass, "HighPass", "High-Pass", "", 0.0f, continuous },
    { DryWet, "DryWet", "Dry/Wet", "", 0.5f, continuous },
    { OutputLevel, "OutputLevel", "Output Level", " dB", 0.5f, 7200 },
    { CurveBoard_Solo_A, "CurveBoard_Solo_A", "Curve Solo A", "", 0.0f, 2 },
    { CurveBoard_Solo_D, "CurveBoard_Solo_D", "Curve Solo D", "", 0.0f, 2 },
    { CurveBoard_Position_X, "CurveBoard_Position_X", "Curve Mixing Pad Position X", "", 0.0f, continuous },
    { CurveBoard_Position_Y, "CurveBoard_Position_Y", "Curve Mixing Pad Position Y", "", 1.0f, continuous },
    { BypassModulation, "BypassModulation", "Bypass Modulation", "", 0.0f, 2 },
    { GlobalModulationAmount, "GlobalModulationAmount", "Global Modulation Amount", "", 1.0f, continuous },
    { Modulator_Amount_1, "Modulator_Amount_1", "Modulator Amount 1", "", 1.0f, continuous },
    { Modulator_Amount_8, "Modulator_Amount_8", "Modulator Amount 8", "", 1.0f, continuous },
    { Macro_1, "Macro_1", "Macro 1", "", 0.5f, continuous },
    { Macro_8, "Macro_8", "Macro 8", "", 0.5f, continuous },
};

using velqo::test::HostedLayout;
} // namespace

TEST (VismeranParameters, EveryEntryHasItsIdNameLabelDefaultAndSteps)
{
    const HostedLayout hosted (createParameterLayout());
    // The table holds only 28 rows, so this count is what notices a parameter added or dropped
    // outside it.
    ASSERT_EQ (hosted.byId.size(), 42u);
    // A fatal failure inside a helper only leaves the helper; the macro makes it end this test
    // too.
    ASSERT_NO_FATAL_FAILURE (velqo::test::expectEntries (hosted, entries));

    // With 42 parameters counted from 0, these are the nearest values outside the range at either
    // end; both must give an empty id.
    EXPECT_EQ (getParameterID (static_cast<Parameters> (42)), "");
    EXPECT_EQ (getParameterID (static_cast<Parameters> (-1)), "");
}

TEST (VismeranParameters, TheHostSeesTheOrderOfDeclaration)
{
    const HostedLayout hosted (createParameterLayout());
    ASSERT_EQ (hosted.order.size(), 42u);

    const std::vector<juce::String> head { "InputLevel", "OutputLevel", "Algorithm", "InvertCurve", "ShiftCurve", "SkewCurve",
                                           "InvertSpread", "ShiftSpread", "SkewSpread", "LushMode", "Direction", "Freeze",
                                           "Envelope", "PitchShift", "Gain", "LowPass", "HighPass", "DryWet" };
    // The 18 ids above and the 24 from CurveBoard_Solo_A on make up the 42.
    velqo::test::expectHostOrder (hosted, head, CurveBoard_Solo_A, 24);
}

TEST (VismeranParameters, RangesConvertAtTheirMarks)
{
    // Gain is skewed to put 0 dB at the middle, which lies 60/84 = 0.714286 of the way from -60 to
    // 24. A position of 0.25 is 0.5 squared, so it lands at 0.714286 squared = 0.510204 of the
    // range: 0.510204 * 84 - 60 = -17.14 dB.
    const Conversion conversions[] = {
        { Gain, 0.5f, 0.0f, 0.01f },
        { Gain, 0.25f, -17.14f, 0.01f },
        { Gain, 0.75f, 13.05f, 0.01f },
        { Gain, 0.0f, -60.0f, 0.0f },
        { Gain, 1.0f, 24.0f, 0.0f },
        { PitchShift, 0.5f, 0.0f, 0.0f },
        { PitchShift, 0.0f, -24.0f, 0.0f },
        { PitchShift, 1.0f, 24.0f, 0.0f },
        { InputLevel, 0.5f, 0.0f, 0.01f },
        { Envelope, 0.5f, 0.0f, 0.0f },
    };

    const HostedLayout hosted (createParameterLayout());
    const auto& parameters = hosted.byId;
    velqo::test::expectConversions (hosted, conversions);

    EXPECT_FLOAT_EQ (makeWetGainRange().skew, std::log (0.5f) / std::log (0.71428573f));
    EXPECT_EQ (parameters.at ("Gain")->getText (0.5f, 100).toStdString(), "0.00");
    // The switch shows its number as text, not a word such as "On".
    EXPECT_EQ (parameters.at ("LushMode")->getText (1.0f, 100).toStdString(), "1");
}
