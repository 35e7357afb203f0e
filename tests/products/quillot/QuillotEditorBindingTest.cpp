/*
 * Checks that the editor's widgets and the processor's state stay bound to each other. Parameter
 * widgets run through one shared binding check, a test per row, with a reader that also
 * understands three-way choices. Setting switches are checked against their state nodes and again
 * in an editor opened on a restored processor. The last test covers the modulation board: its
 * place among the children, its bounds when closed and open, and the window's growth.
 */
#include "PluginProcessor.h"
#include "editor/Editor.h"

#include "products/editor/EditorTestSupport.h"

#include "common/editor/ProductControls.h"
#include "core/state/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
using velqo::test::BindingRow;
using velqo::test::Drive;

// Turns a widget into the normalised value it shows. A three-way choice gives its active button's
// index over 2, so buttons 0, 1 and 2 read as 0, 0.5 and 1. Other widgets, and a choice with no
// active button, go to the shared reader.
std::optional<float> shownByQuillot (juce::Component& widget)
{
    if (auto* choice = dynamic_cast<velqo::gui::components::TripleChoice*> (&widget))
        for (int i = 0; i < 3; ++i)
            if (choice->getButton (i).isActive())
                return static_cast<float> (i) / 2.0f;
    return velqo::test::shownValue (widget);
}

class QuillotBinding : public velqo::test::EditorFixture<VELQOAudioProcessor>, public ::testing::WithParamInterface<BindingRow>
{
};

// The row names the parameter and how its widget is driven; the reader is passed in because the
// shared check has to compare what the widget shows with the parameter.
TEST_P (QuillotBinding, TheWidgetMovesItsParameterAsOneGestureAndFollowsTheHost)
{
    openEditor();
    velqo::test::checkBinding (*editor, processor, GetParam(), shownByQuillot);
}

// Kill is momentary and undoes nothing: its own test covers it.
INSTANTIATE_TEST_SUITE_P (Controls, QuillotBinding,
                          ::testing::Values (BindingRow { "InputLevel", Drive::drag }, BindingRow { "Algorithm", Drive::click },
                                             BindingRow { "InvertCurve", Drive::drag }, BindingRow { "ShiftCurve", Drive::drag },
                                             BindingRow { "SkewCurve", Drive::drag }, BindingRow { "InvertSpread", Drive::drag },
                                             BindingRow { "ShiftSpread", Drive::drag }, BindingRow { "SkewSpread", Drive::drag },
                                             BindingRow { "Feedback", Drive::drag }, BindingRow { "FeedbackType", Drive::click },
                                             BindingRow { "FeedbackLP", Drive::drag }, BindingRow { "FeedbackHP", Drive::drag },
                                             BindingRow { "FeedbackOver", Drive::click }, BindingRow { "XFeed", Drive::click },
                                             BindingRow { "DryWet", Drive::drag }, BindingRow { "OutputLevel", Drive::drag }),
                          [] (const auto& row) { return std::string (row.param.parameterId); });

class QuillotSettingSwitches : public velqo::test::EditorFixture<VELQOAudioProcessor>
{
};

// The order matters: the last check's callback inspects all four switches, so it relies on the
// values that the three earlier checks leave in the same processor.
TEST_F (QuillotSettingSwitches, EachChangesItsNodeAndComesBackFromTheState)
{
    openEditor();
    auto& content = getContent<velqo::Editor>();
    velqo::test::checkSettingSwitch (processor, content.getStepModeSwitch(), velqo::curveStepEnabled);
    velqo::test::checkSettingSwitch (processor, content.getGridSwitch (0), velqo::curveGridRegular);
    velqo::test::checkSettingSwitch (processor, content.getGridSwitch (1), velqo::curveGridTriplet);
    velqo::test::checkSettingSwitch<VELQOAudioProcessor> (
        processor, content.getGridSwitch (2), velqo::curveGridDotted,
        [] (VELQOAudioProcessor& restored)
        {
            // Owned inside the callback, so this second editor is gone before the restored
            // processor it was created from can be destroyed.
            std::unique_ptr<juce::AudioProcessorEditor> reopened (restored.createEditor());
            auto* restoredContent = velqo::test::findComponent<velqo::Editor> (*reopened);
            // A failed ASSERT returns from this lambda alone, which is enough to keep the null
            // pointer from being used below.
            ASSERT_NE (restoredContent, nullptr);
            EXPECT_FALSE (restoredContent->getStepModeSwitch().getToggleState());
            EXPECT_FALSE (restoredContent->getGridSwitch (0).getToggleState());
            EXPECT_TRUE (restoredContent->getGridSwitch (1).getToggleState());
            EXPECT_TRUE (restoredContent->getGridSwitch (2).getToggleState());
        });
}

TEST_F (QuillotSettingSwitches, ZeroLatencyIsTheInstancesOwnAndComesBackFromTheState)
{
    openEditor();
    velqo::test::checkSettingSwitch (processor, getContent<velqo::Editor>().getZeroLatencySwitch(), velqo::zeroLatencyMode);
    // The node alone is not enough: the processor itself must report the mode too.
    EXPECT_TRUE (processor.isZeroLatency());
}

TEST_F (QuillotSettingSwitches, TheModulationBoardIsTheLastChildAndOpensWithTheWindow)
{
    openEditor();
    auto& content = getContent<velqo::Editor>();
    auto& board = content.getModulationBoard();
    // Children are ordered back to front, so the last visible one is drawn over the others. Hidden
    // children, such as a dialog not yet shown, are skipped.
    juce::Component* lastShown = nullptr;
    for (auto* child : content.getChildren())
        if (child->isVisible())
            lastShown = child;
    EXPECT_EQ (lastShown, &board);
    EXPECT_EQ (board.getBounds(), velqo::products::skinRectangle ("modulation_board_closed"));

    const auto closedHeight = editor->getHeight();
    board.setShown (true, true);
    // The new height and bounds are read after pending messages have been delivered.
    velqo::test::deliverEditorMessages (20);
    EXPECT_GT (editor->getHeight(), closedHeight);
    EXPECT_EQ (board.getBounds(), velqo::products::skinRectangle ("modulation_board_open"));
    // The dialog still covers the whole editor once it has grown.
    content.showMaxDelayDialog();
    EXPECT_EQ (content.getMaxDelayDialog().getBounds(), editor->getLocalBounds());
}
} // namespace
