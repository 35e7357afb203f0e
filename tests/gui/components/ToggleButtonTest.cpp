/*
 * Checks a ToggleButton over its three kinds of source: a parameter, a juce::Value and a tree node
 * with undo. Tests change the source or the button, then compare the shown state, the onToggle
 * calls, the gestures or undo steps and the drawn pixels. Clicks made with triggerClick and
 * changes of a juce::Value arrive through the message queue, so deliverMessages has to run before
 * their effect is checked. Colours are looked up by key in the current skin.
 */
#include "WidgetFixture.h"

#include "gui/components/ToggleButton.h"
#include "gui/utilities/ComponentProperties.h"

#include <vector>

using namespace velqo::gui::components;
using velqo::test::WidgetFixture;

namespace
{
class ToggleButtonTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        lookAndFeel = makeLookAndFeel();
    }

    /** Presses and holds the toggle's button with the mouse. */
    static void press (ToggleButton& toggle) { static_cast<juce::Component&> (toggle.getButton()).mouseDown (mouseEvent (toggle.getButton(), { 2.0f, 2.0f })); }
    // Button keeps its mouse handlers protected, so press and release go through Component. The
    // point lies inside the button, where a release counts as a click.
    static void release (ToggleButton& toggle) { static_cast<juce::Component&> (toggle.getButton()).mouseUp (mouseEvent (toggle.getButton(), { 2.0f, 2.0f })); }

    velqo::test::TestParameters parameters;
    const ToggleButton::Style power { "power_on", "power_off" };
};

struct ParameterCase
{
    const char* description;
    bool inverted;
    float initialValue;
    bool shownAtConstruction;
    float laterValue;
    bool shownAfterChange;
};

class ParameterToggleTest : public ToggleButtonTest, public ::testing::WithParamInterface<ParameterCase>
{
};

TEST_P (ParameterToggleTest, ShowsTheParameterAtConstructionAndAfterChanges)
{
    const auto& c = GetParam();
    auto& parameter = parameters.get ("gain");
    // Set before the toggle exists, so the first check covers the value read at construction, not
    // a change notice.
    parameter.setValueNotifyingHost (c.initialValue);

    ToggleButton toggle (parameter, power, false, c.inverted, &parameters.undoManager);
    EXPECT_EQ (toggle.getToggleState(), c.shownAtConstruction);

    std::vector<bool> toggled;
    toggle.onToggle = [&] (bool on) { toggled.push_back (on); };
    parameter.setValueNotifyingHost (c.laterValue);
    deliverMessages();

    EXPECT_EQ (toggle.getToggleState(), c.shownAfterChange);
    EXPECT_EQ (toggled, std::vector<bool> { c.shownAfterChange });
}

INSTANTIATE_TEST_SUITE_P (Toggle, ParameterToggleTest,
                          ::testing::Values (ParameterCase { "any value but 0 is on at first, 0.5 on later", false, 0.3f, true, 0.3001f, false },
                                             ParameterCase { "0.5 is on", false, 0.0f, false, 0.5f, true },
                                             ParameterCase { "inverted: 0 is on", true, 0.0f, true, 0.6f, false },
                                             ParameterCase { "inverted: below 0.5 is on", true, 1.0f, false, 0.4f, true }),
                          [] (const auto& caseInfo) { return "Case" + std::to_string (caseInfo.index); });

TEST_F (ToggleButtonTest, InvertedClickSendsOneAsOneGesture)
{
    auto& parameter = parameters.get ("switch");
    // Inverted, a parameter at 0 shows as on, so the click that turns the toggle off has to send
    // 1.
    ToggleButton toggle (parameter, power, true, true, &parameters.undoManager);
    toggle.setBounds (0, 0, 20, 20);
    ASSERT_TRUE (toggle.getToggleState());

    velqo::test::GestureCounter counter (parameter);
    toggle.getButton().triggerClick();
    deliverMessages();

    EXPECT_EQ (parameter.getValue(), 1.0f);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_TRUE (velqo::gui::utilities::isModulatable (toggle));
    EXPECT_EQ (velqo::gui::utilities::getParameterProperty (toggle), juce::String ("switch"));
}

TEST_F (ToggleButtonTest, SilentChangesReachTheStateButOnlyValueTogglesTellTheOwner)
{
    auto& parameter = parameters.get ("switch");
    ToggleButton parameterToggle (parameter, power, false, false, nullptr);
    auto parameterCalls = 0;
    parameterToggle.onToggle = [&] (bool) { ++parameterCalls; };

    // The second argument asks for silence: the parameter still moves to 1, but the owner is not
    // called.
    parameterToggle.setToggleState (true, true);
    EXPECT_EQ (parameter.getValue(), 1.0f);
    EXPECT_EQ (parameterCalls, 0);
    parameterToggle.setToggleState (false, false);
    EXPECT_EQ (parameterCalls, 1);

    juce::Value value (false);
    ToggleButton valueToggle (value, power, "Hold");
    auto valueCalls = 0;
    valueToggle.onToggle = [&] (bool) { ++valueCalls; };
    // The same silent call on a value toggle does tell the owner, once, when the messages are
    // delivered.
    valueToggle.setToggleState (true, true);
    deliverMessages();
    EXPECT_TRUE (static_cast<bool> (value.getValue()));
    EXPECT_EQ (valueCalls, 1);
}

TEST_F (ToggleButtonTest, EveryClickOfATreeToggleIsOneUndoStep)
{
    juce::UndoManager undoManager;
    auto tree = velqo::utilities::createRangedValueNode ("hold", false);
    ToggleButton toggle (tree, &undoManager, power, {});
    EXPECT_EQ (toggle.getName(), "ToggleButton: hold");

    std::vector<bool> toggled;
    toggle.onToggle = [&] (bool on) { toggled.push_back (on); };
    toggle.getButton().triggerClick();
    deliverMessages();
    toggle.getButton().triggerClick();
    deliverMessages();
    EXPECT_EQ (toggled, (std::vector<bool> { true, false }));

    // Undo takes back one click at a time, to on and then to the initial off, and the owner hears
    // of it as of a click. Showing the restored state must not write to the tree, or the last
    // check would find another step to undo.
    ASSERT_TRUE (undoManager.undo());
    deliverMessages();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (toggle.getButton().getToggleState());
    EXPECT_EQ (toggled.back(), true);

    ASSERT_TRUE (undoManager.undo());
    deliverMessages();
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (ToggleButtonTest, WithoutAnOffKeyTheOffPictureIsTheOnPictureInTheOffTint)
{
    juce::Value value (false);
    ToggleButton::Style style ("bell", "");
    style.onColourKey = "icon_colour";
    style.offColourKey = "icon_colour_inactive";
    ToggleButton toggle (value, style, "Bell");
    toggle.setBounds (0, 0, 16, 12);
    useLookAndFeel (toggle);

    // Half-transparent pixels lose a little to premultiplication.
    const auto off = snapshot (toggle).getPixelAt (8, 6);
    EXPECT_NEAR (off.getBlue(), 255, 3);
    EXPECT_EQ (off.getGreen(), 0);
    EXPECT_EQ (off.getAlpha(), 0x80);

    // The toggle shares its value source with this variable, so the assignment reaches it and the
    // next snapshot has the tint of onColourKey.
    value = true;
    deliverMessages();
    const auto on = snapshot (toggle).getPixelAt (8, 6);
    EXPECT_NEAR (on.getGreen(), 255, 3);
    EXPECT_EQ (on.getBlue(), 0);
}

TEST_F (ToggleButtonTest, HoldingForLongerThanASecondCallsBackThreeTimesThenToggles)
{
    juce::Value value (false);
    ToggleButton toggle (value, power, "Hold");
    toggle.setBounds (0, 0, 20, 20);

    juce::int64 now = 1000;
    // The lambda reads now by reference, so assigning to now moves the button's time, and
    // timerCallback is called by hand in place of real ticks. The clock must be in place before
    // the press, from which the hold is measured.
    toggle.getButton().clock = [&] { return now; };
    auto calls = 0;
    toggle.onLongPress = [&] { ++calls; };

    press (toggle);

    // Ticks up to 1100 ms at the button's own interval, whatever it is, to get past one second.
    // The value must not change during the hold, only on release.
    for (int tick = 1; tick * DrawableButton::tickIntervalMs <= 1100; ++tick)
    {
        now = 1000 + tick * DrawableButton::tickIntervalMs;
        toggle.getButton().timerCallback();
    }

    EXPECT_EQ (calls, 3);
    EXPECT_FALSE (toggle.getToggleState());

    now = 2100;
    release (toggle);
    // A tick after the release must add no further call.
    toggle.getButton().timerCallback();
    deliverMessages();
    EXPECT_EQ (calls, 3);
    EXPECT_TRUE (toggle.getToggleState());
}

TEST_F (ToggleButtonTest, ABlinkIsHiddenByAnOpaqueOnBackground)
{
    juce::Value value (true);
    ToggleButton::Style style ("empty", "empty");
    style.blinkWhenOn = true;
    ToggleButton toggle (value, style, "Blink");
    toggle.setBounds (0, 0, 10, 10);
    useLookAndFeel (toggle);

    // The blink alone has an alpha of 255 * 0.48 = 122.4, rounded to 122. With the opaque
    // background set next, the pixel is that colour and no trace of the blink remains.
    EXPECT_EQ (snapshot (toggle).getPixelAt (5, 5).getAlpha(), juce::roundToInt (255 * 0.48f)) << "the blink shows alone";

    toggle.setStyle ("active_toggle", "button_bg");
    EXPECT_EQ (snapshot (toggle).getPixelAt (5, 5), juce::Colour (0xFFFF0000));

    value = false;
    deliverMessages();
    EXPECT_EQ (snapshot (toggle).getPixelAt (5, 5), juce::Colour (0xFF0000FF));

    // Acts at once on a toggle that is already off, in place of the filled background.
    toggle.setOutlineWhenOff();
    EXPECT_EQ (snapshot (toggle).getPixelAt (5, 5).getAlpha(), 0) << "an outline leaves the middle empty";
}

TEST_F (ToggleButtonTest, ASkinChangeReloadsTheBackgroundColours)
{
    juce::Value value (true);
    ToggleButton toggle (value, ToggleButton::Style ("empty", "empty"), "Radio");
    toggle.setBounds (0, 0, 10, 10);
    useLookAndFeel (toggle);
    toggle.setStyle ("active_toggle", "button_bg");

    velqo::gui::setSkin ("Other");
    // The toggle has to keep the keys given to setStyle and look them up again here; colours
    // stored once would still show the old skin's red.
    toggle.sendLookAndFeelChange();
    EXPECT_EQ (snapshot (toggle).getPixelAt (5, 5), juce::Colour (0xFF00FF00));
}
} // namespace
