/*
 * Covers the switch between patches A and B: its layout, its callbacks and the picture that slides
 * across when a patch is copied. A click on the inactive patch's button reaches onSwitch, and the
 * copy button reports the inactive patch through onCopy. Each direction has its own picture, and
 * getCopyAnimation returns the one for the current position. The animation test paints by hand
 * after each click or wait, before it reads the picture's place and alpha.
 */
#include "editor/presets/PatchSwitch.h"
#include "gui/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using velqo::gui::components::PatchSwitch;
using Position = PatchSwitch::Position;

namespace
{
class PatchSwitchTest : public velqo::test::SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without skins.
        ASSERT_TRUE (velqo::gui::loadSkins().wasOk());
    }

    static void click (juce::Button& button)
    {
        // triggerClick posts the click instead of running it, so the message loop has to run
        // before the callbacks can be checked.
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    static void paint (PatchSwitch& patchSwitch)
    {
        // At least 1 by 1 pixel, so that the image is valid even for a switch without a size.
        juce::Image image (juce::Image::ARGB, std::max (1, patchSwitch.getWidth()), std::max (1, patchSwitch.getHeight()), true);
        juce::Graphics g (image);
        patchSwitch.paint (g);
    }
};

TEST_F (PatchSwitchTest, TheButtonsTakeAThirdEachAndTheCopyButtonTheRest)
{
    struct Case
    {
        int width;
        int a, copy, b;
    };

    PatchSwitch patchSwitch ("A", "B", Position::A);

    // What rounding leaves over goes to the copy button: at 100 the sides get 100 / 3 = 33 and
    // copy gets 34. At 2 the sides shrink to 0 and copy takes both pixels.
    for (const auto [width, a, copy, b] : { Case { 10, 3, 4, 3 }, Case { 90, 30, 30, 30 }, Case { 100, 33, 34, 33 }, Case { 2, 0, 2, 0 } })
    {
        patchSwitch.setSize (width, 30);
        EXPECT_EQ (patchSwitch.getButtonA().getBounds(), juce::Rectangle<int> (0, 0, a, 30)) << width;
        EXPECT_EQ (patchSwitch.getCopyButton().getBounds(), juce::Rectangle<int> (a, 0, copy, 30)) << width;
        EXPECT_EQ (patchSwitch.getButtonB().getBounds(), juce::Rectangle<int> (a + copy, 0, b, 30)) << width;
        // With A active, the resting picture lies exactly on A's button.
        EXPECT_EQ (patchSwitch.getCopyAnimation().getBounds(), patchSwitch.getButtonA().getBounds()) << width;
    }
}

TEST_F (PatchSwitchTest, OnlyTheOtherPatchSwitchesAndCopyGoesToIt)
{
    struct Case
    {
        Position initial;
        bool aActive;
        Position copyTarget;
        Position switchTarget;
    };

    for (const auto [initial, aActive, copyTarget, switchTarget] :
         { Case { Position::A, true, Position::B, Position::B }, Case { Position::B, false, Position::A, Position::A } })
    {
        PatchSwitch patchSwitch ("A", "B", initial);
        patchSwitch.setSize (90, 30);
        std::vector<Position> switches, copies;
        patchSwitch.onSwitch = [&] (Position p) { switches.push_back (p); };
        patchSwitch.onCopy = [&] (Position p) { copies.push_back (p); };

        EXPECT_EQ (patchSwitch.getButtonA().isActive(), aActive);
        EXPECT_EQ (patchSwitch.getButtonB().isActive(), ! aActive);
        EXPECT_EQ (patchSwitch.getCopyButton().isActive(), aActive);
        EXPECT_TRUE (patchSwitch.getCopyButton().getTooltip().startsWith (aActive ? "#Copy Patch A to Patch B" : "#Copy Patch B to Patch A"));
        EXPECT_TRUE ((aActive ? patchSwitch.getButtonA() : patchSwitch.getButtonB()).getTooltip().startsWith ("#Active Patch\n"));
        EXPECT_TRUE ((aActive ? patchSwitch.getButtonB() : patchSwitch.getButtonA()).getTooltip().startsWith ("#Inactive Patch\n"));

        click (aActive ? patchSwitch.getButtonA() : patchSwitch.getButtonB()); // the current patch
        EXPECT_TRUE (switches.empty());

        click (aActive ? patchSwitch.getButtonB() : patchSwitch.getButtonA());
        EXPECT_EQ (switches, std::vector<Position> { switchTarget });

        click (patchSwitch.getCopyButton());
        EXPECT_EQ (copies, std::vector<Position> { copyTarget });
    }
}

TEST_F (PatchSwitchTest, TheCopyPictureSlidesToTheOtherPatchAndFadesWithinAQuarterSecond)
{
    PatchSwitch patchSwitch ("A", "B", Position::A);
    patchSwitch.setSize (90, 30);

    click (patchSwitch.getCopyButton());
    paint (patchSwitch);
    EXPECT_TRUE (patchSwitch.isCopyAnimating());
    // At width 90 A's button ends at 30 and B's starts at 60, so an x below 30 means that the
    // picture is still near its start.
    EXPECT_LT (patchSwitch.getCopyAnimation().getX(), 30);
    EXPECT_GT (patchSwitch.getCopyAnimation().getAlpha(), 0.5f);

    // sleep can last longer than asked, so the bounds after it are one-sided.
    juce::Thread::sleep (130);
    paint (patchSwitch);
    EXPECT_GT (patchSwitch.getCopyAnimation().getX(), 20);
    EXPECT_LT (patchSwitch.getCopyAnimation().getAlpha(), 0.6f);

    // A second copy restarts from the active button.
    click (patchSwitch.getCopyButton());
    paint (patchSwitch);
    EXPECT_LT (patchSwitch.getCopyAnimation().getX(), 30);

    // 270 ms is past the quarter second of the animation, so the next paint has to end it.
    juce::Thread::sleep (270);
    paint (patchSwitch);
    EXPECT_FALSE (patchSwitch.isCopyAnimating());
    EXPECT_FLOAT_EQ (patchSwitch.getCopyAnimation().getAlpha(), 0.0f);
}

TEST_F (PatchSwitchTest, SwitchingToBTurnsTheCopyPictureAround)
{
    PatchSwitch patchSwitch ("A", "B", Position::A);
    patchSwitch.setSize (90, 30);
    auto& aToB = patchSwitch.getCopyAnimation();

    patchSwitch.setPosition (Position::B, false);
    auto& bToA = patchSwitch.getCopyAnimation();

    EXPECT_NE (&aToB, &bToA);
    EXPECT_FALSE (aToB.isVisible());
    EXPECT_TRUE (bToA.isVisible());
    EXPECT_EQ (bToA.getBounds(), patchSwitch.getButtonB().getBounds());
    // Both start as true, so a false read back has to come from the picture. It lies on top of the
    // button, and clicks have to pass through to it.
    bool self = true, children = true;
    bToA.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}
} // namespace
