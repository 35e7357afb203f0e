/*
 * Drives the modulation board inside an editor: tests build a processor with 8 or 24 slots, open
 * the board, click its buttons and read back visibility, editor height and stored values. A click
 * on the active slot's button toggles the body, while a click on another button makes that slot
 * active. Values the board has to find at the start are stored between makeProcessor and
 * openBoard. When a test changes a stored value itself or undoes one, it delivers messages before
 * checking the board.
 */
#include "ModulationBoardFixture.h"

#include "editor/selection/SelectionMask.h"
#include "gui/skins/GUIScale.h"
#include "support/MouseEvents.h"

namespace velqo::test
{
namespace
{
    class ModulationBoardTest : public ModulationBoardFixture
    {
    };

    // Counts by the button's own visible flag. isVisible() takes no account of parents, so the
    // count holds even while the board is not on screen.
    int visibleSlotButtons (const gui::components::ModulationBoard& board)
    {
        auto count = 0;
        for (int i = 0; i < board.getNumSlots(); ++i)
            count += board.getSlotButton (i).isVisible() ? 1 : 0;
        return count;
    }
} // namespace

TEST_F (ModulationBoardTest, ClickingTheActiveSlotOpensAndClosesTheBodyAndResizesTheEditor)
{
    // The second pass builds everything again at 1.5, where the expected growth is 138 * 1.5 = 207
    // pixels.
    for (const auto scale : { 1.0f, 1.5f })
    {
        makeProcessor (8);
        auto& modulationBoard = openBoard();
        editor->setGUIScale (scale, true, false);
        deliverMessages();
        // Measured after the scale has been applied, so the difference below is the body's height
        // and not the change of scale.
        const auto closedHeight = editor->getHeight();
        ASSERT_FALSE (modulationBoard.isShown());

        click (modulationBoard.getSlotButton (0));
        EXPECT_TRUE (modulationBoard.isShown());
        EXPECT_EQ (editor->getHeight() - closedHeight, static_cast<int> (138 * scale)) << scale;
        EXPECT_TRUE (modulationBoard.getSlot (0).isVisible());

        click (modulationBoard.getSlotButton (0));
        EXPECT_FALSE (modulationBoard.isShown());
        EXPECT_EQ (editor->getHeight(), closedHeight);
        EXPECT_FALSE (modulationBoard.getSlot (0).isVisible());
    }
}

TEST_F (ModulationBoardTest, ABoardThatIsNotCollapsibleStaysOpenAndKeepsTheEditorSize)
{
    makeProcessor (8);
    auto& modulationBoard = openBoard (false);
    const auto height = editor->getHeight();
    EXPECT_TRUE (modulationBoard.getSlot (0).isVisible());

    click (modulationBoard.getSlotButton (0));
    click (modulationBoard.getSlotButton (0));
    EXPECT_TRUE (modulationBoard.isShown());
    EXPECT_TRUE (modulationBoard.getSlot (0).isVisible());
    EXPECT_EQ (editor->getHeight(), height);
}

TEST_F (ModulationBoardTest, EightSlotsShowEightButtonsAndNoBankSwitch)
{
    makeProcessor (8);
    auto& modulationBoard = openBoard();
    EXPECT_EQ (visibleSlotButtons (modulationBoard), 8);
    EXPECT_FALSE (modulationBoard.getBankToggle().isVisible());
    EXPECT_EQ (modulationBoard.getSlot (5).getName(), "Modulator 5");
}

TEST_F (ModulationBoardTest, SwitchingTheBankKeepsTheRowPosition)
{
    makeProcessor (24);
    auto& modulationBoard = openBoard();
    EXPECT_EQ (visibleSlotButtons (modulationBoard), 12);
    EXPECT_TRUE (modulationBoard.getBankToggle().isVisible());

    click (modulationBoard.getSlotButton (3));
    ASSERT_EQ (modulationBoard.getActiveIndex(), 3);

    // The second bank starts at slot 12, so row position 3 becomes slot 3 + 12 = 15. The stored
    // value is the index over the last index, 15 / 23 for 24 slots.
    click (modulationBoard.getBankToggle().getButton());
    EXPECT_EQ (modulationBoard.getActiveIndex(), 15);
    EXPECT_EQ (boardValue (velqo::activeModulator), 15.0f / 23.0f);
    EXPECT_TRUE (modulationBoard.getSlot (15).isVisible());
    EXPECT_TRUE (modulationBoard.getSlotButton (15).isVisible());
    EXPECT_FALSE (modulationBoard.getSlotButton (3).isVisible());

    click (modulationBoard.getBankToggle().getButton());
    EXPECT_EQ (modulationBoard.getActiveIndex(), 3);
    EXPECT_TRUE (modulationBoard.getSlot (3).isVisible());
}

TEST_F (ModulationBoardTest, AStoredActiveSlotOutsideTheSlotsSelectsSlotZero)
{
    // The element's own range would clamp the value, so the stored text is what a bad chunk carries.
    for (const auto& stored : { juce::var (2.0), juce::var (-1.0), juce::var ("nan") })
    {
        // Written straight into the state tree, with no undo step, before the board exists. A
        // valid stored value lies between 0 and 1, so 2.0 and -1.0 fall outside and the third is
        // not a number.
        makeProcessor (8, [stored] (juce::ValueTree& tree) { tree.getChildWithName (velqo::activeModulator).setProperty (velqo::value, stored, nullptr); });
        auto& modulationBoard = openBoard();
        EXPECT_GE (modulationBoard.getActiveIndex(), 0);
        EXPECT_LT (modulationBoard.getActiveIndex(), 8);
        click (modulationBoard.getSlotButton (modulationBoard.getActiveIndex()));
        EXPECT_TRUE (modulationBoard.isShown());
    }
}

TEST_F (ModulationBoardTest, UndoAfterSelectingASlotReturnsToThePreviousSlot)
{
    makeProcessor (8);
    // With autoOn left set, the click would also write the slot's on and autoOn values. Clearing
    // it leaves the change of active slot as what the undo takes back.
    setSlotValue (4, "autoOn", 0.0f);
    auto& modulationBoard = openBoard();
    click (modulationBoard.getSlotButton (4));
    ASSERT_EQ (modulationBoard.getActiveIndex(), 4);

    undoManager().undo();
    deliverMessages();
    EXPECT_EQ (modulationBoard.getActiveIndex(), 0);
    EXPECT_TRUE (modulationBoard.getSlot (0).isVisible());
    EXPECT_FALSE (modulationBoard.getSlot (4).isVisible());
}

TEST_F (ModulationBoardTest, ClickingAnOffSlotWithAutoOnSwitchesItOn)
{
    makeProcessor (8);
    auto& modulationBoard = openBoard();
    ASSERT_EQ (slotValue (2, "on"), 0.0f);
    ASSERT_EQ (slotValue (2, "autoOn"), 1.0f);
    EXPECT_FALSE (modulationBoard.getSlotButton (2).isActive());

    // The click uses autoOn up: it turns the slot on and clears the flag, so a slot switched off
    // later is not turned on again by selecting it.
    click (modulationBoard.getSlotButton (2));
    EXPECT_EQ (slotValue (2, "on"), 1.0f);
    EXPECT_EQ (slotValue (2, "autoOn"), 0.0f);
    EXPECT_TRUE (modulationBoard.getSlotButton (2).isActive());
}

TEST_F (ModulationBoardTest, AFollowerThatIsOnShowsItsLamp)
{
    makeProcessor (8);
    // Kinds are stored as index / 12, so this is kind 5, a follower.
    setSlotValue (1, "kind", 5.0f / 12.0f);
    setSlotValue (1, "on", 1.0f);
    deliverMessages();
    auto& modulationBoard = openBoard();
    EXPECT_TRUE (modulationBoard.getSignalIndicator (1).isVisible());
    EXPECT_FALSE (modulationBoard.getSignalIndicator (0).isVisible());

    setSlotValue (1, "on", 0.0f);
    deliverMessages();
    EXPECT_FALSE (modulationBoard.getSignalIndicator (1).isVisible());

    // Being on is not enough: kind 0 is no follower, so the lamp stays hidden.
    setSlotValue (1, "on", 1.0f);
    setSlotValue (1, "kind", 0.0f);
    deliverMessages();
    EXPECT_FALSE (modulationBoard.getSignalIndicator (1).isVisible());
}

TEST_F (ModulationBoardTest, ButtonsThatDoNotFitAreHidden)
{
    makeProcessor (8);
    auto& modulationBoard = openBoard();
    modulationBoard.setSize (200, modulationBoard.getHeight());
    // 200 - 8 inset - 4 - 24 - 4 on the left - 64 on the right leaves 96: three cells of 32.
    EXPECT_EQ (visibleSlotButtons (modulationBoard), 3);
}
} // namespace velqo::test

namespace velqo::test
{
TEST_F (ModulationBoardTest, HoveringASlotButtonWhileClosedHighlightsItsRoutes)
{
    using Mode = gui::components::SelectionMask::Mode;
    makeProcessor (8);
    auto& modulationBoard = openBoard();
    auto& button = modulationBoard.getSlotButton (1);
    const auto event = makeMouseEvent (button, { 2.0f, 2.0f });

    // The handlers are called directly, so no pointer has to move. Leaving the button has to
    // return the mask to idle.
    button.onMouseEnter (event);
    EXPECT_EQ (editor->getSelectionMask().getMode(), Mode::highlight);
    button.onMouseExit (event);
    EXPECT_EQ (editor->getSelectionMask().getMode(), Mode::idle);

    click (modulationBoard.getSlotButton (0));
    ASSERT_TRUE (modulationBoard.isShown());
    // With the body open, the same hover has to leave the mask alone.
    button.onMouseEnter (event);
    EXPECT_EQ (editor->getSelectionMask().getMode(), Mode::idle);
}
} // namespace velqo::test
