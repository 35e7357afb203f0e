/*
 * Tests the editor's header: how it divides its width, its help button, its update mark and its
 * OpenGL mark. Clicks travel through the message queue, so those tests run the dispatch loop
 * before they look at the result. The marks are checked by painting into an image by hand, because
 * their state changes during painting.
 */
#include "EditorFixture.h"

#include "gui/skins/GUIScale.h"

namespace velqo::test
{
namespace
{
class HeaderTest : public EditorFixture
{
};

TEST_F (HeaderTest, SlotsFromBothEndsWithThePresetBarBetween)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> settings, help, presetBar, undoRedo, randomiser, bypass;
    };
    // With slots as wide as the header is high, 400 x 40 gives settings and help 80 pixels on the
    // left. From the right come bypass (40), randomiser (160) and undo/redo (80), which starts at
    // 120. Of the 40 pixels left from 80 to 120, the preset bar gets the last 20. At width 200,
    // bypass keeps its 40 and the randomiser takes the remaining 80 of its 160.
    const Case cases[] {
        { 400, 40, { 0, 0, 40, 40 }, { 40, 0, 40, 40 }, { 100, 0, 20, 40 }, { 120, 0, 80, 40 }, { 200, 0, 160, 40 }, { 360, 0, 40, 40 } },
        // Too narrow: the later slots take what is left, down to nothing.
        { 200, 40, { 0, 0, 40, 40 }, { 40, 0, 40, 40 }, { 80, 0, 0, 40 }, { 80, 0, 0, 40 }, { 80, 0, 80, 40 }, { 160, 0, 40, 40 } },
        { 60, 40, { 0, 0, 40, 40 }, { 40, 0, 20, 40 }, { 60, 0, 0, 40 }, { 60, 0, 0, 40 }, { 60, 0, 0, 40 }, { 60, 0, 0, 40 } },
    };
    auto& header = openEditor().getHeader();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        header.setSize (c.width, c.height);
        EXPECT_EQ (header.getSettings().getBounds(), c.settings);
        EXPECT_EQ (header.getHelpButton().getBounds(), c.help);
        EXPECT_EQ (header.getPresetBar().getBounds(), c.presetBar);
        EXPECT_EQ (header.getUndoRedo().getBounds(), c.undoRedo);
        EXPECT_EQ (header.getRandomiser().getBounds(), c.randomiser);
        EXPECT_EQ (header.getBypass().getBounds(), c.bypass);
    }
}

TEST_F (HeaderTest, HelpButtonTogglesHelpModeAndItsTint)
{
    auto& e = openEditor();
    auto& help = e.getHeader().getHelpButton();
    // Help mode must start off, or the first click would turn it off and the checks below would be
    // reversed.
    ASSERT_FALSE (e.areTooltipsEnabled());
    help.triggerClick();
    // triggerClick() posts a message rather than clicking at once, so the loop must run before the
    // effect can be seen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (e.areTooltipsEnabled());
    EXPECT_TRUE (e.getTooltipMask().getMessage().isVisible());
    help.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (e.areTooltipsEnabled());
}

TEST_F (HeaderTest, UpdateMarkFollowsTheFlagAtTheNextPaint)
{
    auto& e = openEditor();
    auto& settings = e.getHeader().getSettings();
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    // Calls the component's own paint directly, so no window is needed and nothing is painted
    // between the steps.
    const auto paint = [&] { juce::Graphics g (image); settings.paint (g); };

    paint();
    EXPECT_FALSE (settings.isUpdateShown());
    e.getHeader().setUpdateAvailable (true);
    EXPECT_FALSE (settings.isUpdateShown());
    paint();
    EXPECT_TRUE (settings.isUpdateShown());
    // A new skin applies its own update picture at the next paint.
    e.setSkin ("Bright", false, false);
    // Changing the skin drops the shown state although the flag is still set; the next paint
    // brings it back.
    EXPECT_FALSE (settings.isUpdateShown());
    paint();
    EXPECT_TRUE (settings.isUpdateShown());
    e.getHeader().setUpdateAvailable (false);
    paint();
    EXPECT_FALSE (settings.isUpdateShown());
}

TEST_F (HeaderTest, OpenGLMarkIsOnePixelAtTheTopRight)
{
    auto& header = openEditor().getHeader();
    header.setSize (100, 32);
    // The inactive pass comes first and proves that the pixel is otherwise transparent. Each pass
    // uses a fresh cleared image, so no mark carries over.
    for (const auto active : { false, true })
    {
        gui::setOpenGLActive (active);
        juce::Image image (juce::Image::ARGB, 100, 32, true);
        juce::Graphics g (image);
        header.paint (g);
        // In a 100 pixel wide header the last column is 99. The neighbour at 98 must stay empty,
        // which limits the mark's width to one pixel.
        EXPECT_EQ (image.getPixelAt (99, 0).getAlpha(), active ? 0x1A : 0);
        EXPECT_EQ (image.getPixelAt (98, 0).getAlpha(), 0);
    }
    // The flag is not part of the fixture, so it is switched back here for later tests. The checks
    // above are EXPECTs and do not leave the test early.
    gui::setOpenGLActive (false);
}
} // namespace
} // namespace velqo::test
