/*
 * Pins down Tarnelo's parameter layout as a host sees it: IDs, names, labels, defaults, step
 * counts, order, value ranges and texts. Each test that needs the layout builds a fresh one and
 * looks parameters up by ID or position. The expectations are written out as tables, so a
 * deliberate change to a parameter has to be made here as well.
 */
#include "Parameters.h"

#include "products/HostedLayout.h"
#include "products/ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
using namespace velqo;
using velqo::test::continuous;

using Entry = velqo::test::ParameterEntry<Parameters>;
using Conversion = velqo::test::ParameterConversion<Parameters>;

// Each row holds the enumerator, ID, host name, label, normalised default and number of steps. ID
// and name are listed apart because they can differ: "LowShelf" is shown as "Low-Pass" and
// "InvertSpread" as "Spread Invert". Steps follow from range and resolution, so -60 to 12 dB in
// steps of 0.01 makes 7200. Numbered groups appear by their first and last member only, and the
// rows are not in host order.
const Entry entries[] = {
    { InputLevel, "InputLevel", "Input Level", " dB", 0.5f, 7200 },
    { Algorithm, "Algorithm", "Algorithm", "", 0.5f, 3 },
    { InvertCurve, "InvertCurve", "Invert Curve", "", 0.0f, continuous },
    { ShiftCurve, "ShiftCurve", "Shift Curve", "", 0.5f, continuous },
    { SkewCurve, "SkewCurve", "Skew Curve", "", 0.5f, continuous },
    { InvertSpread, "InvertSpread", "Spread Invert", "", 0.0f, continuous },
    { ShiftSpread, "ShiftSpread", "Spread Shift", "", 0.5f, continuous },
    { SkewSpread, "SkewSpread", "Spread Skew", "", 0.5f, continuous },
    { PitchRange, "PitchRange", "Pitch Range", "", 2.0f / 3.0f, 4 },
    { PitchOffset, "PitchOffset", "Pitch Offset", " Semi", 0.5f, 4800 },
    { Balance, "Balance", "Balance", "", 0.5f, continuous },
    { FrequencyOffset, "FrequencyOffset", "Frequency Offset", " Hz", 0.5f, continuous },
    { FrequencyRange, "FrequencyRange", "Frequency Range", "", 0.0f, 4 },
    { EqualLoudness, "EqualLoudness", "Equal Loudness", "", 1.0f, 2 },
    { LowShelf, "LowShelf", "Low-Pass", " dB", 0.5f, 3600 },
    { HighShelf, "HighShelf", "High-Pass", " dB", 0.5f, 3600 },
    { FXAmount, "FXAmount", "FX", "", 1.0f, continuous },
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

} // namespace

TEST (TarneloParameters, EveryEntryHasItsIdNameLabelDefaultAndSteps)
{
    const velqo::test::HostedLayout hosted (createParameterLayout());
    // The table covers only part of the layout, so the total is checked on its own. It would
    // reveal a parameter added or removed between the listed ones.
    ASSERT_EQ (hosted.byId.size(), 42u);
    ASSERT_NO_FATAL_FAILURE (velqo::test::expectEntries (hosted, entries));
}

TEST (TarneloParameters, IdsOutsideTheTableAreEmpty)
{
    // 42 is the first value past the end, as the layout's parameters take 0 to 41, and -1 tests
    // the lower side. Macro_8 then shows that the last valid entry is still found.
    EXPECT_EQ (getParameterID (static_cast<Parameters> (42)), "");
    EXPECT_EQ (getParameterID (static_cast<Parameters> (1000)), "");
    EXPECT_EQ (getParameterID (static_cast<Parameters> (-1)), "");
    EXPECT_EQ (getParameterID (Macro_8), "Macro_8");
}

TEST (TarneloParameters, TheHostSeesTheOrderOfDeclaration)
{
    const velqo::test::HostedLayout hosted (createParameterLayout());
    ASSERT_EQ (hosted.order.size(), 42u);

    // The first 18 are written out by hand and the remaining 24 are taken from the enumerators,
    // starting at CurveBoard_Solo_A; together they make the 42. Hosts may address parameters by
    // position, so moving one is a visible change.
    const std::vector<juce::String> head { "InputLevel", "OutputLevel", "Algorithm", "InvertCurve", "ShiftCurve", "SkewCurve",
                                           "InvertSpread", "ShiftSpread", "SkewSpread", "PitchRange", "PitchOffset",
                                           "Balance", "FrequencyOffset", "FrequencyRange", "EqualLoudness", "LowShelf",
                                           "HighShelf", "FXAmount" };
    // Then the 24 of the tail in enumerator order.
    velqo::test::expectHostOrder (hosted, head, CurveBoard_Solo_A, 24);
}

TEST (TarneloParameters, RangesConvertAtTheirMarks)
{
    // Each row holds the parameter, the normalised value, the expected plain value and the
    // tolerance. The frequency offset is symmetrical and curved, with fine control near the
    // centre: 0.5241 is just 5 Hz, 0.75 is 136.53 Hz and 1.0 is 1000 Hz. The input level also has
    // 0 dB in the middle, with 60 dB below it and 12 dB above.
    const Conversion conversions[] = {
        { InputLevel, 0.5f, 0.0f, 0.01f },
        { InputLevel, 0.25f, -10.0f, 0.01f },
        { InputLevel, 0.0f, -60.0f, 0.0f },
        { OutputLevel, 1.0f, 12.0f, 0.0f },
        { LowShelf, 0.5f, 0.0f, 0.01f },
        { HighShelf, 0.25f, -8.0f, 0.01f },
        { FrequencyOffset, 0.5f, 0.0f, 0.0f },
        { FrequencyOffset, 0.75f, 136.53f, 0.01f },
        { FrequencyOffset, 0.25f, -136.53f, 0.01f },
        { FrequencyOffset, 1.0f, 1000.0f, 0.01f },
        { FrequencyOffset, 0.0f, -1000.0f, 0.01f },
        { FrequencyOffset, 0.7154f, 100.0f, 0.05f },
        { FrequencyOffset, 0.5241f, 5.0f, 0.02f },
        { PitchOffset, 1.0f, 24.0f, 0.0f },
        { PitchRange, 2.0f / 3.0f, 2.0f, 0.0f },
    };

    const velqo::test::HostedLayout hosted (createParameterLayout());
    velqo::test::expectConversions (hosted, conversions);

    const auto& offset = hosted.byId.at ("FrequencyOffset")->getValueRangeRef();
    // Compared exactly and without a tolerance: even a tiny deviation would mean that a centred
    // control still shifts the sound.
    EXPECT_EQ (offset.convertTo0To1 (0.0f), 0.5f) << "no offset sits exactly in the middle";
    // Checks the opposite direction of the 0.7154 row above, so both conversions have to agree.
    EXPECT_NEAR (offset.convertTo0To1 (100.0f), 0.7154f, 1.0e-4f);
}

TEST (TarneloParameters, ValueTextsFollowTheSteps)
{
    const velqo::test::HostedLayout hosted (createParameterLayout());
    const auto& parameters = hosted.byId;

    // Takes a normalised value and allows up to 100 characters, enough to keep these texts from
    // being cut. An unknown ID makes at() throw instead of returning a null parameter.
    const auto text = [&parameters] (const char* id, float normalised) {
        return parameters.at (id)->getText (normalised, 100).toStdString();
    };
    // 0.75 lies halfway between the centre and the +24 end, so it reads 12.00. The label " Semi"
    // is not part of this text.
    EXPECT_EQ (text ("PitchOffset", 0.75f), "12.00");
    EXPECT_EQ (text ("InputLevel", 0.5f), "0.00");
    // Choices print their index; their names are the value strings.
    EXPECT_EQ (text ("PitchRange", 1.0f), "3");
    // Index 3 is the choice printed as "3" above. The names are found by index, so their order has
    // to match the numeric values.
    EXPECT_EQ (parameters.at ("PitchRange")->getAllValueStrings()[3], "2 Octaves");
    EXPECT_EQ (parameters.at ("Algorithm")->getAllValueStrings(), juce::StringArray ({ "Percussive", "Mixed", "Tonal" }));
}
