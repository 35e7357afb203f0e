/*
 * Checks the processor's parameter table without a host: the id that belongs to each enumerator,
 * and how normalised values convert to real ones. Conversions go through the processor's own
 * ranges and are snapped to a legal value before they are compared.
 */
#include "PluginProcessor.h"

#include "products/ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
using namespace velqo;

using Conversion = velqo::test::ParameterConversion<Parameters>;
} // namespace

TEST (FerruskParameters, IdsFollowTheEnumerationAndEndAt37)
{
    EXPECT_EQ (getParameterID (InputLevel), "InputLevel");
    EXPECT_EQ (getParameterID (InvertCurve), "InvertCurve");
    EXPECT_EQ (getParameterID (FXAmount), "FXAmount");
    EXPECT_EQ (getParameterID (SidechainLevel), "SidechainLevel");
    EXPECT_EQ (getParameterID (OutputLevel), "OutputLevel");
    EXPECT_EQ (getParameterID (CurveBoard_Solo_A), "CurveBoard_Solo_A");
    EXPECT_EQ (getParameterID (Macro_8), "Macro_8");
    EXPECT_EQ (static_cast<int> (Macro_8), 37);
    // One past Macro_8 and one below the first: out-of-range values give an empty id.
    EXPECT_EQ (getParameterID (static_cast<Parameters> (38)), "");
    EXPECT_EQ (getParameterID (static_cast<Parameters> (-1)), "");
}

TEST (FerruskParameters, RangesConvertAtTheirMarks)
{
    // Some marks are rounded to four decimals and need a tolerance: 0.3041 gives about 100.01 ms.
    // The exact 414 at 0.5 relies on snapping, as the curve itself gives about 414.03.
    const Conversion conversions[] = {
        { Smooth, 0.5f, 414.0f, 0.0f },
        { Smooth, 0.3041f, 100.0f, 0.5f },
        { Smooth, 0.6808f, 1000.0f, 0.5f },
        { Smooth, 0.0f, 0.0f, 0.0f },
        { Smooth, 1.0f, 3000.0f, 0.0f },
        { FormantShift, 0.5f, 0.0f, 0.0f },
        { FormantShift, 0.0f, -2.0f, 0.0f },
        { FormantShift, 1.0f, 2.0f, 0.0f },
        { SidechainLevel, 0.5f, 0.0f, 0.01f },
        { SidechainLevel, 0.0f, -60.0f, 0.0f },
        { InputLevel, 0.5f, 0.0f, 0.01f },
        { OutputLevel, 1.0f, 12.0f, 0.0f },
    };

    const std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
    auto& processor = *dynamic_cast<VELQOAudioProcessor*> (owner.get());

    velqo::test::expectConversions (conversions, [&processor] (Parameters which, float normalised) {
        const auto& range = processor.getParameter (which).getValueRangeRef();
        return range.snapToLegalValue (range.convertFrom0To1 (normalised));
    });

    const auto& swap = processor.getParameter (Swap).getValueRangeRef();
    // 0.6 is no legal position of a switch, so it has to snap up to 1.
    EXPECT_EQ (swap.snapToLegalValue (swap.convertFrom0To1 (0.6f)), 1.0f) << "a switch";
}
