/*
 * Runs Vismeran's editor controls against the processor in both directions. One parameterised test
 * hands each row, a parameter id with the way to drive its widget, to the shared binding check,
 * along with a reader that knows how the algorithm choice shows its value. A second test covers
 * switches that live in state nodes rather than parameters, and ends by opening an editor on a
 * restored processor.
 */
#include "PluginProcessor.h"

#include "core/state/Identifiers.h"
#include "gui/components/TripleChoice.h"
#include "products/editor/EditorTestSupport.h"
#include "vismeran/editor/Editor.h"

#include <gtest/gtest.h>

namespace
{
using velqo::test::BindingRow;
using velqo::test::Drive;

/** The algorithm choice shows its value by its one active button. */
std::optional<float> shownByVismeran (juce::Component& widget)
{
    // The button index over 2 is the normalised value: 0, 0.5 or 1. With no button active the loop
    // falls through to the general reader below.
    if (auto* choice = dynamic_cast<velqo::gui::components::TripleChoice*> (&widget))
        for (int i = 0; i < 3; ++i)
            if (choice->getButton (i).isActive())
                return static_cast<float> (i) / 2.0f;

    return velqo::test::shownValue (widget);
}

// GoogleTest makes one test per row and names it from parameterId, so the ids must be unique and
// hold only letters, digits and underscores.
class VismeranBinding : public velqo::test::EditorFixture<VELQOAudioProcessor>, public ::testing::WithParamInterface<BindingRow>
{
};

TEST_P (VismeranBinding, TheWidgetMovesItsParameterAsOneGestureAndFollowsTheHost)
{
    openEditor();
    velqo::test::checkBinding (*editor, processor, GetParam(), shownByVismeran);
}

// The algorithm starts at Mixed: its first button is a change.
INSTANTIATE_TEST_SUITE_P (Controls, VismeranBinding,
                          ::testing::Values (BindingRow { "InputLevel", Drive::drag }, BindingRow { "Algorithm", Drive::click },
                                             BindingRow { "InvertCurve", Drive::drag }, BindingRow { "ShiftCurve", Drive::drag },
                                             BindingRow { "SkewCurve", Drive::drag }, BindingRow { "InvertSpread", Drive::drag },
                                             BindingRow { "ShiftSpread", Drive::drag }, BindingRow { "SkewSpread", Drive::drag },
                                             BindingRow { "LushMode", Drive::click }, BindingRow { "Direction", Drive::click },
                                             BindingRow { "Freeze", Drive::click }, BindingRow { "Envelope", Drive::drag },
                                             BindingRow { "PitchShift", Drive::drag }, BindingRow { "Gain", Drive::drag },
                                             BindingRow { "LowPass", Drive::drag }, BindingRow { "HighPass", Drive::drag },
                                             BindingRow { "DryWet", Drive::drag }, BindingRow { "OutputLevel", Drive::drag }),
                          [] (const auto& row) { return std::string (row.param.parameterId); });

class VismeranSettingSwitches : public velqo::test::EditorFixture<VELQOAudioProcessor>
{
};

TEST_F (VismeranSettingSwitches, EachChangesItsNodeAndComesBackFromTheState)
{
    openEditor();
    auto& content = getContent<velqo::Editor>();
    auto& grids = content.getGridSwitches();
    // The order matters: the last check reads these switches back from the restored state, and
    // expects them as the earlier checks left them, with regular off and triplet and dotted on.
    velqo::test::checkSettingSwitch (processor, *grids.stepMode, velqo::curveStepEnabled);
    velqo::test::checkSettingSwitch (processor, *grids.gridSwitches[0], velqo::curveGridRegular);
    velqo::test::checkSettingSwitch (processor, *grids.gridSwitches[1], velqo::curveGridTriplet);
    velqo::test::checkSettingSwitch (processor, *grids.gridSwitches[2], velqo::curveGridDotted);
    velqo::test::checkSettingSwitch<VELQOAudioProcessor> (
        processor, content.getPitchStepLock(), velqo::pitchStepping,
        [] (VELQOAudioProcessor& restored)
        {
            // The restored instance's editor shows the lock and the note types left on.
            std::unique_ptr<juce::AudioProcessorEditor> reopened (restored.createEditor());
            // The pointer belongs to reopened, which is destroyed at the end of the lambda, while
            // the restored processor still exists.
            auto* restoredContent = velqo::test::findComponent<velqo::Editor> (*reopened);
            // A failed ASSERT returns from the enclosing function, so it ends this lambda and not
            // the whole test.
            ASSERT_NE (restoredContent, nullptr);
            EXPECT_TRUE (restoredContent->getPitchStepLock().getToggleState());
            EXPECT_FALSE (restoredContent->getGridSwitches().isGridOn (0));
            EXPECT_TRUE (restoredContent->getGridSwitches().isGridOn (1));
            EXPECT_TRUE (restoredContent->getGridSwitches().isGridOn (2));
        });
}
} // namespace
