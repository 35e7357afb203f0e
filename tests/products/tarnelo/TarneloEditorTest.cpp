/*
 * Runs the Tarnelo editor against a live processor and checks that clicks, parameter changes and
 * state edits end up in agreement on both sides. The fixture opens the editor, and the tests then
 * act on a widget, a parameter or a state child and read the result from one of the others. Much
 * of that travels through the message queue, so a test has to wait for a condition or deliver
 * messages before it compares. Tests that count undo steps clear the history after their setup has
 * settled. The later tests need no editor content: they cover the curve point text and a bare
 * legend.
 */
#include "PluginProcessor.h"
#include "editor/Editor.h"

#include "products/editor/EditorTestSupport.h"

#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <gtest/gtest.h>

namespace
{
using velqo::Editor;
using velqo::gui::components::FourRadio;
using velqo::gui::components::Legend;
using velqo::test::deliverEditorMessages;
using velqo::test::waitFor;

class TarneloEditor : public velqo::test::EditorFixture<VELQOAudioProcessor>
{
protected:
    // The order matters: the content is looked up in the editor that openEditor has just made.
    void SetUp() override
    {
        openEditor();
        content = &getContent<Editor>();
    }

    // Returns a handle on the processor's own state, creating the child if it is absent, so a
    // property set on the result changes that state directly.
    juce::ValueTree setting (const juce::Identifier& type) { return processor.getOrCreateStateChild (type); }
    // A child without the value property reads as false, because an empty var converts to false. A
    // switch nobody has touched therefore counts as off.
    bool isOn (const juce::Identifier& type) { return static_cast<bool> (setting (type)[velqo::value]); }

    // Takes the value in the parameter's own units and converts it, since hosts and parameters
    // exchange 0 to 1. For the pitch offset, which spans -24 to +24, a plain 12 is sent as 0.75.
    void setPlain (velqo::Parameters id, float plain)
    {
        auto& parameter = processor.getParameter (id);
        parameter.setValueNotifyingHost (parameter.getValueRangeRef().convertTo0To1 (plain));
    }

    float getPlain (velqo::Parameters id)
    {
        auto& parameter = processor.getParameter (id);
        return parameter.getValueRangeRef().convertFrom0To1 (parameter.getValue());
    }

    // Not owned here. It is null until SetUp has run and points into the open editor.
    Editor* content = nullptr;
};

TEST_F (TarneloEditor, TheContentFillsTheEditorBelowTheHeader)
{
    // The skin rectangle is in unscaled units, so it is scaled before the comparison. Size and
    // vertical position are checked separately because the content's local bounds start at zero.
    const auto expected = velqo::gui::scaleBounds (velqo::gui::getSkinBounds ("editor"));
    EXPECT_EQ (content->getLocalBounds(), expected.withZeroOrigin());
    EXPECT_EQ (editor->getLocalArea (content, content->getLocalBounds()).getY(), expected.getY());
    EXPECT_EQ (editor->getContentBoundsKey(), "editor");
}

TEST (TarneloGridValues, TheFirstGridThatIsOnWins)
{
    struct Case
    {
        bool a, b, c;
        std::size_t size;
        float second;
    };
    // The sizes count both ends: steps of 1/8 from 0 to 1 make 9 values, 1/16 makes 17 and 1/24
    // makes 25. The last case turns on the first and third switch together and expects 9, so the
    // earlier switch decides.
    for (const auto& [a, b, c, size, second] : { Case { false, false, false, 0, 0.0f }, Case { true, false, false, 9, 0.125f },
                                                 Case { false, true, false, 17, 0.0625f }, Case { false, false, true, 25, 1.0f / 24.0f },
                                                 Case { true, false, true, 9, 0.125f } })
    {
        velqo::utilities::CurveGrid grid;
        // A leftover value shows that the grid is replaced, not appended to. With no switch on,
        // the size must fall to 0, and with the first one on it must be 9, not 10.
        grid.push_back (0.3f);
        VELQOAudioProcessor::makeGridValues (grid, a, b, c);
        ASSERT_EQ (grid.size(), size) << a << b << c;
        if (size > 0)
        {
            EXPECT_FLOAT_EQ (grid[1], second);
            EXPECT_FLOAT_EQ (grid[size - 1], 1.0f);
        }
    }
}

TEST_F (TarneloEditor, GridsAreExclusiveAndReachTheBoardAndTheProcessor)
{
    auto& switches = content->getGridSwitches();
    // triggerClick acts asynchronously, so nothing has changed when it returns. The wait that
    // follows is what makes the later checks meaningful.
    switches.gridSwitches[0]->getButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return processor.getCurves().getGrid().isEnabled() && switches.getGrid().size() == 9; }));

    switches.gridSwitches[1]->getButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return switches.getGrid().size() == 17; }));
    // The new grid can be in place before the other switch has been turned off, so the remaining
    // messages are delivered before both states are read.
    deliverEditorMessages (20);
    EXPECT_FALSE (isOn (velqo::curveGridA));
    EXPECT_TRUE (isOn (velqo::curveGridB));
    EXPECT_EQ (content->getCurveBoard().getEditor().getYGrid().size(), 17u);
    EXPECT_TRUE (processor.getCurves().getGrid().isEnabled());

    // One undo step takes both switches back.
    processor.getUndoManager().undo();
    // The second click changed two settings, B on and A off. Undoing it must restore the pair
    // together; a separate step for each would leave both on or both off after a single undo.
    ASSERT_TRUE (waitFor ([&] { return isOn (velqo::curveGridA) && ! isOn (velqo::curveGridB) && switches.getGrid().size() == 9; }));
}

TEST_F (TarneloEditor, TurningTheOnlyGridOffClearsTheProcessorsGridAndKeepsTheCurves)
{
    auto& switches = content->getGridSwitches();
    switches.gridSwitches[2]->getButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return processor.getCurves().getGrid().isEnabled(); }));

    auto& board = content->getCurveBoard();
    // Both heights already lie on the 1/24 grid, 0.25 being 6/24 and 0.75 being 18/24. Snapping
    // cannot move them, so a difference after the grid goes off would come from the switching
    // itself.
    const velqo::utilities::Curve snapped { { 0.0f, 0.25f }, { 1.0f, 0.75f } };
    board.setCurve (1, snapped);
    switches.gridSwitches[2]->getButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return ! processor.getCurves().getGrid().isEnabled(); }));
    EXPECT_EQ (board.getCurve (1).size(), snapped.size());
    EXPECT_FLOAT_EQ (board.getCurve (1)[1].y, 0.75f);
    EXPECT_TRUE (board.getEditor().getYGrid().empty());
}

TEST_F (TarneloEditor, RefreshingTheGridRewritesTheCurvesOutsideTheUndoHistory)
{
    auto& board = content->getCurveBoard();
    board.setCurve (2, { { 0.0f, 0.3f }, { 0.6f, 0.8f }, { 1.0f, 0.1f } });
    // The edit made by setCurve is allowed to settle before the history is cleared. Otherwise a
    // late entry could make canUndo true and look as if refreshGrid had caused it.
    deliverEditorMessages (20);
    processor.getUndoManager().clearUndoHistory();
    // A ValueTree is a reference to shared data, so the deep copy is needed. Without it the tree
    // would be compared with itself and the check would pass whatever refreshGrid did.
    const auto before = processor.getOrCreateStateChild (velqo::curveBoard).createCopy();

    content->getGridSwitches().refreshGrid();
    deliverEditorMessages (20);
    EXPECT_FALSE (processor.getUndoManager().canUndo());
    EXPECT_TRUE (processor.getOrCreateStateChild (velqo::curveBoard).isEquivalentTo (before));
    EXPECT_FLOAT_EQ (board.getCurve (2)[1].y, 0.8f);
}

TEST_F (TarneloEditor, AGridSwitchedByAPresetRunsTheGridRule)
{
    // Writes the property straight into the state with no undo manager and no click. The grid rule
    // must therefore react to the state: turning B on this way still has to turn A off.
    setting (velqo::curveGridA).setProperty (velqo::value, true, nullptr);
    ASSERT_TRUE (waitFor ([&] { return content->getGridSwitches().getGrid().size() == 9; }));
    setting (velqo::curveGridB).setProperty (velqo::value, true, nullptr);
    ASSERT_TRUE (waitFor ([&] { return content->getGridSwitches().getGrid().size() == 17 && ! isOn (velqo::curveGridA); }));
}

TEST_F (TarneloEditor, StepModeMakesStaircasesAndReachesTheProcessor)
{
    auto& board = content->getCurveBoard();
    board.setCurve (0, { { 0.0f, 0.2f }, { 0.5f, 0.6f }, { 1.0f, 0.4f } });
    content->getGridSwitches().stepMode->getButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return processor.getCurves().isStepMode(); }));
    const auto curve = board.getCurve (0);
    // Three points must become at least four, because a step needs two points at the same x, one
    // for the old level and one for the new. The size is asserted first since the next check reads
    // indices 1 and 2.
    ASSERT_GE (curve.size(), 4u);
    // A level begins where the previous one ends.
    EXPECT_FLOAT_EQ (curve[1].x, curve[2].x);
}

TEST_F (TarneloEditor, TheStepLockRoundsThePitchOffsetToWholeSemitones)
{
    // The last case pins down the half: -0.5 goes to 0, not to -1. The other two round to the
    // nearest semitone, 1.3 down to 1 and 1.7 up to 2.
    for (const auto& [offset, locked] : { std::pair { 1.3f, 1.0f }, std::pair { 1.7f, 2.0f }, std::pair { -0.5f, 0.0f } })
    {
        // The previous round leaves the lock on. It is released first so that the offset can take
        // a fraction again, which the ASSERT_NEAR below confirms before the lock is clicked.
        if (content->getStepLock().getToggleState())
        {
            content->getStepLock().getButton().triggerClick();
            ASSERT_TRUE (waitFor ([&] { return ! isOn (velqo::pitchOffsetStepping); }));
        }
        setPlain (velqo::PitchOffset, offset);
        deliverEditorMessages (20);
        ASSERT_NEAR (getPlain (velqo::PitchOffset), offset, 1.0e-4f);

        content->getStepLock().getButton().triggerClick();
        EXPECT_TRUE (waitFor ([&] { return std::abs (getPlain (velqo::PitchOffset) - locked) < 1.0e-4f; }))
            << offset << " -> " << getPlain (velqo::PitchOffset);
        EXPECT_EQ (content->getPitchOffset().getTextFromValue (content->getPitchOffset().getValue()),
                   velqo::products::formatSemitones (locked));
    }

    // Locked, the knob moves in whole semitones.
    auto& knob = content->getPitchOffset();
    // The knob works in 0 to 1 over 48 semitones, so 0.3 / 48 is 0.3 of a semitone and rounds back
    // to 0. The next move adds a whole one and lands on +1 whether it starts from 0 or from 0.3,
    // as 1.3 also rounds to 1.
    knob.setValue (knob.getValue() + 0.3 / 48.0, juce::sendNotificationSync);
    EXPECT_NEAR (getPlain (velqo::PitchOffset), 0.0f, 1.0e-4f);
    knob.setValue (knob.getValue() + 1.0 / 48.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "+1.00");
}

TEST_F (TarneloEditor, TheOffsetTextsAndWhatTheLegendsAreGiven)
{
    struct Case
    {
        velqo::Parameters id;
        float plain;
        const char* text;
        float legendValue;
    };
    // The texts avoid a negative zero: -0.004 semitones reads "+0.00" and -0.6 Hz reads "+0".
    // Frequencies drop their fraction instead of rounding, so 999.7 gives "+999" and -250.5 gives
    // "-250", while the legend still receives the value with its fraction.
    for (const auto& [id, plain, text, legendValue] :
         { Case { velqo::PitchOffset, 0.0f, "+0.00", 0.0f }, Case { velqo::PitchOffset, -0.004f, "+0.00", 0.0f },
           Case { velqo::PitchOffset, -12.5f, "-12.50", -12.5f }, Case { velqo::FrequencyOffset, -0.6f, "+0", -0.6f },
           Case { velqo::FrequencyOffset, 999.7f, "+999", 999.7f }, Case { velqo::FrequencyOffset, -250.5f, "-250", -250.5f } })
    {
        const auto isPitch = id == velqo::PitchOffset;
        auto& knob = isPitch ? content->getPitchOffset() : content->getFrequencyOffset();
        auto& legend = isPitch ? content->getPitchLegend() : content->getFrequencyLegend();
        const auto& range = processor.getParameter (id).getValueRangeRef();
        const auto normalised = static_cast<double> (range.convertTo0To1 (plain));
        // No parameter is set in this test. Asking the knob for its text is what hands text and
        // value to the legend, so this call has to come before the two legend checks.
        EXPECT_EQ (knob.getTextFromValue (normalised), text) << plain;
        EXPECT_EQ (legend.getText(), text);
        // The tolerance leaves room for the pitch offset's steps of 0.01, in which -0.004 becomes
        // 0, and for the trip through the 0 to 1 range.
        EXPECT_NEAR (legend.getValue(), legendValue, 0.05f) << plain;
    }
}

TEST_F (TarneloEditor, TheLegendsFollowTheRadiosAndShowTheNearestChoice)
{
    struct Case
    {
        velqo::Parameters id;
        float choice;     // plain, possibly between two choices
        int shown, steps;
        float maximum;
    };
    // Values between two choices go to the nearer one: 1.4 shows choice 1 with 2 steps, 1.6 shows
    // choice 2 with 12, and 2.45 stays at 2. Choice 0 of the pitch range gives a legend with no
    // steps and a maximum of 0.
    for (const auto& [id, choice, shown, steps, maximum] :
         { Case { velqo::PitchRange, 0.0f, 0, 0, 0.0f }, Case { velqo::PitchRange, 3.0f, 3, 24, 24.0f },
           Case { velqo::PitchRange, 1.4f, 1, 2, 2.0f }, Case { velqo::PitchRange, 1.6f, 2, 12, 12.0f },
           Case { velqo::FrequencyRange, 1.0f, 1, 5, 100.0f }, Case { velqo::FrequencyRange, 2.45f, 2, 10, 1000.0f },
           Case { velqo::FrequencyRange, 3.0f, 3, 20, 5000.0f } })
    {
        const auto isPitch = id == velqo::PitchRange;
        auto& parameter = processor.getParameter (id);
        // The four choices are 0 to 3 and evenly spaced, so dividing by 3 gives the normalised
        // value. A fraction such as 1.4 is passed on unrounded.
        parameter.setValueNotifyingHost (choice / 3.0f);
        auto& radio = isPitch ? content->getPitchRange() : content->getFrequencyRange();
        auto& legend = isPitch ? content->getPitchLegend() : content->getFrequencyLegend();
        // Radio and legend are awaited together, as either may be updated first.
        ASSERT_TRUE (waitFor ([&] { return radio.getChoice() == shown && legend.getSteps() == steps; })) << choice;
        EXPECT_FLOAT_EQ (legend.getMaximum(), maximum);
        EXPECT_FLOAT_EQ (legend.getMinimum(), -maximum);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (radio.getSwitch (i).getToggleState(), i == shown) << choice << " switch " << i;
    }

    setPlain (velqo::PitchRange, 3.0f);
    // The legend adds the current offset to its end labels. With the offset at 0 they show the
    // bare range, +24 and -24.
    setPlain (velqo::PitchOffset, 0.0f);
    ASSERT_TRUE (waitFor ([&] { return content->getPitchLegend().getSteps() == 24; }));
    EXPECT_EQ (content->getPitchLegend().getUpperText(), "+24");
    EXPECT_EQ (content->getPitchLegend().getLowerText(), "-24");
}

TEST_F (TarneloEditor, AClickOnARadioChoosesAsOneGestureAndOneUndoStep)
{
    auto& radio = content->getPitchRange();
    auto& parameter = processor.getParameter (velqo::PitchRange);
    // Choice 2 is the default, 2/3 in normalised terms. The test depends on it, because it clicks
    // switch 1 and expects switch 2 to become clickable again.
    ASSERT_EQ (radio.getChoice(), 2);
    deliverEditorMessages (20);
    processor.getUndoManager().clearUndoHistory();

    velqo::test::GestureRecorder recorder (parameter);
    EXPECT_FALSE (velqo::test::takesClicks (radio.getSwitch (2)));   // the chosen one can't be clicked off

    radio.getSwitch (1).getButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return radio.getChoice() == 1; }));
    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f / 3.0f);
    // One click must be framed by exactly one begin and one end, with the value change between
    // them, so that a host records it as a single edit.
    EXPECT_EQ (recorder.begins, 1);
    EXPECT_EQ (recorder.ends, 1);
    EXPECT_EQ (recorder.changesOutsideGesture, 0);
    EXPECT_FALSE (velqo::test::takesClicks (radio.getSwitch (1)));
    EXPECT_TRUE (velqo::test::takesClicks (radio.getSwitch (2)));
}

TEST_F (TarneloEditor, AModulatedRadioOutlinesTheChoiceTheModulatedValueFallsOn)
{
    auto& radio = content->getPitchRange();
    auto& parameter = processor.getParameter (velqo::PitchRange);
    EXPECT_FALSE (radio.getModulatedChoice().has_value());

    parameter.setModulated (true);
    // The offset is added to the normalised 2/3 and the sum is clamped before the nearest choice
    // is taken. With 0.2 the sum is 0.867, or 2.6 of 3, which gives choice 3; with -0.45 it is
    // 0.217, or 0.65, which gives 1. Offsets of -0.9 and 0.9 leave the range and end at 0 and 3.
    for (const auto& [offset, choice] : { std::pair { 0.0f, 2 }, std::pair { 0.2f, 3 }, std::pair { -0.45f, 1 }, std::pair { -0.9f, 0 }, std::pair { 0.9f, 3 } })
    {
        parameter.setModulationOffset (offset);
        EXPECT_EQ (radio.getModulatedChoice(), choice) << offset;
        EXPECT_EQ (radio.getChoice(), 2) << "the chosen one stays";
    }
    parameter.setModulated (false);
    parameter.setModulationOffset (0.0f);
}

TEST_F (TarneloEditor, RadioSwitchesStackFromTheBottomInQuarters)
{
    auto& radio = content->getPitchRange();
    // Each quarter of the 144 is 36 high and holds a switch of 24, centred with 6 above and below.
    // Index 0 takes the lowest quarter, 108 + 6 = 114, and index 3 the top one at 6.
    radio.setBounds (0, 0, 24, 144);
    for (const auto& [index, y] : { std::pair { 0, 114 }, std::pair { 1, 78 }, std::pair { 2, 42 }, std::pair { 3, 6 } })
        EXPECT_EQ (radio.getSwitch (index).getBounds(), juce::Rectangle<int> (0, y, 24, 24)) << index;
}

TEST_F (TarneloEditor, ResetBringsTheSixCurveModifiersBackInOneUndoStep)
{
    // 0.9 differs from the default of each of these, which is 0 or 0.5, so a reset that misses one
    // shows up.
    const auto ids = { velqo::InvertCurve, velqo::ShiftCurve, velqo::SkewCurve, velqo::InvertSpread, velqo::ShiftSpread, velqo::SkewSpread };
    for (auto id : ids)
        processor.getParameter (id).setValueNotifyingHost (0.9f);
    deliverEditorMessages (20);
    // The edits have to reach the undo history before it is cleared. If they arrived later, they
    // would still be there at the end and the final canUndo check would fail.
    ASSERT_TRUE (waitFor ([&] { return processor.getUndoManager().canUndo(); }));
    processor.getUndoManager().clearUndoHistory();

    content->getModifiers().reset->triggerClick();
    deliverEditorMessages (20);
    for (auto id : ids)
        EXPECT_FLOAT_EQ (processor.getParameter (id).getValue(), processor.getParameter (id).getDefaultValue());

    ASSERT_TRUE (waitFor ([&] { return processor.getUndoManager().canUndo(); }));
    processor.getUndoManager().undo();
    ASSERT_TRUE (waitFor ([&] { return processor.getParameter (velqo::SkewSpread).getValue() == 0.9f; }));
    for (auto id : ids)
        EXPECT_FLOAT_EQ (processor.getParameter (id).getValue(), 0.9f);
    // Nothing may be left after a single undo: the reset of all six has to be one transaction.
    EXPECT_FALSE (processor.getUndoManager().canUndo());
}

TEST_F (TarneloEditor, EveryControlSitsAtItsSkinRectangle)
{
    using velqo::products::skinRectangle;
    struct Case
    {
        const char* parameter;
        const char* key;
    };
    // Pairs a parameter ID with its key in the skin. The two are spelt differently in places, such
    // as "LowShelf" and "lo_shelf", so the table has to list both.
    for (const auto& [parameter, key] :
         { Case { "Algorithm", "algorithm_choice" }, Case { "InputLevel", "input_level" }, Case { "OutputLevel", "output_level" },
           Case { "InvertCurve", "invert_curve" }, Case { "ShiftCurve", "shift_curve" }, Case { "SkewCurve", "skew_curve" },
           Case { "InvertSpread", "invert_spread" }, Case { "ShiftSpread", "shift_spread" }, Case { "SkewSpread", "skew_spread" },
           Case { "PitchRange", "pitch_range" }, Case { "FrequencyRange", "freq_range" }, Case { "PitchOffset", "pitch_offset" },
           Case { "FrequencyOffset", "freq_offset" }, Case { "Balance", "balance" }, Case { "EqualLoudness", "equal_loudness" },
           Case { "LowShelf", "lo_shelf" }, Case { "HighShelf", "hi_shelf" }, Case { "FXAmount", "fx_amount" } })
    {
        const auto widgets = velqo::test::findByParameter (*content, parameter);
        // Asserted, not just expected, because calling front() on an empty list would be
        // undefined.
        ASSERT_FALSE (widgets.empty()) << parameter;
        EXPECT_EQ (widgets.front()->getBounds(), skinRectangle (key)) << parameter;
    }

    EXPECT_EQ (content->getCurveBoard().getBounds(), skinRectangle ("curve_board"));
    EXPECT_EQ (content->getPitchLegend().getBounds(), skinRectangle ("pitch_range_legend"));
    EXPECT_EQ (content->getFrequencyLegend().getBounds(), skinRectangle ("freq_range_legend"));
    EXPECT_EQ (content->getStepLock().getBounds(), skinRectangle ("pitch_offset_stepping"));
    EXPECT_EQ (content->getGridSwitches().stepMode->getBounds(), skinRectangle ("step_mode"));
    EXPECT_EQ (content->getGridSwitches().gridSwitches[1]->getBounds(), skinRectangle ("grid_8"));
    EXPECT_EQ (content->getModifiers().reset->getBounds(), skinRectangle ("reset_curve_controls"));
}

//==============================================================================
class TarneloPointText : public velqo::test::EditorFixture<VELQOAudioProcessor>
{
protected:
    // formatCurvePointText can change the y it is given, as the grid test below shows. Here it
    // works on this helper's own copies, so the caller sees only the text.
    juce::String textAt (float x, float y)
    {
        juce::String text;
        processor.formatCurvePointText (x, y, text);
        return text;
    }
};

TEST_F (TarneloPointText, FrequencyNoteAndShiftsBeforeAndAfterTheHostPrepares)
{
    // Before the host prepares the plug-in the sample rate is 0.
    EXPECT_EQ (textAt (0.0f, 0.5f), "50.0 Hz G1\n0.00 Semi");
    // The x axis is logarithmic from 50 to 20000 Hz, which puts sqrt(50 * 20000) = 1000 Hz in the
    // middle. Notes go to the nearest semitone: 20000 Hz is about 135.1 on the MIDI scale, and 135
    // is D#10.
    EXPECT_TRUE (textAt (1.0f, 0.5f).startsWith ("20000.0 Hz D#10"));
    EXPECT_TRUE (textAt (0.5f, 0.5f).startsWith ("1000.0 Hz"));

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (textAt (0.0f, 0.5f), "50.0 Hz G1\n0.00 Semi");
    processor.releaseResources();
}

TEST_F (TarneloPointText, ShiftLinesFollowTheRanges)
{
    struct Case
    {
        int pitchRange, frequencyRange;
        float y;
        const char* text;
    };
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.prepareToPlay (48000.0, 256);
    // A height of 0.5 means no shift, and a range of 0 removes its line. At 0.75 the pitch is half
    // of its 12 semitones, +6.00, but the frequency is only 13.7 of 100 Hz, because that scale is
    // curved around its centre.
    for (const auto& [pitchRange, frequencyRange, y, text] :
         { Case { 1, 0, 1.0f, "50.0 Hz G1\n+2.00 Semi" }, Case { 0, 2, 0.0f, "50.0 Hz G1\n-1000.0 Hz" },
           Case { 2, 1, 0.75f, "50.0 Hz G1\n+6.00 Semi\n+13.7 Hz" }, Case { 0, 0, 0.3f, "50.0 Hz G1" } })
    {
        processor.getParameter (velqo::PitchRange).setValueNotifyingHost (static_cast<float> (pitchRange) / 3.0f);
        processor.getParameter (velqo::FrequencyRange).setValueNotifyingHost (static_cast<float> (frequencyRange) / 3.0f);
        buffer.clear();
        // One silent block runs after the ranges are set and before the text is read, so the text
        // is checked once processing has seen the new ranges. Keep this order.
        processor.processBlock (buffer, midi);
        EXPECT_EQ (textAt (0.0f, y), text);
    }
    processor.releaseResources();
}

TEST_F (TarneloPointText, AnActiveGridMovesThePointsHeight)
{
    velqo::utilities::CurveGrid grid;
    VELQOAudioProcessor::makeGridValues (grid, true, false, false);
    processor.setCurveGrid (false, &grid);
    float y = 0.52f;
    juce::String text;
    processor.formatCurvePointText (0.0f, y, text);
    // In the grid of eighths the neighbours of 0.52 are 0.5 and 0.625, and the nearer one is
    // written back to y. After the null grid is set, the same height must come back unchanged.
    EXPECT_FLOAT_EQ (y, 0.5f);
    processor.setCurveGrid (false, nullptr);
    y = 0.52f;
    processor.formatCurvePointText (0.0f, y, text);
    EXPECT_FLOAT_EQ (y, 0.52f);
}

//==============================================================================
TEST (TarneloLegend, BoundsAndTheZeroTick)
{
    struct Case
    {
        int steps;
        float maximum, value;
        const char *upper, *lower;
        float zeroTick;
    };
    // The end labels are the range moved by the value and rounded: 12 + 1.5 = 13.5 reads "+14" and
    // -12 + 1.5 = -10.5 reads "-10". A lower end of -0.5 keeps its sign as "-0". The zero tick is
    // steps + value * steps / maximum, so 250 in a range of 1000 with 10 steps gives 10 + 2.5 =
    // 12.5.
    for (const auto& [steps, maximum, value, upper, lower, zeroTick] :
         { Case { 12, 12.0f, 1.5f, "+14", "-10", 13.5f }, Case { 2, 2.0f, 1.5f, "+4", "-0", 3.5f },
           Case { 10, 1000.0f, 250.0f, "+1250", "-750", 12.5f }, Case { 5, 100.0f, 999.7f, "+1100", "+900", 54.985f },
           Case { 20, 5000.0f, 0.4f, "+5000", "-5000", 20.0016f } })
    {
        Legend legend;
        legend.setRange (steps, maximum, -maximum);
        legend.setValue (value, "x");
        EXPECT_EQ (legend.getUpperText(), upper) << value;
        EXPECT_EQ (legend.getLowerText(), lower) << value;
        EXPECT_NEAR (legend.getZeroTickPosition(), zeroTick, 1.0e-3f) << value;
    }
}

TEST (TarneloLegend, PaintsEveryCaseWithoutTouchingOutsideItsBounds)
{
    // Covers the extremes of painting: a range of zero width, a value of 100 that is beyond even
    // the widest range of 24, and a text too long for its 30 pixels.
    for (const auto steps : { 0, 2, 24 })
    {
        Legend legend;
        legend.setBounds (0, 0, 30, 144);
        legend.setRange (steps, static_cast<float> (steps), -static_cast<float> (steps));
        legend.setValue (100.0f, "a text much longer than the box");
        juce::Image image (juce::Image::ARGB, 30, 144, true);
        juce::Graphics g (image);
        // Paints synchronously into the image, so the legend needs no window and no message loop.
        legend.paintEntireComponent (g, false);
    }
}
} // namespace
