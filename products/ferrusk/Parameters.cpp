/*
 * Defines the text ids of the host parameters and builds the layout with their names, units,
 * defaults and ranges. The enum value is the link between the two, as it serves as the index into
 * the id table.
 */
#include "Parameters.h"

#include "common/parameters/CommonParameters.h"

#include <array>
#include <string_view>

namespace velqo
{
namespace
{
    // The order must match the enum exactly, because getParameterID casts the enum value to an
    // index. An entry out of place would give a parameter another one's id.
    constexpr std::array<std::string_view, numParameters> parameterIds {
        "InputLevel", "InvertCurve", "ShiftCurve", "SkewCurve", "InvertSpread", "ShiftSpread", "SkewSpread",
        "FXAmount", "Smooth", "Detail", "SidechainLevel", "FormantShift", "Swap", "OutputLevel",
        "CurveBoard_Solo_A", "CurveBoard_Solo_B", "CurveBoard_Solo_C", "CurveBoard_Solo_D",
        "CurveBoard_Position_X", "CurveBoard_Position_Y", "BypassModulation", "GlobalModulationAmount",
        "Modulator_Amount_1", "Modulator_Amount_2", "Modulator_Amount_3", "Modulator_Amount_4",
        "Modulator_Amount_5", "Modulator_Amount_6", "Modulator_Amount_7", "Modulator_Amount_8",
        "Macro_1", "Macro_2", "Macro_3", "Macro_4", "Macro_5", "Macro_6", "Macro_7", "Macro_8"
    };
} // namespace

juce::String getParameterID (Parameters parameter)
{
    return products::lookUpParameterId (parameterIds, static_cast<int> (parameter));
}

juce::NormalisableRange<float> makeSmoothRange()
{
    // The skew of 0.35 puts the middle of the control at 3000 x 0.5^(1 / 0.35), about 414 ms.
    return { 0.0f, 3000.0f, 1.0f, 0.35f };
}

utilities::AudioParameterLayout createParameterLayout()
{
    namespace ranges = products::ranges;
    utilities::AudioParameterLayout layout;

    products::addLevelParameter (layout, InputLevel, "Input Level");
    products::addLevelParameter (layout, OutputLevel, "Output Level");
    products::addCurveControls<Parameters> (layout);

    addFloatParameter (layout, FXAmount, "Amount", {}, 1.0f, ranges::unit());
    // Held in milliseconds; the processor divides by 1000 before it passes the value to the
    // filter.
    addFloatParameter (layout, Smooth, "Smooth", " ms", 0.0f, makeSmoothRange());
    addFloatParameter (layout, Detail, "Detail", {}, 0.5f, ranges::unit());
    addFloatParameter (layout, SidechainLevel, "Sidechain", " dB", 0.0f, ranges::level());
    // The range is in octaves, as the filter expects, with an interval of 0 for continuous values
    // and a skew of 1 for a linear control.
    addFloatParameter (layout, FormantShift,
                       "Formant\nShifts the formants of the sidechain input. Most audible with vocals or other tonal input.",
                       {}, 0.0f, { -2.0f, 2.0f, 0.0f, 1.0f });
    addBoolParameter (layout, Swap, "Swap", {}, false);

    products::addCommonTail<Parameters> (layout);
    return layout;
}
} // namespace velqo
