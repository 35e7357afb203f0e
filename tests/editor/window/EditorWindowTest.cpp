/*
 * Puts the editor into a window to check closing it under an open menu and the hint for a resting
 * mouse. Both tests take the editor out before the window goes, since the fixture owns it.
 */
#include "EditorFixture.h"

#include "WindowTestSupport.h"

namespace velqo::test
{
namespace
{
class EditorWindowTest : public EditorFixture
{
};

TEST_F (EditorWindowTest, ClosesWithItsSettingsMenuOpen)
{
    auto& e = openEditor();
    {
        TestWindow window (e, e.getWidth(), e.getHeight());
        window.click (e.getHeader().getSettings().getButton());
        // The test window is the first desktop component; a second one is the menu.
        ASSERT_TRUE (waitFor ([] { return juce::Desktop::getInstance().getNumComponents() > 1; })) << "no menu was shown";
        // A host closes the window with the menu still up.
        window.get().removeChildComponent (&e);
        editor.reset();
        TestWindow::wait();
    }
    // Returns true only if a menu was still active, so the menu has outlived its editor here.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (waitFor ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
}

TEST_F (EditorWindowTest, HelpModeShowsTheHintOfTheRestingMouse)
{
    globalSettings().setProperty ("tooltipsEnabled", true, nullptr);
    auto& e = openEditor();
    TestWindow window (e, e.getWidth(), e.getHeight());
    auto& undo = e.getHeader().getUndoRedo().getUndoButton();
    const auto centre = window.get().getLocalPoint (&undo, undo.getLocalBounds().getCentre()).toFloat();
    window.get().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, {},
                                               juce::MouseInputSource::defaultPressure,
                                               juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    // Sleeping blocks the message thread, so no timer can run meanwhile and the hover check is
    // called by hand.
    juce::Thread::sleep (300);
    e.getTooltipMask().checkHover();
    EXPECT_TRUE (e.getTooltipMask().getMessage().isVisible());
    EXPECT_EQ (e.getTooltipMask().getMessage().text, "Undo");
    // The header is at the top: the bubble takes the bottom strip.
    EXPECT_EQ (e.getTooltipMask().getMessage().getBounds(), e.getTooltipMask().getBottomArea().toNearestInt());
    window.get().removeChildComponent (&e);
}
} // namespace
} // namespace velqo::test
