/*
 * Places a curve board in a real window and checks how it behaves when it is destroyed with a menu
 * or a drag still active, and when a click lands outside its editor. SetUp builds the skins,
 * parameters, holder and window once per test, and open then adds a board, which a test may do
 * repeatedly over the same tree and parameters. Menus and clicks go through the message loop, so
 * the tests wait for a condition or a short time before they check results.
 */
#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "editor/curves/CurveBoard.h"
#include "gui/lookandfeel/LookAndFeel.h"
#include "gui/skins/SkinAccess.h"

#include "WindowTestSupport.h"

#include <memory>

namespace velqo::test
{
namespace
{
using gui::components::CurveBoard;

/** Four solo and two pad parameters, a curve board over a tree of its own,
    in a real window, drawn by the framework look and feel. */
class CurveBoardWindow : public ::testing::Test
{
protected:
    // The skins come first because the look and feel is made from the current skin's name. The
    // parameter names used here are the ones open looks up, so both places must change together.
    void SetUp() override
    {
        ASSERT_TRUE (gui::loadSkins().wasOk());
        lookAndFeel = std::make_unique<gui::LookAndFeel> (gui::getCurrentSkinName(), 1.0f, 0);
        utilities::AudioParameterLayout layout;
        for (int i = 0; i < 4; ++i)
            utilities::addBoolParameter (layout, "solo" + juce::String (i), "Solo", false);
        utilities::addFloatParameter (layout, "padX", "X", { 0.0f, 1.0f }, 0.5f);
        utilities::addFloatParameter (layout, "padY", "Y", { 0.0f, 1.0f }, 0.5f);
        utilities::addBypassParameter (layout);
        parameters = std::make_unique<utilities::AudioParameterValueTree> (processor, &undoManager, "BOARD", std::move (layout));
        holder.setSize (420, 200);
        holder.setLookAndFeel (lookAndFeel.get());
        window = std::make_unique<TestWindow> (holder, 420, 200);
    }

    // Runs from the users to what they use: menus and board go before the window, and the holder
    // lets go of the look and feel before that is deleted. The skins are released last.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        TestWindow::wait();
        board.reset();
        window.reset();
        holder.setLookAndFeel (nullptr);
        lookAndFeel.reset();
        gui::releaseSkins();
    }

    void open()
    {
        auto* p = parameters.get();
        board = std::make_unique<CurveBoard> (
            &undoManager, tree, std::array { p->getParameter ("solo0"), p->getParameter ("solo1"), p->getParameter ("solo2"), p->getParameter ("solo3") },
            std::pair { p->getParameter ("padX"), p->getParameter ("padY") }, CurveBoard::CurveCallback {}, CurveBoard::PullCallback {},
            CurveBoard::PullCallback {}, [] { return false; }, CurveBoard::Mapping {}, CurveBoard::Mapping {});
        // The holder does not own the board; the unique_ptr does, and deleting the board also
        // takes it out of the holder.
        holder.addAndMakeVisible (*board);
        board->setBounds (0, 0, 420, 152);
    }

    // JUCE gives its popup menu windows the component name "menu" and puts them on the desktop, so
    // counting by name finds the open ones.
    static int countMenuWindows()
    {
        int menus = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->getName() == "menu")
                ++menus;
        return menus;
    }

    utilities::AudioParameterValueTree::DummyAudioProcessor processor;
    juce::UndoManager undoManager;
    std::unique_ptr<utilities::AudioParameterValueTree> parameters;
    juce::ValueTree tree = CurveBoard::makeState (CurveBoard::getDefaultCurve());
    std::unique_ptr<gui::LookAndFeel> lookAndFeel;
    juce::Component holder;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<CurveBoard> board;
};

TEST_F (CurveBoardWindow, ClosingWithThePresetsMenuOpenOrADragGoingOnIsSafe)
{
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        open();
        // Declared outside the branch because this counted reference has to keep the item alive
        // after both its menu and the board are gone. It stays null in the odd cycles.
        juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> item;

        if (cycle % 2 == 0)
        {
            // The menu is shown, and one of its items kept, as a click on it would find it.
            window->click (board->getController (static_cast<std::size_t> (cycle / 2 % 4)).getPresetsButton());
            // Even cycles 0, 2, 4, 6 use the controllers 0, 1, 2, 3, and cycle 8 starts again at
            // 0. The board must not go before the menu is really on screen, or the case would not
            // be tested.
            ASSERT_TRUE (waitFor ([] { return countMenuWindows() > 0; })) << "cycle " << cycle;
            auto menu = board->getController (0).makePresetsMenu();
            juce::PopupMenu::MenuItemIterator it (*menu);
            ASSERT_TRUE (it.next());
            item = it.getItem().customComponent;
        }
        else
        {
            window->click (board->getEditor());
            auto& editor = board->getEditor();
            // No mouseUp follows, so the board is deleted in the middle of the drag.
            editor.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), editor.toPixel ({ 0.0f, 0.5f }), {},
                                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, juce::Time::getCurrentTime(),
                                                editor.toPixel ({ 0.0f, 0.5f }), juce::Time::getCurrentTime(), 1, false));
        }

        board.reset();

        // A click on an item of a menu whose board has gone does nothing.
        if (item != nullptr)
            item->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                             item.get(), item.get(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));

        ASSERT_TRUE (waitFor ([] { return countMenuWindows() == 0; })) << "the menu closes with its board, cycle " << cycle;
    }
}

TEST_F (CurveBoardWindow, AClickOutsideTheEditorDropsThePendingRange)
{
    open();
    auto& editor = board->getEditor();
    editor.setPendingRange (gui::components::CurveEditor::Range { { 0.3f, 0.5f }, { 0.6f, 0.5f } }, gui::components::CurveEditor::Segment { 0, 1 });
    ASSERT_TRUE (editor.isWatchingClicksOutside());

    // The pad belongs to the same board but lies outside the editor, so this shows that the editor
    // notices clicks on its neighbours too.
    window->click (board->getPad());
    TestWindow::wait();
    EXPECT_FALSE (editor.getPendingRange().has_value());
    EXPECT_FALSE (editor.isWatchingClicksOutside());
}
} // namespace
} // namespace velqo::test
