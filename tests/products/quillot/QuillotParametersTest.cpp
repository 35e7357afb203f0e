/*
 * Checks the parameter layout as a host would receive it: order, identifiers, names, defaults,
 * steps and the shape of the feedback band's range. Each test builds the layout afresh and reads
 * it by position or by enumerator. No processor is involved.
 */
#include "quillot/Parameters.h"

#include "products/HostedLayout.h"
#include "products/ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
using namespace velqo;
using velqo::test::continuous;
} // namespace

TEST (QuillotParameters, FortyOneInTheOrderOfDeclarationWithOutputLevelSecond)
{
    const velqo::test::HostedLayout hosted (createParameterLayout());
    const auto& order = hosted.order;
    // Stops here on a wrong count, since the positions below are read without a check.
    ASSERT_EQ (order.size(), 41u);

    const juce::StringArray head { "InputLevel", "OutputLevel", "Algorithm", "InvertCurve", "ShiftCurve", "SkewCurve",
                                   "InvertSpread", "ShiftSpread", "SkewSpread", "DryWet", "Feedback", "FeedbackType",
                                   "FeedbackLP", "FeedbackHP", "FeedbackOver", "Kill", "XFeed", "CurveBoard_Solo_A" };
    for (int i = 0; i < head.size(); ++i)
        EXPECT_EQ (order[static_cast<size_t> (i)], head[i]) << "position " << i;
    EXPECT_EQ (order.back(), "Macro_8");

    // The enumerators keep the common tail last, `OutputLevel` just before it.
    EXPECT_EQ (static_cast<int> (OutputLevel), 16);
    // The enumerators do not follow the host's order: OutputLevel is 16 here but stands at
    // position 1 there.
    EXPECT_EQ (static_cast<int> (CurveBoard_Solo_A), 17);
    EXPECT_EQ (static_cast<int> (Macro_8), 40);
    // One past either end, 41 and -1, gives an empty identifier.
    EXPECT_EQ (getParameterID (static_cast<Parameters> (41)), "");
    EXPECT_EQ (getParameterID (static_cast<Parameters> (-1)), "");
}

TEST (QuillotParameters, OwnParametersHaveTheirNamesDefaultsAndSteps)
{
    struct Entry
    {
        Parameters parameter;
        const char* name;
        // Defaults are in the host's 0 to 1 range: 0.5 of the three algorithms is the middle one.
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

    const velqo::test::HostedLayout hosted (createParameterLayout());

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.name);
        auto& parameter = hosted.at (entry.parameter);
        EXPECT_EQ (parameter.getName (100), entry.name);
        EXPECT_NEAR (parameter.getDefaultValue(), entry.normalisedDefault, 1.0e-6f);
        EXPECT_EQ (parameter.getNumSteps(), entry.numSteps);
    }

    // The order matters, as 0 selects the first text and 1 the second.
    EXPECT_EQ (hosted.at (FeedbackType).getAllValueStrings(), juce::StringArray ({ "Percent", "RT24" }));
}

TEST (QuillotParameters, TheFeedbackBandSpendsMostOfItsTravelOnTheLowBands)
{
    const velqo::test::HostedLayout hosted (createParameterLayout());

    for (const auto which : { FeedbackLP, FeedbackHP })
    {
        const auto& range = hosted.at (which).getValueRangeRef();
        // The range follows the fourth power: 0.5 gives 0.0625 and 0.75 gives 0.31640625, so three
        // quarters of the travel stay below a third of the band.
        EXPECT_FLOAT_EQ (range.convertFrom0To1 (0.5f), 0.0625f);
        EXPECT_FLOAT_EQ (range.convertFrom0To1 (0.75f), 0.31640625f);
        EXPECT_FLOAT_EQ (range.convertFrom0To1 (1.0f), 1.0f);
    }
}
