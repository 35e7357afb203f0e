/*
 * Tests the undo and redo buttons in the header against the processor's undo manager. Steps are
 * recorded on a separate value tree, so the history grows without touching the plugin's state. The
 * buttons catch up with the history while messages are dispatched, so most checks come after
 * running the loop for a while.
 */
#include "EditorFixture.h"

namespace velqo::test
{
namespace
{
class UndoRedoTest : public EditorFixture
{
protected:
    /** One undoable step on the processor's undo manager. */
    void record (int value)
    {
        auto& undo = processor->getUndoManager();
        // Starts a new transaction so that one undo takes back one call. Pass a different value
        // each time, as setting an equal one records nothing.
        undo.beginNewTransaction();
        tree.setProperty ("v", value, &undo);
    }

    juce::ValueTree tree { "t" };
};

TEST_F (UndoRedoTest, SplitsItsWidthInTwo)
{
    auto& undoRedo = openEditor().getHeader().getUndoRedo();
    undoRedo.setSize (101, 40);
    EXPECT_EQ (undoRedo.getUndoButton().getBounds(), juce::Rectangle<int> (0, 0, 50, 40));
    // An odd width gives the spare pixel to redo: 101 splits into 50 and 51, with no gap.
    EXPECT_EQ (undoRedo.getRedoButton().getBounds(), juce::Rectangle<int> (50, 0, 51, 40));
}

TEST_F (UndoRedoTest, ButtonsFollowTheHistory)
{
    auto& undoRedo = openEditor().getHeader().getUndoRedo();
    auto& undo = processor->getUndoManager();
    // Starts from an empty history, whatever opening the editor recorded; the direct update then
    // needs no waiting.
    undo.clearUndoHistory();
    undoRedo.update (true);
    EXPECT_FALSE (undoRedo.getUndoButton().isActive());
    EXPECT_FALSE (undoRedo.getRedoButton().isActive());

    record (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_TRUE (undoRedo.getUndoButton().isActive());
    EXPECT_FALSE (undoRedo.getRedoButton().isActive());

    // The wait after it covers both the posted click and the refresh of the buttons.
    undoRedo.getUndoButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_TRUE (undoRedo.getRedoButton().isActive());

    // A new change after an undo clears the redo step.
    record (2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_FALSE (undoRedo.getRedoButton().isActive());
    EXPECT_TRUE (undoRedo.getUndoButton().isActive());
}
} // namespace
} // namespace velqo::test
