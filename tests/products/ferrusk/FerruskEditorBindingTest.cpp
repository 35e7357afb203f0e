/*
 * Checks an editor against its processor and its skin: that each control drives its parameter and
 * follows it back, that the step switch survives a saved state, and that components sit where the
 * skin places them. The tests open the editor through the shared fixture before they touch its
 * content. The binding checks run from a table with one row per parameter, while the layout test
 * reads bounds and then opens and closes the modulation board.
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

class FerruskBinding : public velqo::test::EditorFixture<VELQOAudioProcessor>, public ::testing::WithParamInterface<BindingRow>
{
};

TEST_P (FerruskBinding, TheWidgetMovesItsParameterAsOneGestureAndFollowsTheHost)
{
    openEditor();
    velqo::test::checkBinding (*editor, processor, GetParam(), velqo::test::shownValue);
}

// Each row pairs a parameter with the gesture that moves it; Swap is the only one that is clicked.
// The parameter ID becomes the test's name, so IDs must be unique and consist of characters
// GoogleTest accepts in names. A new bound control needs a row here.
INSTANTIATE_TEST_SUITE_P (Controls, FerruskBinding,
                          ::testing::Values (BindingRow { "InputLevel", Drive::drag }, BindingRow { "InvertCurve", Drive::drag },
                                             BindingRow { "ShiftCurve", Drive::drag }, BindingRow { "SkewCurve", Drive::drag },
                                             BindingRow { "InvertSpread", Drive::drag }, BindingRow { "ShiftSpread", Drive::drag },
                                             BindingRow { "SkewSpread", Drive::drag }, BindingRow { "FXAmount", Drive::drag },
                                             BindingRow { "Smooth", Drive::drag }, BindingRow { "Detail", Drive::drag },
                                             BindingRow { "SidechainLevel", Drive::drag }, BindingRow { "FormantShift", Drive::drag },
                                             BindingRow { "Swap", Drive::click }, BindingRow { "OutputLevel", Drive::drag }),
                          [] (const auto& row) { return std::string (row.param.parameterId); });

class FerruskContent : public velqo::test::EditorFixture<VELQOAudioProcessor>
{
};

TEST_F (FerruskContent, TheStepSwitchChangesItsNodeAndComesBackFromTheState)
{
    openEditor();
    auto& content = getContent<velqo::Editor>();
    // The helper gets the button, the state node's name and a callback, which receives a second
    // processor and compares that one's button with its own setting, not with the first editor.
    velqo::test::checkSettingSwitch<VELQOAudioProcessor> (
        processor, content.getStepModeButton(), velqo::curveStepEnabled, [] (VELQOAudioProcessor& restored) {
            // createEditor passes ownership to the caller. The pointer is local to the callback,
            // so the second editor is gone before its processor can be.
            std::unique_ptr<juce::AudioProcessorEditor> reopened (restored.createEditor());
            auto* restoredContent = velqo::test::findComponent<velqo::Editor> (*reopened);
            ASSERT_NE (restoredContent, nullptr);
            EXPECT_EQ (restoredContent->getStepModeButton().getToggleState(), restored.isCurveStepEnabled());
        });
}

TEST_F (FerruskContent, EveryControlSitsAtItsSkinRectangleAndTheBoardOpensWithTheWindow)
{
    openEditor();
    auto& content = getContent<velqo::Editor>();
    using velqo::products::skinRectangle;
    EXPECT_EQ (content.getStreamIndicator().getBounds(), skinRectangle ("stream_indicator"));
    EXPECT_EQ (content.getSwapButton().getBounds(), skinRectangle ("swap"));
    EXPECT_EQ (content.getMonitorInputButton().getBounds(), skinRectangle ("input_signal_listen"));
    EXPECT_EQ (content.getMonitorSidechainButton().getBounds(), skinRectangle ("sidechain_signal_listen"));
    EXPECT_EQ (content.getUpperStreamLabel().getBounds(), skinRectangle ("stream_in_label"));
    EXPECT_EQ (content.getLowerStreamLabel().getBounds(), skinRectangle ("stream_sc_label"));
    EXPECT_EQ (content.getStepModeButton().getBounds(), skinRectangle ("step_mode"));
    EXPECT_EQ (content.getResetButton().getBounds(), skinRectangle ("reset_curve_controls"));
    EXPECT_EQ (content.getCurveBoard().getBounds(), skinRectangle ("curve_board"));

    auto& board = content.getModulationBoard();
    // JUCE paints children in order, the last one on top. A component added after the board would
    // cover it when it opens.
    EXPECT_EQ (content.getChildComponent (content.getNumChildComponents() - 1), &board) << "above everything";
    // Taken before the board opens, so that closing can be checked to return to exactly this
    // height.
    const auto closedHeight = editor->getHeight();
    EXPECT_EQ (board.getBounds(), skinRectangle ("modulation_board_closed"));

    board.setShown (true, true);
    // Messages are run before the sizes are read, so that a resize or layout posted by the board
    // has been carried out.
    velqo::test::deliverEditorMessages (20);
    EXPECT_GT (editor->getHeight(), closedHeight);
    EXPECT_EQ (board.getBounds(), skinRectangle ("modulation_board_open"));

    // Closing is checked as well as opening, because the window has to give back the height it
    // gained.
    board.setShown (false, true);
    velqo::test::deliverEditorMessages (20);
    EXPECT_EQ (editor->getHeight(), closedHeight);
    EXPECT_EQ (board.getBounds(), skinRectangle ("modulation_board_closed"));
}
} // namespace
