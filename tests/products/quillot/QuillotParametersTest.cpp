#include "quillot/Parameters.h"

#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/NormalisedAudioParameter.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace velqo;

constexpr int continuous = 0x7fffffff;

/** The layout's parameters in host order, owned by a bare processor as the
    base would own them. */
struct HostParameters
{
    HostParameters()
    {
        auto layout = createParameterLayout();
        state = std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, "p", std::move (layout.hostParameters));

        for (auto* parameter : processor.getParameters())
            if (auto* normalised = dynamic_cast<utilities::NormalisedAudioParameter*> (parameter))
                list.push_back (normalised);
    }

    utilities::AudioParameterValueTree::DummyAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
    std::vector<utilities::NormalisedAudioParameter*> list;
};

utilities::NormalisedAudioParameter& find (const std::vector<utilities::NormalisedAudioParameter*>& parameters, Parameters which)
{
    for (auto* parameter : parameters)
        if (parameter->paramID == getParameterID (which))
            return *parameter;
    throw std::runtime_error (("no parameter " + getParameterID (which)).toStdString());
}
} // namespace

TEST (QuillotParameters, FortyOneInTheOrderOfDeclarationWithOutputLevelSecond)
{
    const HostParameters host;
    const auto& parameters = host.list;
    ASSERT_EQ (parameters.size(), 41u);

    const juce::StringArray head { "InputLevel", "OutputLevel", "Algorithm", "InvertCurve", "ShiftCurve", "SkewCurve",
                                   "InvertSpread", "ShiftSpread", "SkewSpread", "DryWet", "Feedback", "FeedbackType",
                                   "FeedbackLP", "FeedbackHP", "FeedbackOver", "Kill", "XFeed", "CurveBoard_Solo_A" };
    for (int i = 0; i < head.size(); ++i)
        EXPECT_EQ (parameters[static_cast<size_t> (i)]->paramID, head[i]) << "position " << i;
    EXPECT_EQ (parameters.back()->paramID, "Macro_8");

    // The enumerators keep the common tail last, `OutputLevel` just before it.
    EXPECT_EQ (static_cast<int> (OutputLevel), 16);
    EXPECT_EQ (static_cast<int> (CurveBoard_Solo_A), 17);
    EXPECT_EQ (static_cast<int> (Macro_8), 40);
    EXPECT_EQ (getParameterID (static_cast<Parameters> (41)), "");
    EXPECT_EQ (getParameterID (static_cast<Parameters> (-1)), "");
}

TEST (QuillotParameters, OwnParametersHaveTheirNamesDefaultsAndSteps)
{
    struct Entry
    {
        Parameters parameter;
        const char* name;
        float normalisedDefault;
        int numSteps;
    };

    const Entry entries[] {
        { DryWet, "Dry/Wet", 0.5f, continuous },
        { Feedback, "Feedback", 0.0f, continuous },
        { FeedbackType, "Feedback Type", 0.0f, 2 },
        { FeedbackLP, "Feedback Low-Pass", 1.0f, continuous },
        { FeedbackHP, "Feedback High-Pass", 0.0f, continuous },
        { FeedbackOver, "Over-Feedback", 0.0f, 2 },
        { Kill, "Kill", 0.0f, 2 },
        { XFeed, "XFeed", 0.0f, 2 },
        { InputLevel, "Input Level", 0.5f, 7200 },
        { OutputLevel, "Output Level", 0.5f, 7200 },
        { Algorithm, "Algorithm", 0.5f, 3 },
        { CurveBoard_Position_Y, "Curve Mixing Pad Position Y", 1.0f, continuous },
    };

    const HostParameters host;
    const auto& parameters = host.list;

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.name);
        auto& parameter = find (parameters, entry.parameter);
        EXPECT_EQ (parameter.getName (100), entry.name);
        EXPECT_NEAR (parameter.getDefaultValue(), entry.normalisedDefault, 1.0e-6f);
        EXPECT_EQ (parameter.getNumSteps(), entry.numSteps);
    }

    EXPECT_EQ (find (parameters, FeedbackType).getAllValueStrings(), juce::StringArray ({ "Percent", "RT24" }));
}

TEST (QuillotParameters, TheFeedbackBandSpendsMostOfItsTravelOnTheLowBands)
{
    const HostParameters host;
    const auto& parameters = host.list;

    for (const auto which : { FeedbackLP, FeedbackHP })
    {
        const auto& range = find (parameters, which).getValueRangeRef();
        EXPECT_FLOAT_EQ (range.convertFrom0To1 (0.5f), 0.0625f);
        EXPECT_FLOAT_EQ (range.convertFrom0To1 (0.75f), 0.31640625f);
        EXPECT_FLOAT_EQ (range.convertFrom0To1 (1.0f), 1.0f);
    }
}
