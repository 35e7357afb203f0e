/*
 * Builds the host's parameter layout and maps each enumerator to its id. The enumerator is the key
 * to both: it indexes the id table and is handed to the helpers that add a parameter, so the
 * table, the enum and the layout have to change together. Shared helpers add the common parameters
 * around Quillot's own.
 */
#include "Parameters.h"

#include "common/parameters/CommonParameters.h"

#include <array>
#include <string_view>

namespace velqo
{
namespace
{
    // In the enumerators' order, since getParameterID indexes by enumerator. A surplus name fails
    // to compile, but a forgotten one only leaves an empty id at the end and shifts those behind
    // the gap.
    constexpr std::array<std::string_view, numParameters> parameterIds {
        "InputLevel", "Algorithm", "InvertCurve", "ShiftCurve", "SkewCurve", "InvertSpread", "ShiftSpread", "SkewSpread",
        "DryWet", "Feedback", "FeedbackType", "FeedbackLP", "FeedbackHP", "FeedbackOver", "Kill", "XFeed",
        "OutputLevel", "CurveBoard_Solo_A", "CurveBoard_Solo_B", "CurveBoard_Solo_C", "CurveBoard_Solo_D",
        "CurveBoard_Position_X", "CurveBoard_Position_Y", "BypassModulation", "GlobalModulationAmount",
        "Modulator_Amount_1", "Modulator_Amount_2", "Modulator_Amount_3", "Modulator_Amount_4",
        "Modulator_Amount_5", "Modulator_Amount_6", "Modulator_Amount_7", "Modulator_Amount_8",
        "Macro_1", "Macro_2", "Macro_3", "Macro_4", "Macro_5", "Macro_6", "Macro_7", "Macro_8"
    };

    // Every switch of Quillot starts off.
    void addSwitch (utilities::AudioParameterLayout& layout, Parameters which, const juce::String& name)
    {
        addBoolParameter (layout, which, name, {}, false);
    }
} // namespace

juce::String getParameterID (Parameters parameter)
{
    return products::lookUpParameterId (parameterIds, static_cast<int> (parameter));
}

juce::NormalisableRange<float> makeFeedbackBandRange()
{
    // The skew of 0.25 makes the value the fourth power of the travel: halfway gives 0.5^4 =
    // 0.0625, three quarters about 0.32.
    return { 0.0f, 1.0f, 0.0f, 0.25f };
}

utilities::AudioParameterLayout createParameterLayout()
{
    namespace ranges = products::ranges;
    utilities::AudioParameterLayout layout;

    products::addLevelParameter (layout, InputLevel, "Input Level");
    products::addLevelParameter (layout, OutputLevel, "Output Level");
    products::addAlgorithmParameter<Parameters> (layout);
    products::addCurveControls<Parameters> (layout);

    addFloatParameter (layout, DryWet, "Dry/Wet", {}, 0.5f, ranges::unit());
    addFloatParameter (layout, Feedback, "Feedback", {}, 0.0f, ranges::unit());
    addChoiceParameter (layout, FeedbackType, "Feedback Type", {}, 0, { "Percent", "RT24" });
    addFloatParameter (layout, FeedbackLP, "Feedback Low-Pass", {}, 1.0f, makeFeedbackBandRange());
    addFloatParameter (layout, FeedbackHP, "Feedback High-Pass", {}, 0.0f, makeFeedbackBandRange());
    addSwitch (layout, FeedbackOver, "Over-Feedback");
    addSwitch (layout, Kill, "Kill");
    addSwitch (layout, XFeed, "XFeed");

    products::addCommonTail<Parameters> (layout);
    return layout;
}
} // namespace velqo
