/*
 * Defines the product's parameters: their ID strings, the curved range of the frequency offset,
 * and the layout that joins shared controls with the product's own. IDs are found by enum value,
 * so the table and the enum have to change together.
 */
#include "Parameters.h"

#include "common/parameters/CommonParameters.h"

#include <array>
#include <cmath>
#include <string_view>

namespace velqo
{
namespace
{
    // A position here is the enum value, so a swapped pair would exchange two parameters' IDs. Too
    // many entries fail to compile, but too few leave empty IDs at the end without an error.
    constexpr std::array<std::string_view, numParameters> parameterIds {
        "InputLevel", "Algorithm", "InvertCurve", "ShiftCurve", "SkewCurve", "InvertSpread", "ShiftSpread", "SkewSpread",
        "PitchRange", "PitchOffset", "Balance", "FrequencyOffset", "FrequencyRange", "EqualLoudness", "LowShelf",
        "HighShelf", "FXAmount", "OutputLevel", "CurveBoard_Solo_A", "CurveBoard_Solo_B", "CurveBoard_Solo_C",
        "CurveBoard_Solo_D", "CurveBoard_Position_X", "CurveBoard_Position_Y", "BypassModulation",
        "GlobalModulationAmount", "Modulator_Amount_1", "Modulator_Amount_2", "Modulator_Amount_3",
        "Modulator_Amount_4", "Modulator_Amount_5", "Modulator_Amount_6", "Modulator_Amount_7", "Modulator_Amount_8",
        "Macro_1", "Macro_2", "Macro_3", "Macro_4", "Macro_5", "Macro_6", "Macro_7", "Macro_8"
    };
} // namespace

juce::String getParameterID (Parameters parameter)
{
    return products::lookUpParameterId (parameterIds, static_cast<int> (parameter));
}

// Maps 0..1 to -1000..1000 Hz, symmetric about 0.5 and finer near zero. For p = 0.75, t is 0.5 and
// 40^0.5 is about 6.32, so the result is 1000 * 5.32 / 39, about 136.5 Hz; p = 0.25 gives -136.5.
juce::NormalisableRange<float> makeFrequencyOffsetRange()
{
    constexpr double maxOffset = 1000.0;
    const auto log40 = std::log (40.0);

    // The range's own limits arrive as the first two arguments and are ignored, so maxOffset has
    // to agree with the limits in the return statement.
    auto fromNormalised = [] (float, float, float p) {
        const auto t = 2.0 * static_cast<double> (p) - 1.0;
        const auto r = maxOffset * (std::pow (40.0, std::abs (t)) - 1.0) / 39.0;
        return static_cast<float> (t < 0.0 ? -r : r);
    };

    // Exact inverse of the above: 136.5 Hz gives 1 + 39 * 0.1365, about 6.32, whose logarithm is
    // half of log 40, so n = 0.25 and the result is 0.75. Both directions must change together.
    // log40 is captured by value because the range outlives this function.
    auto toNormalised = [log40] (float, float, float x) {
        const auto v = static_cast<double> (x) / maxOffset;
        const auto n = 0.5 * std::log (1.0 + 39.0 * std::abs (v)) / log40;
        return static_cast<float> (v < 0.0 ? 0.5 - n : 0.5 + n);
    };

    return { -1000.0f, 1000.0f, fromNormalised, toNormalised };
}

utilities::AudioParameterLayout createParameterLayout()
{
    namespace ranges = products::ranges;
    utilities::AudioParameterLayout layout;

    // Levels, algorithm, curve controls and the tail come from shared helpers; the templated ones
    // take this product's enum as their argument.
    products::addLevelParameter (layout, InputLevel, "Input Level");
    products::addLevelParameter (layout, OutputLevel, "Output Level");
    products::addAlgorithmParameter<Parameters> (layout);
    products::addCurveControls<Parameters> (layout);

    // The number before the list is the default's index, here 2 for "1 Octave"; Frequency Range
    // below starts at 0, "0 Hz".
    addChoiceParameter (layout, PitchRange, "Pitch Range", {}, 2, { "0 Semitones", "2 Semitones", "1 Octave", "2 Octaves" });
    addFloatParameter (layout, PitchOffset, "Pitch Offset", " Semi", 0.0f, ranges::semitone());
    addFloatParameter (layout, Balance, "Balance", {}, 0.0f, ranges::bipolar());
    // The default of 0 Hz lies at the middle of the control, normalised 0.5.
    addFloatParameter (layout, FrequencyOffset, "Frequency Offset", " Hz", 0.0f, makeFrequencyOffsetRange());
    addChoiceParameter (layout, FrequencyRange, "Frequency Range", {}, 0, { "0 Hz", "100 Hz", "1000 Hz", "5000 Hz" });
    addBoolParameter (layout, EqualLoudness, "Equal Loudness", {}, true);
    addFloatParameter (layout, LowShelf, "Low-Pass", " dB", 0.0f, ranges::shelf());
    addFloatParameter (layout, HighShelf, "High-Pass", " dB", 0.0f, ranges::shelf());
    addFloatParameter (layout, FXAmount, "FX", {}, 1.0f, ranges::unit());

    products::addCommonTail<Parameters> (layout);
    return layout;
}
} // namespace velqo
