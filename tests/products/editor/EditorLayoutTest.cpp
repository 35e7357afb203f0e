// Compiled into every product's test program: in every public skin at the
// five GUI sizes, no control of the product's content lies over another,
// but for the pairs listed here, which lie so on purpose.
#include "ControlOverlaps.h"
#include "EditorTestSupport.h"

#include "editor/modulation/ModulationBoard.h"
#include "gui/skins/SkinAccess.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<velqo::test::AllowedOverlap> allowedOverlaps {
    // Each curve knob carries its spread knob on its lower right corner: the
    // two are drawn as one control, the small knob over the large one.
    { "Tarnelo", "invert_curve", "invert_spread", "spread knob over its curve knob" },
    { "Tarnelo", "shift_curve", "shift_spread", "spread knob over its curve knob" },
    { "Tarnelo", "skew_curve", "skew_spread", "spread knob over its curve knob" },
    { "Vismeran", "invert_curve", "invert_spread", "spread knob over its curve knob" },
    { "Vismeran", "shift_curve", "shift_spread", "spread knob over its curve knob" },
    { "Vismeran", "skew_curve", "skew_spread", "spread knob over its curve knob" },
    { "Quillot", "invert_curve", "invert_spread", "spread knob over its curve knob" },
    { "Quillot", "shift_curve", "shift_spread", "spread knob over its curve knob" },
    { "Quillot", "skew_curve", "skew_spread", "spread knob over its curve knob" },
    { "Ferrusk", "invert_curve", "invert_spread", "spread knob over its curve knob" },
    { "Ferrusk", "shift_curve", "shift_spread", "spread knob over its curve knob" },
    { "Ferrusk", "skew_curve", "skew_spread", "spread knob over its curve knob" },
    // The curve board spans the whole top strip; the pitch and frequency
    // radios stand in its gaps, beside the curve editor.
    { "Tarnelo", "curve_board", "pitch_range", "radio in the curve board's gap" },
    { "Tarnelo", "curve_board", "freq_range", "radio in the curve board's gap" },
    // The shelf knobs sit on the effect knob's upper corners, as the spread knobs do.
    { "Tarnelo", "fx_amount", "lo_shelf", "shelf knob over the effect knob's corner" },
    { "Tarnelo", "fx_amount", "hi_shelf", "shelf knob over the effect knob's corner" },
    // The offset knobs have no label: the balance slider takes their bottom strip.
    { "Tarnelo", "pitch_offset", "balance", "balance slider in the knob's label strip" },
    { "Tarnelo", "freq_offset", "balance", "balance slider in the knob's label strip" },
    // The zero-latency switch stands in the output knob's right margin.
    { "Quillot", "output_level", "zero_latency", "switch in the output knob's margin" },
    // Each speaker stands under its level knob, beside the label, in the
    // knob's rectangle; the two level knobs' rectangles share their empty
    // margin (their height sets the label's size), which the upper speaker
    // reaches into.
    { "Ferrusk", "input_level", "input_signal_listen", "speaker under its level knob" },
    { "Ferrusk", "sidechain_level", "sidechain_signal_listen", "speaker under its level knob" },
    { "Ferrusk", "input_level", "sidechain_level", "level knobs sharing their empty margin" },
    { "Ferrusk", "sidechain_level", "input_signal_listen", "speaker in the lower knob's empty margin" },
    // The step switch stands over the invert knob's empty upper left corner, above it.
    { "Ferrusk", "step_mode", "invert_curve", "step switch over the knob's empty corner" },
};

class EditorLayout : public velqo::test::EditorFixture<velqo::VELQOAudioProcessorBase>
{
};

TEST_F (EditorLayout, NoControlLiesOverAnotherInAnySkinOrSize)
{
    openEditor();
    auto* content = editor->getViewport().getViewedComponent();
    ASSERT_NE (content, nullptr);

    for (const auto& skin : velqo::gui::getPublicSkinNames())
    {
        editor->setSkin (skin, false, false);
        for (const auto scale : { 0.5f, 0.7f, 1.0f, 1.5f, 2.0f })
        {
            editor->setGUIScale (scale, true, false);
            velqo::test::deliverEditorMessages (5);
            // The open modulation board lies over the controls below it on purpose.
            if (auto* board = velqo::test::findComponent<velqo::gui::components::ModulationBoard> (*editor))
                board->setShown (false, false);
            content->resized();

            EXPECT_EQ (velqo::test::unexpectedOverlaps (velqo::test::findOverlappingControls (*content), VELQO_PRODUCT_NAME,
                                                        allowedOverlaps),
                       "")
                << skin << " at " << scale;
        }
    }
}
} // namespace
