/*
 * Exercises the panels inside a modulator slot: rate, random, custom LFO, follower and macro.
 * Tests click a panel's controls or write the slot's stored values, then compare the two. Both
 * directions matter, since a control has to write the state tree, and a change of the tree,
 * including an undo, has to reach the control. A test that needs values stored before the panel
 * exists calls makeProcessor, setSlotValue and openBoard itself, and panel() then uses that board.
 */
#include "ModulationBoardFixture.h"

#include "dsp/curves/CurveJson.h"
#include "editor/modulation/CustomLFOPanel.h"
#include "editor/modulation/FollowerPanel.h"
#include "editor/modulation/GeneratorPanel.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/RandomPanel.h"

namespace velqo::test
{
namespace
{
    using Panel = gui::components::Modulator::PanelIndex;
    using gui::components::CustomLFOPanel;
    using gui::components::FollowerPanel;
    using gui::components::GeneratorPanel;
    using gui::components::MacroPanel;
    using gui::components::RandomPanel;

    class ModulatorPanelsTest : public ModulationBoardFixture
    {
    protected:
        // Returns the slot's panel as its own type, so P has to match index. The processor and
        // board are made when there is no board yet; one opened earlier, with values already
        // stored, is kept.
        template <typename P>
        P& panel (Panel index, int slot = 0)
        {
            if (board == nullptr)
            {
                makeProcessor (8);
                openBoard();
            }
            return board->getSlot (slot).getPanel<P> (index);
        }

        // A ValueTree is a handle to shared data, so setting a property on the returned copy
        // changes the slot's own curve.
        juce::ValueTree customCurveTree (int slot = 0) const { return slotTree (slot).getChildWithName ("customLFOCurve"); }
    };
} // namespace

TEST_F (ModulatorPanelsTest, TheFrequencyTextMapsBetweenHzAndTheStoredValue)
{
    struct Row
    {
        const char* typed;
        double stored;
    };

    auto& knob = panel<GeneratorPanel> (Panel::generatorPanel).getFrequencyKnob();

    // Typed text below 0.001 Hz (or no number at all) stores 0, never NaN.
    for (const auto& row : { Row { "4", 1.0 }, Row { "0.001", 0.0 }, Row { "-1", 0.0 }, Row { "100", 1.0 }, Row { "abc", 0.0 } })
    {
        // 4 Hz is the top of the range and stores 1, and 100 Hz is clamped to the same value.
        const auto value = knob.getValueFromText (row.typed);
        EXPECT_TRUE (std::isfinite (value)) << row.typed;
        EXPECT_NEAR (value, row.stored, 1e-9) << row.typed;
    }

    EXPECT_EQ (knob.getTextFromValue (0.0), "0.001 Hz");
    EXPECT_EQ (knob.getTextFromValue (1.0), "4.000 Hz");
    EXPECT_NEAR (GeneratorPanel::frequencyOf (GeneratorPanel::valueOfFrequency (1.25)), 1.25, 1e-9);
}

TEST_F (ModulatorPanelsTest, TheHzBPMToggleSwapsTheVisibleKnobsAndUndoRestoresThem)
{
    auto& rate = panel<GeneratorPanel> (Panel::generatorPanel);
    // The frequency knob and the four tempo controls take turns, so one flag describes all five.
    const auto expectBPM = [&rate] (bool bpm)
    {
        EXPECT_EQ (rate.getFrequencyKnob().isVisible(), ! bpm);
        EXPECT_EQ (rate.getTypeKnob().isVisible(), bpm);
        EXPECT_EQ (rate.getTypeIcon().isVisible(), bpm);
        EXPECT_EQ (rate.getDivisionKnob().isVisible(), bpm);
        EXPECT_EQ (rate.getDivisionIcon().isVisible(), bpm);
    };

    ASSERT_EQ (slotValue (0, "genUseBPM"), 1.0f);
    expectBPM (true);

    click (rate.getBPMToggle().getButton());
    EXPECT_EQ (slotValue (0, "genUseBPM"), 0.0f);
    expectBPM (false);

    undoManager().undo();
    deliverMessages();
    expectBPM (true);
}

TEST_F (ModulatorPanelsTest, TheStepSizeShowsOnlyForARandomWalk)
{
    makeProcessor (8);
    // Stored before the board opens, so the panel has to start with the right visibility. 2 / 3 is
    // the third of four choices, the same one as menu id 3 below.
    setSlotValue (0, "distribution", 2.0f / 3.0f);
    openBoard();
    auto& random = panel<RandomPanel> (Panel::randomPanel);
    EXPECT_TRUE (random.getStepSizeKnob().isVisible());

    // Ids count from 1. Id 3 comes last so that the knob is seen to return after being hidden.
    for (const auto& [id, shown] : { std::pair { 1, false }, std::pair { 4, false }, std::pair { 3, true } })
    {
        random.getTypeMenu().setSelectedId (id, juce::sendNotificationSync);
        deliverMessages();
        EXPECT_EQ (random.getStepSizeKnob().isVisible(), shown) << id;
    }
}

TEST_F (ModulatorPanelsTest, TheGridHasTheChosenDivisions)
{
    // A grid includes both ends, so n divisions give n + 1 lines: 2 give 3, with the middle one at
    // 0.5, and 16 give 17.
    const auto two = CustomLFOPanel::makeGrid (CustomLFOPanel::GridSize::Two);
    ASSERT_EQ (two.size(), 3u);
    EXPECT_EQ (two[1], 0.5f);

    const auto sixteen = CustomLFOPanel::makeGrid (CustomLFOPanel::GridSize::Sixteen);
    ASSERT_EQ (sixteen.size(), 17u);
    EXPECT_EQ (sixteen[1], 1.0f / 16.0f);
    EXPECT_EQ (sixteen[16], 1.0f);
}

TEST_F (ModulatorPanelsTest, TheGridToggleShowsTheSizeAndSnapsWithoutChangingIt)
{
    auto& custom = panel<CustomLFOPanel> (Panel::customLFOPanel);
    // Copied by value before the clicks, so the last check can tell whether toggling the grid
    // altered the stored size.
    const auto storedSize = customCurveTree().getChildWithName ("gridSize").getProperty ("value");
    ASSERT_FALSE (custom.getGridToggle().getToggleState());
    EXPECT_FALSE (custom.getGridSizeMenu().isVisible());
    EXPECT_FALSE (custom.getEditor().hasXGrid());

    click (custom.getGridToggle().getButton());
    EXPECT_TRUE (custom.getGridSizeMenu().isVisible());
    EXPECT_EQ (custom.getEditor().getXGrid().size(), 9u); // the default 8 divisions

    click (custom.getGridToggle().getButton());
    EXPECT_FALSE (custom.getGridSizeMenu().isVisible());
    EXPECT_FALSE (custom.getEditor().hasXGrid());
    EXPECT_EQ (customCurveTree().getChildWithName ("gridSize").getProperty ("value"), storedSize);
}

TEST_F (ModulatorPanelsTest, ResetDrawsTheFlatLineInOneUndoStep)
{
    auto& custom = panel<CustomLFOPanel> (Panel::customLFOPanel);
    const utilities::Curve drawn { { 0.0f, 0.1f }, { 0.4f, 0.9f }, { 1.0f, 0.2f } };
    // Written without an undo manager, so the drawn curve is the starting state and not a step
    // that undo could remove.
    customCurveTree().setProperty ("curve", utilities::curveToVar (drawn), nullptr);
    click (custom.getGridToggle().getButton());
    deliverMessages();
    ASSERT_EQ (custom.getEditor().getCurve().size(), 3u);

    click (custom.getResetButton());
    EXPECT_EQ (custom.getEditor().getCurve(), (utilities::Curve { { 0.0f, 0.5f }, { 1.0f, 0.5f } }));

    // One undo brings back the curve and leaves the grid on, so it takes back the reset and not
    // the earlier click on the grid toggle.
    undoManager().undo();
    deliverMessages();
    EXPECT_EQ (custom.getEditor().getCurve(), drawn);
    EXPECT_TRUE (custom.getGridToggle().getToggleState());
}

TEST_F (ModulatorPanelsTest, AStoredTextThatIsNoCurveLeavesTheDrawing)
{
    auto& custom = panel<CustomLFOPanel> (Panel::customLFOPanel);
    const auto before = custom.getEditor().getCurve();
    for (const auto* text : { "not json", "[0.0, 0.5, 1.0]", "" })
    {
        customCurveTree().setProperty ("curve", text, nullptr);
        deliverMessages();
        EXPECT_EQ (custom.getEditor().getCurve(), before) << text;
    }
}

TEST_F (ModulatorPanelsTest, SteppedModeCollapsesPointsThatShareAnX)
{
    auto& custom = panel<CustomLFOPanel> (Panel::customLFOPanel);
    // Two points share x = 0.5, with y 0.4 and 0.9. A step holds one value at an x, so the first
    // of the pair, 0.4, has to go.
    customCurveTree().setProperty ("curve", utilities::curveToVar ({ { 0.0f, 0.2f }, { 0.5f, 0.4f }, { 0.5f, 0.9f }, { 1.0f, 0.3f } }), nullptr);
    deliverMessages();

    click (custom.getStepModeToggle().getButton());
    const auto curve = custom.getEditor().getCurve();
    EXPECT_TRUE (custom.getEditor().isStepMode());
    for (const auto& point : curve)
        EXPECT_NE (point.y, 0.4f);
    EXPECT_EQ (curve[curve.size() - 1].x, 1.0f);
}

TEST_F (ModulatorPanelsTest, LearnTakesTheLearnedRangeAndResetDropsIt)
{
    makeProcessor (8);
    // Kind 5 is a follower. The stored range of 0.3 to 0.6 differs from the full 0 to 1 that a
    // reset leaves.
    setSlotValue (0, "kind", 5.0f / 12.0f);
    setSlotValue (0, "inputRangeMin", 0.3f);
    setSlotValue (0, "inputRangeMax", 0.6f);
    openBoard();
    auto& follower = panel<FollowerPanel> (Panel::followerPanel);
    ASSERT_TRUE (follower.getLearnToggle().getToggleState());

    // Learning off takes the follower's learned range.
    const auto learned = processor->getParameterManager().getModulator (0)->getCurrentModulator()->getOutputRange();
    click (follower.getLearnToggle().getButton());
    EXPECT_EQ (slotValue (0, "learn"), 0.0f);
    EXPECT_FLOAT_EQ (slotValue (0, "inputRangeMin"), learned.first);
    EXPECT_FLOAT_EQ (slotValue (0, "inputRangeMax"), learned.second);

    // Reset while learning stops learning and leaves 0 to 1.
    setSlotValue (0, "inputRangeMin", 0.3f);
    // Learning is off at this point, so this click turns it on again.
    click (follower.getLearnToggle().getButton());
    ASSERT_EQ (slotValue (0, "learn"), 1.0f);
    click (follower.getResetButton());
    EXPECT_EQ (slotValue (0, "learn"), 0.0f);
    EXPECT_EQ (slotValue (0, "inputRangeMin"), 0.0f);
    EXPECT_EQ (slotValue (0, "inputRangeMax"), 1.0f);

    // Reset while not learning.
    setSlotValue (0, "inputRangeMax", 0.4f);
    // 0.4 was stored so that the reset has something to replace; learning is already off and has
    // to stay off.
    click (follower.getResetButton());
    EXPECT_EQ (slotValue (0, "learn"), 0.0f);
    EXPECT_EQ (slotValue (0, "inputRangeMax"), 1.0f);
}

TEST_F (ModulatorPanelsTest, TheRangeSliderIsNamedAfterTheModulator)
{
    // The number is the slot's index counted from 0. The second call reuses the board that the
    // first one opened.
    EXPECT_EQ (panel<FollowerPanel> (Panel::followerPanel, 3).getRangeSlider().getName(), "FollowerPanel.RangeSlider: 3");
    EXPECT_EQ (panel<FollowerPanel> (Panel::followerPanel, 3).getInputScope().getName(), "Input OSC");
}

TEST_F (ModulatorPanelsTest, TheMacroSkewPreviewBendsAsTheSlotReads)
{
    for (const auto unipolar : { false, true })
    {
        // 0.5 is the neutral skew and gives y = x for both readings. The 52 points are 51 samples
        // and the corner (1, 1) after them.
        const auto diagonal = MacroPanel::makeSkewCurve (0.5f, unipolar);
        ASSERT_EQ (diagonal.size(), 52u);
        for (size_t i = 0; i < 51; ++i)
            EXPECT_NEAR (diagonal[i].y, diagonal[i].x, 1e-5f);
        EXPECT_EQ (diagonal[51], juce::Point<float> (1.0f, 1.0f));
    }

    const auto bipolar = MacroPanel::makeSkewCurve (1.0f, false);
    // Bipolar bends the two halves in opposite ways around the centre, sample 25. Samples i and 50
    // - i mirror each other, so their y values add up to 1, as for 10 and 40.
    EXPECT_NEAR (bipolar[25].y, 0.5f, 1e-5f);
    for (size_t i = 1; i < 25; ++i)
        EXPECT_NEAR (bipolar[i].y - 0.5f, 0.5f - bipolar[50 - i].y, 1e-4f) << i;

    // Unipolar: one bend over the whole range, above the diagonal throughout.
    const auto unipolar = MacroPanel::makeSkewCurve (1.0f, true);
    EXPECT_NEAR (unipolar[0].y, 0.0f, 1e-6f);
    // Sample 0 sits on the diagonal, so the strict comparison starts at 1.
    for (size_t i = 1; i < 51; ++i)
        EXPECT_GT (unipolar[i].y, unipolar[i].x) << i;
}

TEST_F (ModulatorPanelsTest, SwitchingTheSlotToUnipolarRedrawsTheMacroPreview)
{
    makeProcessor (8);
    setSlotValue (0, "skewMacro", 1.0f);
    openBoard();
    auto& macro = panel<MacroPanel> (Panel::macroPanel);
    // Sample 25 tells the two readings apart: with skew 1 it stays at 0.5 when bipolar and rises
    // above it when unipolar.
    EXPECT_NEAR (macro.getSkewSlider().getCurvePicture().getCurve()[25].y, 0.5f, 1e-5f);

    click (board->getSlot (0).getUnipolarToggle().getButton());
    EXPECT_EQ (slotValue (0, "unipolar"), 1.0f);
    EXPECT_GT (macro.getSkewSlider().getCurvePicture().getCurve()[25].y, 0.6f);
}
} // namespace velqo::test
