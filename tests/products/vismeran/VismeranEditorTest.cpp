/*
 * Exercises Vismeran's editor content with a processor behind it, from height conversion and tempo
 * grids to layout and undo. A typical test puts settings and parameters in place, runs prepare and
 * processSilence when tempo or the audio side matters, then opens the editor and compares what it
 * shows with what the processor holds. Two delays shape the order of calls: a grid handed to the
 * audio side shows after the next processSilence, while clicks need the message loop to run. The
 * fixture owns the open editor, and references from open() die with it.
 */
#include "VismeranTestSupport.h"

#include "common/tempo/BlurCurveValues.h"
#include "core/parameters/RangedValueNodes.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"
#include "vismeran/editor/Editor.h"

#include <cmath>

namespace
{
using velqo::Editor;
using velqo::utilities::Curve;
using velqo::utilities::CurveGrid;

// Pumps the message loop in several short turns, because a handled message may post another.
// Needed after triggerClick, which JUCE delivers asynchronously.
void deliverMessages()
{
    for (int turn = 0; turn < 5; ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Vismeran's content inside the framework editor, over a prepared processor
    whose play head the test moves. */
class VismeranEditor : public velqo::test::VismeranFixture
{
protected:
    void SetUp() override
    {
        processor.setPlayHead (&playHead);
        playHead.playing = true;
    }

    // The editor goes first, as JUCE wants it deleted before its processor. The processor then
    // lets go of the play head, which it holds as a plain pointer.
    void TearDown() override
    {
        editor.reset();
        processor.setPlayHead (nullptr);
    }

    // With all three false there is no grid, and heights are stored as times in seconds.
    void setNoteTypes (bool regular, bool triplet, bool dotted)
    {
        setSetting (velqo::curveGridRegular, regular);
        setSetting (velqo::curveGridTriplet, triplet);
        setSetting (velqo::curveGridDotted, dotted);
    }

    // The new editor is created before reset() deletes the old one, so a test that opens twice
    // calls editor.reset() in between to keep two from existing at once. The returned content
    // belongs to the editor and is valid until then.
    Editor& open()
    {
        editor.reset (processor.createEditor());
        auto* framework = dynamic_cast<velqo::gui::VELQOAudioProcessorEditor*> (editor.get());
        EXPECT_NE (framework, nullptr);
        auto* content = findChild<Editor> (*editor);
        EXPECT_NE (content, nullptr);
        return *content;
    }

    // Searches depth first, and the parent itself counts as a match.
    template <typename Type>
    static Type* findChild (juce::Component& parent)
    {
        if (auto* found = dynamic_cast<Type*> (&parent))
            return found;

        for (auto* child : parent.getChildren())
            if (auto* found = findChild<Type> (*child))
                return found;

        return nullptr;
    }

    // Unlike findChild this starts at the children, so the parent is never the result. The first
    // match in depth-first order wins.
    static juce::Component* findByParameter (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (velqo::gui::utilities::getParameterProperty (*child) == id)
                return child;

            if (auto* found = findByParameter (*child, id))
                return found;
        }

        return nullptr;
    }

    // Gives the 0..1 value; a test that needs plain units converts it through the parameter's
    // range.
    float normalised (velqo::Parameters which) { return processor.getParameter (which).getValue(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (VismeranEditor, HeightsConvertThroughTheStoredFormBothWays)
{
    prepare (48000.0, 512);
    processSilence();

    struct Case
    {
        const char* name;
        bool regular;
        float curveValue;
        float stored;
        float readBack;
    };

    // With no note type a height is a time rounded to the microsecond; with
    // one, the top is the endless note -27.
    const Case cases[] {
        { "middle, no grid", false, 0.5f, 0.682635f, 0.5f },
        { "top, regular", true, 1.0f, -27.0f, 1.0f },
        { "bottom, regular", true, 0.0f, 0.0f, 0.0f },
        { "top, no grid", false, 1.0f, 5.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The note types are set before the editor opens, and the editor closes at the end of the
        // pass, so each case gets content built under its own grid.
        setNoteTypes (c.regular, false, false);
        auto& content = open();
        const auto stored = content.toStored (c.curveValue);
        EXPECT_NEAR (stored, c.stored, 1.0e-6f);
        EXPECT_NEAR (content.fromStored (stored), c.readBack, 1.0e-5f);
        editor.reset();
    }
}

TEST_F (VismeranEditor, DamagedOrExtremeNoteIndicesReadWithoutFailing)
{
    auto& content = open();

    // A stored curve is outside input: beyond the endless top is endless, and
    // a note too long for the limit reads as the next one that fits.
    EXPECT_NO_THROW ({
        EXPECT_FLOAT_EQ (content.fromStored (-28.0f), 1.0f);
        EXPECT_FLOAT_EQ (content.fromStored (-1000.0f), 1.0f);
        EXPECT_GT (content.fromStored (-0.5f), 0.0f);
        EXPECT_LE (content.fromStored (-0.5f), 1.0f);
    });
}

TEST_F (VismeranEditor, ADottedFourBarsAboveTwoHundredAndEightyEightBpmStaysANote)
{
    // A dotted four bars is 24 beats, and 24 x 60 / 288 = 5 s is exactly the limit, so the note
    // fits with room to spare only at a faster tempo. The block after prepare lets the processor
    // see 300 BPM before anything is converted.
    playHead.bpm = 300.0;
    prepare (48000.0, 512);
    processSilence();
    setNoteTypes (false, false, true);
    auto& content = open();

    // 16 beats x 1.5 at 300 BPM = 4.8 s, note index 0: stored as -0.5, never -0.
    const auto fourBarsDotted = velqo::blurTimeToCurveValue (4.8, 5.0f);
    const auto stored = content.toStored (fourBarsDotted);
    // The sign tells a note from a time in seconds. Minus zero compares equal to 0, which is the
    // bottom of the curve, so index 0 needs a value strictly below it.
    EXPECT_LT (stored, 0.0f);
    EXPECT_FLOAT_EQ (stored, velqo::noteIndexToStored (0));
    EXPECT_NEAR (content.fromStored (stored), fourBarsDotted, 1.0e-6f);
}

//==============================================================================
TEST_F (VismeranEditor, EnvelopePreviewPoints)
{
    struct Case
    {
        const char* name;
        float knob;
        Curve expected;
    };

    // The knob values 0.3125 and 0.6875 lie 0.1875 either side of the middle and give mirrored
    // lines: 0.875 down to 0.125, and 0.125 up to 0.875.
    const Case cases[] {
        { "middle: no envelope", 0.5f, { { 0.0f, 0.5f }, { 1.0f, 0.5f } } },
        { "light decay", 0.3125f, { { 0.0f, 0.875f }, { 1.0f, 0.125f } } },
        { "light attack", 0.6875f, { { 0.0f, 0.125f }, { 1.0f, 0.875f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto preview = Editor::makeEnvelopePreview (c.knob);
        ASSERT_EQ (preview.size(), c.expected.size());

        for (size_t i = 0; i < preview.size(); ++i)
        {
            EXPECT_FLOAT_EQ (preview[i].x, c.expected[i].x);
            EXPECT_NEAR (preview[i].y, c.expected[i].y, 1.0e-6f);
        }
    }

    // The strongest decay: (1 - x)^4 over 51 points, already spanning 0..1.
    const auto strongest = Editor::makeEnvelopePreview (0.0f);
    // 51 points make 50 steps of 0.02. At i = 25, x is 0.5 and the height is 0.5^4 = 0.0625.
    ASSERT_EQ (strongest.size(), 51u);
    for (size_t i = 0; i < strongest.size(); ++i)
    {
        const auto x = static_cast<float> (i) / 50.0f;
        EXPECT_NEAR (strongest[i].x, x, 1.0e-6f);
        EXPECT_NEAR (strongest[i].y, std::pow (1.0f - x, 4.0f), 1.0e-5f);
    }

    // The strongest attack mirrors it.
    const auto attack = Editor::makeEnvelopePreview (1.0f);
    ASSERT_EQ (attack.size(), 51u);
    EXPECT_NEAR (attack.front().y, 0.0f, 1.0e-6f);
    EXPECT_NEAR (attack.back().y, 1.0f, 1.0e-6f);
}

TEST_F (VismeranEditor, TheEnvelopeKnobRedrawsItsPreview)
{
    auto& content = open();
    // Two points make a straight line; the curved preview at either end of the knob has 51, so the
    // size alone shows which shape was drawn.
    EXPECT_EQ (content.getEnvelopePreview().getCurve().size(), 2u);

    auto& knob = content.getEnvelopeKnob();
    // A synchronous notification runs the knob's listeners inside setValue, so the preview can be
    // read at once without pumping messages.
    knob.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (content.getEnvelopePreview().getCurve().size(), 51u);

    knob.setValue (0.5, juce::sendNotificationSync);
    const auto& flat = content.getEnvelopePreview().getCurve();
    ASSERT_EQ (flat.size(), 2u);
    EXPECT_FLOAT_EQ (flat[0].y, 0.5f);
    EXPECT_FLOAT_EQ (flat[1].y, 0.5f);
}

//==============================================================================
TEST_F (VismeranEditor, LushModeDimsTheAlgorithmsAndPickingOneLeavesIt)
{
    // Both are set before the editor opens, so the dimmed look has to come from building the
    // content and not from a later change.
    setPlain (velqo::Algorithm, 1.0f);
    setPlain (velqo::LushMode, 1.0f);
    auto& content = open();
    auto& choice = content.getAlgorithmChoice();

    // No button is active here, although the algorithm parameter was set to 1: Lush Mode takes
    // precedence in what the choice shows.
    EXPECT_FALSE (choice.isActive());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE (choice.getButton (i).isActive()) << "algorithm " << i;
        EXPECT_NEAR (choice.getButton (i).getAlpha(), 0.5f, 0.01f);
    }

    // One click has to change two parameters: it switches Lush Mode off and selects the algorithm.
    choice.getButton (2).triggerClick();
    deliverMessages();

    EXPECT_FLOAT_EQ (normalised (velqo::LushMode), 0.0f);
    // Converted back to plain units, where value and button index agree: button 2 gives 2.
    EXPECT_FLOAT_EQ (processor.getParameter (velqo::Algorithm).getValueRangeRef().convertFrom0To1 (normalised (velqo::Algorithm)), 2.0f);
    EXPECT_TRUE (choice.isActive());
    EXPECT_TRUE (choice.getButton (2).isActive());
    EXPECT_FALSE (choice.getButton (1).isActive());

    // Host automation of Lush Mode dims them again.
    processor.getParameter (velqo::LushMode).setValueNotifyingHost (1.0f);
    deliverMessages();
    EXPECT_FALSE (choice.isActive());
    EXPECT_FALSE (choice.getButton (2).isActive());
}

TEST_F (VismeranEditor, PickingAnAlgorithmOutsideLushModeLeavesLushModeAlone)
{
    auto& content = open();
    content.getAlgorithmChoice().getButton (0).triggerClick();
    deliverMessages();
    EXPECT_FLOAT_EQ (normalised (velqo::LushMode), 0.0f);
    EXPECT_FLOAT_EQ (normalised (velqo::Algorithm), 0.0f);
    EXPECT_TRUE (content.getAlgorithmChoice().getButton (0).isActive());
}

//==============================================================================
TEST_F (VismeranEditor, PitchKnobTextsAndStepLock)
{
    // The lock is on and 1.3 is in place before the editor opens, so the parameter has to sit on a
    // whole semitone by the time it is first checked.
    setSetting (velqo::pitchStepping, true);
    setPlain (velqo::PitchShift, 1.3f);
    auto& content = open();
    auto& knob = content.getPitchKnob();

    // Locked: whole semitones.
    EXPECT_NEAR (processor.getParameter (velqo::PitchShift).getValueRangeRef().convertFrom0To1 (normalised (velqo::PitchShift)), 1.0f, 1.0e-4f);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "+1.00");
    const auto& range = processor.getParameter (velqo::PitchShift).getValueRangeRef();
    // The knob works in 0..1, so semitones go through the range first. With the lock on, 2.3 lands
    // on 2.
    knob.setValue (range.convertTo0To1 (2.3f), juce::sendNotificationSync);
    EXPECT_NEAR (knob.getValue(), range.convertTo0To1 (2.0f), 1.0e-6);
    // Formatting does not step: -12.5 keeps its half although the lock is on. Zero takes a plus
    // sign.
    EXPECT_EQ (knob.getTextFromValue (range.convertTo0To1 (-12.5f)), "-12.50");
    EXPECT_EQ (knob.getTextFromValue (range.convertTo0To1 (0.0f)), "+0.00");
    EXPECT_EQ (knob.getTextFromValue (range.convertTo0To1 (24.0f)), "+24.00");
}

//==============================================================================
TEST_F (VismeranEditor, MakeGridValuesAtOneHundredAndTwentyBpm)
{
    prepare (48000.0, 512);
    processSilence();

    CurveGrid regular;
    processor.makeGridValues (regular, true, false, false);

    // Sixty-fourth up to two bars at 120 BPM (1/32 s .. 4 s); four bars (8 s)
    // is beyond the 5 s limit. All are longer than this set-up's hop.
    ASSERT_LT (processor.getHopLengthMs(), 31.25f);
    // The doubling runs from 0.03125 to 4, eight values that binary floating point holds exactly,
    // so the comparison with 4.0 includes the last one. With 0 in front and 1 at the end, ten
    // entries are expected.
    std::vector<float> expected { 0.0f };
    for (double seconds = 0.03125; seconds <= 4.0; seconds *= 2.0)
        expected.push_back (velqo::blurTimeToCurveValue (seconds, 5.0f));
    expected.push_back (1.0f);

    ASSERT_EQ (regular.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ (regular[i], expected[i]) << "entry " << i;

    CurveGrid none;
    processor.makeGridValues (none, false, false, false);
    // With no note type only the two ends of the range are left.
    ASSERT_EQ (none.size(), 2u);
    EXPECT_FLOAT_EQ (none[0], 0.0f);
    EXPECT_FLOAT_EQ (none[1], 1.0f);
}

TEST_F (VismeranEditor, SetCurveGridReachesTheAudioSideAtItsNextBlock)
{
    setNoteTypes (true, false, false);
    prepare (48000.0, 512);
    processSilence();

    CurveGrid grid;
    processor.makeGridValues (grid, true, false, false);
    // This hands the grid over; the getters are read only after another block has taken it up.
    processor.setCurveGrid (false, &grid);
    processSilence();
    EXPECT_TRUE (processor.isGridActive());
    EXPECT_FALSE (processor.getCurveStepEnabled());

    // Step on and no grid: the grid goes, step mode stays.
    processor.setCurveGrid (true, std::nullopt);
    processSilence();
    EXPECT_FALSE (processor.isGridActive());
    EXPECT_TRUE (processor.getCurveStepEnabled());
}

TEST_F (VismeranEditor, TurningTheLastNoteTypeOffClearsTheGridButKeepsTheCurves)
{
    setNoteTypes (true, false, false);
    // Note indices go up in threes per note length, so this is 3 * 4 + 1 = 13. The minus sign
    // stores it as a note and not as 13 seconds.
    storeFlatCurves (-static_cast<float> (3 * 4 + 1));  // a regular quarter
    prepare (48000.0, 512);
    processSilence();
    auto& content = open();
    processSilence();
    ASSERT_TRUE (processor.isGridActive());
    // Held as a copy, so that a reload of the board's curves cannot change the values compared
    // below.
    const auto before = content.getCurveBoard().getCurve (0);

    setSetting (velqo::curveGridRegular, false);
    // Messages run before the block: the editor has to react to the setting first, and the audio
    // side can then drop the grid.
    deliverMessages();
    processSilence();

    EXPECT_FALSE (processor.isGridActive());
    const auto after = content.getCurveBoard().getCurve (0);
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR (after[i].y, before[i].y, 1.0e-5f);
}

TEST_F (VismeranEditor, AHostTempoChangeWithAGridReloadsTheShownCurvesOnTheNextFrame)
{
    constexpr int regularQuarter = 3 * 4 + 1;
    setNoteTypes (true, false, false);
    storeFlatCurves (-static_cast<float> (regularQuarter));
    prepare (48000.0, 512);
    processSilence();
    auto& content = open();
    deliverMessages();
    processSilence();

    // A quarter lasts 60 / bpm seconds, 0.5 s at 120 BPM and 1 s at 60, so the shown height has to
    // move although the note is the same.
    const auto quarterAt = [] (double bpm) { return velqo::blurTimeToCurveValue (60.0 / bpm, 5.0f); };
    EXPECT_NEAR (content.getCurveBoard().getCurve (0)[0].y, quarterAt (120.0), 1.0e-5f);

    playHead.bpm = 60.0;
    // Moving the play head alone raises no flag; the processor notices the new tempo while it
    // processes a block.
    processSilence();
    ASSERT_TRUE (processor.isGridChanged());

    // The next frame: the board polls the processor as it paints.
    editor->setBounds (0, 0, 800, 332);
    juce::Image frame (juce::Image::ARGB, 800, 332, true);
    juce::Graphics g (frame);
    // Painting into an image runs the paint code at once, with no window or screen refresh to wait
    // for.
    editor->paintEntireComponent (g, false);

    EXPECT_FALSE (processor.isGridChanged());
    CurveGrid expected;
    processor.makeGridValues (expected, true, false, false);
    const auto& shown = content.getGridList();
    ASSERT_EQ (shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_FLOAT_EQ (shown[i], expected[i]);

    EXPECT_NEAR (content.getCurveBoard().getCurve (0)[0].y, quarterAt (60.0), 1.0e-5f);
    // The board's curve is right straight after the paint, while its inner editor is checked once
    // messages have run.
    deliverMessages();
    const auto& edited = content.getCurveBoard().getEditor().getCurve();
    ASSERT_FALSE (edited.empty());
    EXPECT_NEAR (edited[0].y, quarterAt (60.0), 1.0e-5f);
}

//==============================================================================
TEST_F (VismeranEditor, EveryBoundControlSitsAtItsSkinRectangle)
{
    struct Row
    {
        velqo::Parameters parameter;
        const char* key;
    };

    const Row rows[] {
        { velqo::LushMode, "lush_mode" },       { velqo::Algorithm, "algorithm_choice" }, { velqo::InputLevel, "input_level" },
        { velqo::InvertCurve, "invert_curve" }, { velqo::ShiftCurve, "shift_curve" },     { velqo::SkewCurve, "skew_curve" },
        { velqo::InvertSpread, "invert_spread" }, { velqo::ShiftSpread, "shift_spread" }, { velqo::SkewSpread, "skew_spread" },
        { velqo::Direction, "direction" },      { velqo::Freeze, "freeze" },              { velqo::Envelope, "envelope" },
        { velqo::PitchShift, "pitch_shift" },   { velqo::Gain, "gain" },                  { velqo::LowPass, "low_pass" },
        { velqo::HighPass, "high_pass" },       { velqo::DryWet, "dry_wet" },             { velqo::OutputLevel, "output_level" },
    };

    for (const auto scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        // The scale is stored before the editor opens, so that the content is built with it. The
        // size set below is scaled as well.
        velqo::gui::storeGUIScale (scale);
        auto& content = open();
        content.setSize (velqo::gui::scaleLength (800), velqo::gui::scaleLength (332));

        for (const auto& row : rows)
        {
            auto* widget = findByParameter (content, velqo::getParameterID (row.parameter));
            ASSERT_NE (widget, nullptr) << row.key;
            // getBounds is relative to the widget's parent, so the skin rectangle has to be in the
            // same coordinates.
            EXPECT_EQ (widget->getBounds(), velqo::gui::scaleBounds (velqo::gui::getSkinBounds (row.key))) << row.key;
            EXPECT_TRUE (widget->isVisible()) << row.key;
        }

        editor.reset();
    }

    // The stored scale outlives the editors, so without this later tests could open at 1.5.
    velqo::gui::storeGUIScale (1.0f);
}

TEST_F (VismeranEditor, SwitchesAndChoicesAreNotModulatable)
{
    auto& content = open();

    for (const auto which : { velqo::LushMode, velqo::Direction, velqo::Freeze, velqo::Algorithm, velqo::InputLevel, velqo::OutputLevel })
    {
        auto* widget = findByParameter (content, velqo::getParameterID (which));
        ASSERT_NE (widget, nullptr);
        EXPECT_FALSE (velqo::gui::utilities::isModulatable (*widget)) << velqo::getParameterID (which);
    }

    for (const auto which : { velqo::Envelope, velqo::PitchShift, velqo::Gain, velqo::DryWet })
    {
        auto* widget = findByParameter (content, velqo::getParameterID (which));
        ASSERT_NE (widget, nullptr);
        EXPECT_TRUE (velqo::gui::utilities::isRandomisable (*widget)) << velqo::getParameterID (which);
    }

    auto* choice = findByParameter (content, velqo::getParameterID (velqo::Algorithm));
    EXPECT_FALSE (velqo::gui::utilities::isRandomisable (*choice));
}

TEST_F (VismeranEditor, ReopeningBuildsANewContentOverTheSameState)
{
    setSetting (velqo::curveStepEnabled, false);
    setSetting (velqo::pitchStepping, true);
    storeFlatCurves (0.25f);
    open();
    deliverMessages();
    // createCopy makes a deep copy. A plain ValueTree would share the live data, and the
    // comparison below would hold whatever the second editor wrote.
    const auto curves = processor.getOrCreateStateChild (velqo::curveBoard).createCopy();
    editor.reset();

    auto& content = open();
    deliverMessages();
    EXPECT_TRUE (velqo::utilities::isSwitchOn (processor.getOrCreateStateChild (velqo::pitchStepping)));
    EXPECT_FALSE (velqo::utilities::isSwitchOn (processor.getOrCreateStateChild (velqo::curveStepEnabled)));
    EXPECT_TRUE (processor.getOrCreateStateChild (velqo::curveBoard).isEquivalentTo (curves));
    // 0.25 is positive and therefore a time in seconds, so its height does not depend on the
    // tempo.
    EXPECT_NEAR (content.getCurveBoard().getCurve (0)[0].y, velqo::blurTimeToCurveValue (0.25, 5.0f), 1.0e-5f);
}
} // namespace

namespace
{
TEST_F (VismeranEditor, TheModulationBoardOpensAndClosesWithTheWindow)
{
    auto& content = open();
    deliverMessages();
    // Taken while the board is closed, as the height the window has to return to at the end.
    const auto closedHeight = editor->getHeight();
    auto& board = content.getModulationBoard();
    ASSERT_TRUE (board.isCollapsible());
    EXPECT_EQ (board.getBounds(), velqo::gui::scaleBounds (velqo::gui::getSkinBounds ("modulation_board_closed")));

    board.setShown (true, true);
    deliverMessages();
    EXPECT_GT (editor->getHeight(), closedHeight);
    // The skin height is compared unscaled, which holds at a GUI scale of 1.
    EXPECT_EQ (content.getHeight(), velqo::gui::getSkinBounds ("editor_expanded").getHeight());
    EXPECT_EQ (board.getBounds(), velqo::gui::scaleBounds (velqo::gui::getSkinBounds ("modulation_board_open")));
    // JUCE paints children in list order, so the last one lies on top.
    EXPECT_EQ (content.getChildren().getLast(), &board) << "the open board lies over every other control";

    board.setShown (false, true);
    deliverMessages();
    EXPECT_EQ (editor->getHeight(), closedHeight);
    EXPECT_EQ (board.getBounds(), velqo::gui::scaleBounds (velqo::gui::getSkinBounds ("modulation_board_closed")));
}
} // namespace

namespace
{
TEST_F (VismeranEditor, ResetBringsTheSixCurveModifiersBackInOneUndoStep)
{
    const velqo::Parameters modifiers[] { velqo::InvertCurve, velqo::ShiftCurve, velqo::SkewCurve,
                                          velqo::InvertSpread, velqo::ShiftSpread, velqo::SkewSpread };
    auto& content = open();
    deliverMessages();

    std::vector<float> moved;
    for (const auto which : modifiers)
    {
        auto& parameter = processor.getParameter (which);
        // Picks the far side of the range, at least 0.4 from the default, so the reset has
        // something to change: a default of 0.5 moves to 0.9.
        parameter.setValueNotifyingHost (parameter.getDefaultValue() > 0.5f ? 0.1f : 0.9f);
        // Read back and not assumed, since a stepped parameter may settle on another value than
        // the one asked for.
        moved.push_back (parameter.getValue());
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    // Cleared only after the wait, so that work still pending from the moves does not land in the
    // history. The reset is then the one thing left to undo.
    processor.getUndoManager().clearUndoHistory();

    content.getCurveModifiers().reset->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    for (const auto which : modifiers)
        EXPECT_FLOAT_EQ (normalised (which), processor.getParameter (which).getDefaultValue()) << velqo::getParameterID (which);

    ASSERT_TRUE (processor.getUndoManager().undo());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    for (size_t i = 0; i < std::size (modifiers); ++i)
        EXPECT_NEAR (normalised (modifiers[i]), moved[i], 1.0e-6f) << velqo::getParameterID (modifiers[i]);
    // An empty history after a single undo shows that the six changes shared one step; six
    // separate steps would leave five.
    EXPECT_FALSE (processor.getUndoManager().canUndo());
}
} // namespace
