#include "PluginProcessor.h"
#include "editor/Editor.h"

#include "products/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using velqo::test::BindingRow;
using velqo::test::Drive;

/** Umbrax's rows of the products' shared binding check: one control of
    each kind in control mode (the editor's own test drives every channel). */
class UmbraxBinding : public velqo::test::EditorFixture<VELQOAudioProcessor>, public ::testing::WithParamInterface<BindingRow>
{
protected:
    UmbraxBinding() { processor.getStateManager().setHintsEnabled (false); }
};

TEST_P (UmbraxBinding, TheWidgetMovesItsParameterAsOneGestureAndFollowsTheHost)
{
    openEditor();
    velqo::test::checkBinding (*editor, processor, GetParam());
}

INSTANTIATE_TEST_SUITE_P (Controls, UmbraxBinding,
                          ::testing::Values (BindingRow { "CCValue_2", Drive::drag }, BindingRow { "CCValue_1", Drive::drag },
                                             BindingRow { "CCValue_19", Drive::drag }, BindingRow { "Mute_Knob1Row1", Drive::click },
                                             BindingRow { "Solo_VSliderRight", Drive::click }, BindingRow { "Mute_HSliderLower", Drive::click }),
                          [] (const auto& row) { return std::string (row.param.parameterId); });
} // namespace
