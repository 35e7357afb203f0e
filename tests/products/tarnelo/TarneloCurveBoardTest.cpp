/*
 * Drives the curve board inside a real editor with made-up mouse events. One test opens and closes
 * the editor a hundred times with a drag still unfinished. The other follows an edit from the
 * board through the state tree to the processor and back to the curve drawn behind, then undoes
 * it. The fixture shares the board with the editor's content, and messages are delivered by hand
 * where a check depends on them.
 */
#include "TarneloCurveBoard.h"

#include "dsp/curves/CurveJson.h"
#include "dsp/curves/CurveOperations.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "products/ProductFixture.h"
#include "support/MouseEvents.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

namespace
{
using velqo::gui::components::CurveBoard;
using velqo::test::makeMouseEvent;

/** Tarnelo with the curve board as its editor's content. */
class TarneloCurveBoard : public velqo::test::ProductFixture<VELQOAudioProcessor>
{
protected:
    void open()
    {
        board = velqo::test::makeTarneloCurveBoard (processor);
        editor = velqo::test::makeTarneloBoardEditor (processor, board);
    }

    void close()
    {
        // The editor's content holds a share of the board, so the board itself goes only when both
        // pointers are reset.
        editor.reset();
        board.reset();
    }

    static void deliverMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    /** A drag on the editor from one normalised point to another, left pressed. */
    void startDrag (juce::Point<float> from, juce::Point<float> to)
    {
        // No mouseUp follows, so close() meets a gesture in progress.
        auto& curveEditor = board->getEditor();
        curveEditor.mouseDown (makeMouseEvent (curveEditor, curveEditor.toPixel (from)));
        curveEditor.mouseDrag (makeMouseEvent (curveEditor, curveEditor.toPixel (to)));
    }

    // Declared before the editor so that the editor is destroyed first when a test ends without
    // close(). Both go before the processor, which belongs to the base class.
    std::shared_ptr<CurveBoard> board;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (TarneloCurveBoard, OpensQuicklyAndSurvivesAHundredCyclesClosedMidGesture)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    open();
    const auto openMs = juce::Time::getMillisecondCounterHiRes() - start;
    RecordProperty ("firstOpenMs", juce::String (openMs, 1).toStdString());
    // Sanitizers slow the code down, so the time limit holds only without them.
    if (! velqo::test::underSanitizer)
    {
        EXPECT_LT (openMs, 200.0);
    }
    EXPECT_FALSE (board->getBounds().isEmpty());
    close();

    for (int cycle = 0; cycle < 100; ++cycle)
    {
        open();
        // Puts a point back at (0.5, 0.5), where the drag below starts.
        board->getEditor().setCurve ({ { 0.0f, 0.5f }, { 0.5f, 0.5f }, { 1.0f, 0.5f } });
        // The target's y climbs from 0.2 in the first cycle to 0.695 in the last.
        startDrag ({ 0.5f, 0.5f }, { 0.5f, 0.2f + 0.005f * static_cast<float> (cycle) });

        // Every other cycle the presets menu is being built when it closes.
        if (cycle % 2 == 1)
        {
            ASSERT_TRUE (board->getController (1).makePresetsMenu().has_value());
        }

        close();
        // Delivering only in every tenth cycle lets messages outlive the boards that were open
        // when they were posted.
        if (cycle % 10 == 0)
            deliverMessages();
    }

    deliverMessages();
}

TEST_F (TarneloCurveBoard, EditsReachTheProcessorAndItsAppliedCurveIsDrawnBehind)
{
    prepare (48000.0, 512);
    processor.getParameter (velqo::CurveBoard_Position_X).setValueNotifyingHost (0.0f);
    processor.getParameter (velqo::CurveBoard_Position_Y).setValueNotifyingHost (1.0f);
    open();
    deliverMessages();   // the processor clears its undo history once it is built

    board->getEditor().mouseDoubleClick (makeMouseEvent (board->getEditor(), board->getEditor().toPixel ({ 0.5f, 0.9f }), 2));
    deliverMessages();
    // Read from the state tree rather than the board, which shows that the edit was stored.
    const auto edited = velqo::utilities::varToCurve (processor.getOrCreateStateChild (velqo::curveBoard)["curveA"]).getCurve();
    ASSERT_EQ (edited.size(), 3u);

    processBlock ([this] (juce::int64 n) { return sine (n); });
    EXPECT_EQ (processor.getCurves().getBank().getCurrentCurve (0), edited) << "the curve reached the audio side";

    // The frame after the block shows the curve the processor applies.
    editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // The snapshot is thrown away. It serves to make the editor paint before the background curve
    // is read.
    const auto shown = board->getEditor().getBackgroundCurveA();
    EXPECT_EQ (shown, processor.getCurves().getMixedCurve());
    EXPECT_NEAR (velqo::utilities::valueAt (shown, 0.5f), velqo::utilities::valueAt (processor.getCurves().getMixedCurve(), 0.5f), 1.0e-6f);

    // An undo reaches the processor too.
    ASSERT_TRUE (processor.getUndoManager().undo());
    // Messages come before the block, so the undone curve can reach the processor before the audio
    // side is checked for its two points.
    deliverMessages();
    processBlock ([this] (juce::int64 n) { return sine (n); });
    EXPECT_EQ (processor.getCurves().getBank().getCurrentCurve (0).size(), 2u);
}
} // namespace
