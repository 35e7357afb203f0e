/*
 * Checks that Tarnelo's editor controls and its processor follow each other. The binding test runs
 * once per parameter: it hands the shared checkBinding() a row with the parameter and the way to
 * move its widget, plus shownByTarnelo() to read back what the widget displays. The switch test
 * pairs each switch with its state identifier and then looks at an editor made for a restored
 * processor. The last test opens and closes the modulation board and compares the window's height
 * and the board's skin rectangles.
 */
#include "PluginProcessor.h"
#include "editor/Editor.h"

#include "products/editor/EditorTestSupport.h"

#include "core/state/Identifiers.h"

#include <gtest/gtest.h>

namespace
{
using velqo::test::BindingRow;
using velqo::test::Drive;

/** What a Tarnelo control shows, as a normalised value. */
std::optional<float> shownByTarnelo (juce::Component& widget)
{
    // Spreads the choices 0 to 3 over 0..1, so choice 2 gives about 0.667.
    if (auto* radio = dynamic_cast<velqo::gui::components::FourRadio*> (&widget))
        return static_cast<float> (radio->getChoice()) / 3.0f;
    // The three buttons stand for 0, 0.5 and 1. If none is active, control falls through to the
    // shared reader below.
    if (auto* choice = dynamic_cast<velqo::gui::components::TripleChoice*> (&widget))
        for (int i = 0; i < 3; ++i)
            if (choice->getButton (i).isActive())
                return static_cast<float> (i) / 2.0f;
    return velqo::test::shownValue (widget);
}

// Uses WithParamInterface because the fixture is already a test class. TestWithParam would bring
// in a second ::testing::Test base.
class TarneloBinding : public velqo::test::EditorFixture<VELQOAudioProcessor>, public ::testing::WithParamInterface<BindingRow>
{
};

TEST_P (TarneloBinding, TheWidgetMovesItsParameterAsOneGestureAndFollowsTheHost)
{
    openEditor();
    velqo::test::checkBinding (*editor, processor, GetParam(), shownByTarnelo);
}

// The function at the end names each test after its parameter, so the identifiers must be unique
// and hold only characters that GoogleTest accepts in names. Parameters with a set of choices are
// clicked, and the others are mostly dragged.
INSTANTIATE_TEST_SUITE_P (Controls, TarneloBinding,
                          ::testing::Values (BindingRow { "InputLevel", Drive::drag }, BindingRow { "Algorithm", Drive::click },
                                             BindingRow { "InvertCurve", Drive::drag }, BindingRow { "ShiftCurve", Drive::drag },
                                             BindingRow { "SkewCurve", Drive::drag }, BindingRow { "InvertSpread", Drive::drag },
                                             BindingRow { "ShiftSpread", Drive::drag }, BindingRow { "SkewSpread", Drive::drag },
                                             BindingRow { "PitchRange", Drive::click }, BindingRow { "PitchOffset", Drive::drag },
                                             BindingRow { "Balance", Drive::drag }, BindingRow { "FrequencyOffset", Drive::drag },
                                             BindingRow { "FrequencyRange", Drive::click }, BindingRow { "EqualLoudness", Drive::click },
                                             BindingRow { "LowShelf", Drive::drag }, BindingRow { "HighShelf", Drive::drag },
                                             BindingRow { "FXAmount", Drive::drag }, BindingRow { "OutputLevel", Drive::drag }),
                          [] (const auto& row) { return std::string (row.param.parameterId); });

class TarneloSettingSwitches : public velqo::test::EditorFixture<VELQOAudioProcessor>
{
};

TEST_F (TarneloSettingSwitches, EachChangesItsNodeAndComesBackFromTheState)
{
    openEditor();
    auto& content = getContent<velqo::Editor>();
    auto& grids = content.getGridSwitches();
    // The order matters. Grid index 2 is checked last of the three, and the callback below expects
    // it on, index 0 off and step mode still on.
    velqo::test::checkSettingSwitch (processor, *grids.stepMode, velqo::curveStepEnabled);
    velqo::test::checkSettingSwitch (processor, *grids.gridSwitches[0], velqo::curveGridA);
    velqo::test::checkSettingSwitch (processor, *grids.gridSwitches[1], velqo::curveGridB);
    velqo::test::checkSettingSwitch (processor, *grids.gridSwitches[2], velqo::curveGridC);
    velqo::test::checkSettingSwitch<VELQOAudioProcessor> (
        processor, content.getStepLock(), velqo::pitchOffsetStepping,
        [] (VELQOAudioProcessor& restored)
        {
            // The restored instance's editor shows the lock and the grid that was left on.
            std::unique_ptr<juce::AudioProcessorEditor> reopened (restored.createEditor());
            // Points into the reopened editor, which owns it. The editor is destroyed when the
            // callback returns, while the restored processor still exists.
            auto* restoredContent = velqo::test::findComponent<velqo::Editor> (*reopened);
            // A failure leaves only this callback, not the whole test, and keeps the lines below
            // from using a null pointer.
            ASSERT_NE (restoredContent, nullptr);
            EXPECT_TRUE (restoredContent->getStepLock().getToggleState());
            EXPECT_TRUE (restoredContent->getGridSwitches().isGridOn (2));
            EXPECT_FALSE (restoredContent->getGridSwitches().isGridOn (0));
            EXPECT_TRUE (restoredContent->getGridSwitches().isStepMode());
        });
}

TEST_F (TarneloSettingSwitches, TheModulationBoardOpensAndClosesWithTheWindow)
{
    openEditor();
    auto& content = getContent<velqo::Editor>();
    auto& board = content.getModulationBoard();
    // Taken before anything opens, as the height the window must return to exactly.
    const auto closedHeight = editor->getHeight();
    EXPECT_EQ (board.getBounds(), velqo::products::skinRectangle ("modulation_board_closed"));
    // Pins the size itself, since the check above would still pass if board and skin changed
    // together.
    EXPECT_EQ (board.getHeight(), 40);

    board.setShown (true, true);
    // Lets the window take its new size before it is measured.
    velqo::test::deliverEditorMessages (20);
    EXPECT_GT (editor->getHeight(), closedHeight);
    EXPECT_EQ (board.getBounds(), velqo::products::skinRectangle ("modulation_board_open"));
    // The window's content must switch to its expanded rectangle as well, not just the board.
    EXPECT_EQ (editor->getContentBoundsKey(), "editor_expanded");

    board.setShown (false, true);
    velqo::test::deliverEditorMessages (20);
    EXPECT_EQ (editor->getHeight(), closedHeight);
    EXPECT_EQ (board.getBounds(), velqo::products::skinRectangle ("modulation_board_closed"));
}
} // namespace
