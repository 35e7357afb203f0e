/*
 * Pairs Vismeran's parameter enumerators with their string ids and builds the host layout from
 * them. The ids go by position, so the enumerator order ties the table to the header. Shared
 * helpers add the levels, the curve controls and the common tail; the blur's own parameters are
 * added here, with names, units, defaults and ranges.
 */
#include "Parameters.h"

#include "common/parameters/CommonParameters.h"

#include <array>
#include <string_view>

namespace velqo
{
namespace
{
    // Entry i belongs to the enumerator of value i, so a new parameter needs its id at the same
    // place in both lists. Too many entries fail to compile, but one too few would just leave the
    // last id empty.
    constexpr std::array<std::string_view, numParameters> parameterIds {
        "InputLevel", "Algorithm", "InvertCurve", "ShiftCurve", "SkewCurve", "InvertSpread", "ShiftSpread", "SkewSpread",
        "LushMode", "Direction", "Freeze", "Envelope", "PitchShift", "Gain", "LowPass", "HighPass", "DryWet",
        "OutputLevel", "CurveBoard_Solo_A", "CurveBoard_Solo_B", "CurveBoard_Solo_C", "CurveBoard_Solo_D",
        "CurveBoard_Position_X", "CurveBoard_Position_Y", "BypassModulation", "GlobalModulationAmount",
        "Modulator_Amount_1", "Modulator_Amount_2", "Modulator_Amount_3", "Modulator_Amount_4", "Modulator_Amount_5",
        "Modulator_Amount_6", "Modulator_Amount_7", "Modulator_Amount_8", "Macro_1", "Macro_2", "Macro_3", "Macro_4",
        "Macro_5", "Macro_6", "Macro_7", "Macro_8"
    };
} // namespace

juce::String getParameterID (Parameters parameter)
{
    return products::lookUpParameterId (parameterIds, static_cast<int> (parameter));
}

juce::NormalisableRange<float> makeWetGainRange()
{
    // The skew puts 0 dB in the middle of the travel; a linear range would have -18 dB there.
    return { -60.0f, 24.0f, 0.01f, products::ranges::skewForCentre (-60.0f, 0.0f, 24.0f) };
}

utilities::AudioParameterLayout createParameterLayout()
{
    namespace ranges = products::ranges;
    utilities::AudioParameterLayout layout;

    products::addLevelParameter (layout, InputLevel, "Input Level");
    products::addLevelParameter (layout, OutputLevel, "Output Level");
    products::addAlgorithmParameter<Parameters> (layout);
    products::addCurveControls<Parameters> (layout);

    addBoolParameter (layout, LushMode, "LushMode", {}, false);
    addBoolParameter (layout, Direction, "Direction", {}, true);
    addBoolParameter (layout, Freeze, "Freeze", {}, false);
    addFloatParameter (layout, Envelope, "Envelope", {}, 0.0f, ranges::bipolar());
    addFloatParameter (layout, PitchShift, "Pitch Shift", " Semi", 0.0f, ranges::semitone());
    addFloatParameter (layout, Gain, "Gain", " dB", 0.0f, makeWetGainRange());
    // With these defaults the low-pass sits at Nyquist and the high-pass at 20 Hz.
    addFloatParameter (layout, LowPass, "Low-Pass", {}, 1.0f, ranges::unit());
    addFloatParameter (layout, HighPass, "High-Pass", {}, 0.0f, ranges::unit());
    addFloatParameter (layout, DryWet, "Dry/Wet", {}, 0.5f, ranges::unit());

    products::addCommonTail<Parameters> (layout);
    return layout;
}
} // namespace velqo
