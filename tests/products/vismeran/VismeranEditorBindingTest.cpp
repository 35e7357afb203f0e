#include "PluginProcessor.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "gui/components/TripleChoice.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "WindowTestSupport.h"
#include "products/editor/EditorTestSupport.h"
#include "vismeran/editor/Editor.h"

#include <gtest/gtest.h>

namespace
{
using velqo::test::BindingRow;
using velqo::test::Drive;

class VismeranBinding : public velqo::test::EditorFixture<VELQOAudioProcessor>,
                        public ::testing::WithParamInterface<BindingRow>
{
};

/** The algorithm choice shows its value by the one active button. */
std::optional<float> shownChoice (juce::Component& widget)
{
    if (auto* choice = dynamic_cast<velqo::gui::components::TripleChoice*> (&widget))
        for (int i = 0; i < 3; ++i)
            if (choice->getButton (i).isActive())
                return static_cast<float> (i) / 2.0f;

    return velqo::test::shownValue (widget);
}

TEST_P (VismeranBinding, TheControlMovesItsParameterAndFollowsTheHost)
{
    // Each drive must be a change: the first algorithm is clicked, knobs are
    // dragged up.
    openEditor();
    velqo::test::TestWindow window (*editor, editor->getWidth(), editor->getHeight());

    // Each drive must be a change: the first algorithm is clicked, knobs are
    // dragged up.
    auto* parameter = processor.getAudioParameterValueTree().getParameter (GetParam().parameterId);
    ASSERT_NE (parameter, nullptr);
    if (juce::String (GetParam().parameterId) == "Algorithm")
        parameter->setValueNotifyingHost (1.0f);
    else if (GetParam().drive == Drive::drag && parameter->getValue() > 0.9f)
        parameter->setValueNotifyingHost (0.5f);

    // The parameter tree writes the value into the state on a timer: the
    // start value must be there before the drive's undo step begins.
    velqo::test::deliverEditorMessages (200);
    processor.getUndoManager().clearUndoHistory();

    velqo::test::checkBinding (*editor, processor, GetParam(), shownChoice);
    window.get().removeChildComponent (editor.get());
}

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
                          [] (const ::testing::TestParamInfo<BindingRow>& row) { return std::string (row.param.parameterId); });

//==============================================================================
class VismeranSettingSwitches : public velqo::test::EditorFixture<VELQOAudioProcessor>
{
};

TEST_F (VismeranSettingSwitches, EachChangesItsNodeAndComesBackAfterAStateRoundTrip)
{
    openEditor();
    auto& content = getContent<velqo::Editor>();
    auto& grids = content.getGridSwitches();

    struct Row
    {
        const juce::Identifier& node;
        velqo::gui::components::ToggleButton& toggle;
    };

    auto* pitchLock = [&]() -> velqo::gui::components::ToggleButton* {
        for (auto* child : content.getChildren())
            if (auto* toggle = dynamic_cast<velqo::gui::components::ToggleButton*> (child))
                if (toggle->getBounds() == velqo::gui::scaleBounds (velqo::gui::getSkinBounds ("pitch_stepping")))
                    return toggle;
        return nullptr;
    }();
    ASSERT_NE (pitchLock, nullptr);

    const Row rows[] {
        { velqo::curveStepEnabled, *grids.stepMode },      { velqo::curveGridRegular, *grids.gridSwitches[0] },
        { velqo::curveGridTriplet, *grids.gridSwitches[1] }, { velqo::curveGridDotted, *grids.gridSwitches[2] },
        { velqo::pitchStepping, *pitchLock },
    };

    std::vector<bool> flipped;

    for (const auto& row : rows)
    {
        const auto before = velqo::utilities::isSwitchOn (processor.getOrCreateStateChild (row.node));
        ASSERT_TRUE (velqo::test::clickFirstButton (row.toggle)) << row.node.toString();
        ASSERT_TRUE (velqo::test::waitUntil ([&] { return velqo::utilities::isSwitchOn (processor.getOrCreateStateChild (row.node)) != before; }))
            << row.node.toString();
        EXPECT_EQ (row.toggle.getToggleState(), ! before) << row.node.toString();
        flipped.push_back (! before);
    }

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    closeEditor();

    std::unique_ptr<juce::AudioProcessor> restored (createPluginFilter());
    restored->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    auto& other = *dynamic_cast<VELQOAudioProcessor*> (restored.get());

    for (size_t i = 0; i < std::size (rows); ++i)
        EXPECT_EQ (velqo::utilities::isSwitchOn (other.getOrCreateStateChild (rows[i].node)), flipped[i]) << rows[i].node.toString();
}
} // namespace
