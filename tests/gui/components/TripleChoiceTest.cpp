/*
 * Checks two widgets bound to parameters: TripleChoice, with a button for each value of a
 * three-way parameter, and Bypass, a switch on the parameter "Off". Clicks enter through the mouse
 * handlers and must leave as complete host gestures, while values set on the parameter must show
 * in the buttons. The fixtures' GestureCounter watches the parameter from before the widget is
 * built. Colours are sampled at offsets from the buttons' corners, so the choice's pixel tests
 * depend on the layout checked in the first test.
 */
#include "components/WidgetTestSupport.h"

#include "gui/components/Bypass.h"
#include "gui/components/TripleChoice.h"
#include "gui/utilities/ComponentProperties.h"

#include <vector>

using namespace velqo::gui;
using velqo::gui::components::Bypass;
using velqo::gui::components::TripleChoice;
using velqo::test::alphaAt;
using velqo::test::coloursMatch;
using velqo::utilities::NormalisedAudioParameter;
using velqo::utilities::ValueRange;

namespace
{
/** Widgets on the parameters of a processor's state. */
class ParameterWidgetTest : public velqo::test::WidgetTest
{
protected:
    /** A press and release in the middle of a button, as the mouse gives
        them (through the component's public mouse handlers). */
    static void click (juce::Button& button)
    {
        auto& component = static_cast<juce::Component&> (button);
        const auto middle = button.getLocalBounds().getCentre().toFloat();
        component.mouseDown (mouseEvent (button, middle));
        component.mouseUp (mouseEvent (button, middle));
    }

    velqo::test::TestParameters parameters;
};

/** A choice of three (as the pitch product's algorithm): real values 0, 1 and 2. */
class TripleChoiceTest : public ParameterWidgetTest
{
protected:
    NormalisedAudioParameter& mode = parameters.get ("mode");
    // Members are initialised in the order they are declared, so mode has to stand above the
    // counter that listens to it.
    velqo::test::GestureCounter host { mode };

    std::unique_ptr<TripleChoice> makeChoice()
    {
        return std::make_unique<TripleChoice> (mode, "algorithm_percussive", "algorithm_mixed", "algorithm_tonal", &parameters.undoManager);
    }

    static std::vector<bool> activeButtons (TripleChoice& choice)
    {
        return { choice.getButton (0).isActive(), choice.getButton (1).isActive(), choice.getButton (2).isActive() };
    }

    /** Each host gesture complete, with one change inside. */
    ::testing::AssertionResult gestures (int expected) const
    {
        // The counters are running totals, so a test passes the number of gestures so far: 1 after
        // the first click, 2 after the second.
        if (host.begins == expected && host.ends == expected && host.changes == expected)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << host.begins << " begins, " << host.changes << " changes, " << host.ends << " ends";
    }
};
} // namespace

TEST_F (TripleChoiceTest, LaysOutTwoOuterButtonsAndACentredSquare)
{
    struct Case
    {
        float scale;
        int width, height;
        juce::Rectangle<int> first, second, third;
    };

    // The outer buttons are 24 pixels wide times the scale, and the first takes its width before
    // the third. The middle square is centred in the gap between them, not in the whole width: at
    // 100 the gap runs from 24 to 76, so the square starts at 50 - 12 = 38. At 30 the first button
    // leaves 6 pixels for the third and the gap is empty at x 24, which puts the square at 12,
    // over both neighbours.
    const Case cases[] = {
        { 1.0f, 100, 30, { 0, 0, 24, 30 }, { 38, 3, 24, 24 }, { 76, 0, 24, 30 } },
        { 2.0f, 200, 60, { 0, 0, 48, 60 }, { 76, 6, 48, 48 }, { 152, 0, 48, 60 } },
        { 1.5f, 120, 40, { 0, 0, 36, 40 }, { 42, 2, 36, 36 }, { 84, 0, 36, 40 } },
        { 1.0f, 30, 30, { 0, 0, 24, 30 }, { 12, 3, 24, 24 }, { 24, 0, 6, 30 } },    // too narrow: the third shrinks
        { 1.0f, 20, 10, { 0, 0, 20, 10 }, { 8, -7, 24, 24 }, { 20, 0, 0, 10 } },    // and vanishes
    };

    for (const auto& c : cases)
    {
        // Stored before the choice is built; each case builds a new one, so no case depends on a
        // live change of scale.
        storeGUIScale (c.scale);
        const auto choice = makeChoice();
        choice->setSize (c.width, c.height);
        choice->resized();

        EXPECT_EQ (choice->getButton (0).getBounds(), c.first) << c.scale << ": " << c.width << " x " << c.height;
        EXPECT_EQ (choice->getButton (1).getBounds(), c.second) << c.scale << ": " << c.width << " x " << c.height;
        EXPECT_EQ (choice->getButton (2).getBounds(), c.third) << c.scale << ": " << c.width << " x " << c.height;
    }
}

TEST_F (TripleChoiceTest, ShowsTheCurrentValueActive)
{
    // Set before construction, so this checks the value the choice reads when built, without any
    // change notice.
    mode.setValue (0.5f);   // real 1
    const auto choice = makeChoice();
    choice->setSize (100, 30);
    EXPECT_EQ (activeButtons (*choice), (std::vector<bool> { false, true, false }));

    // The active button: "active_toggle" behind the icon in "active_icon"; the others "button_bg" and "inactive_icon".
    const auto image = snapshot (*choice);
    // The middle button starts at (38, 3). Two pixels in from its corner lies beside the icon and
    // shows the background; twelve pixels in is the centre of the 24 pixel square and hits the
    // icon.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (38 + 2, 3 + 2), juce::Colour (0xFF0000FF))) << "middle background";
    EXPECT_TRUE (coloursMatch (image.getPixelAt (38 + 12, 3 + 12), juce::Colour (0xFFFFFF00))) << "middle icon";
    EXPECT_TRUE (coloursMatch (image.getPixelAt (2, 4), juce::Colour (0xFF404040))) << "first background";
    EXPECT_TRUE (coloursMatch (image.getPixelAt (12, 15), juce::Colour (0xFF00FFFF))) << "first icon";
    EXPECT_TRUE (coloursMatch (image.getPixelAt (76 + 12, 15), juce::Colour (0xFF00FFFF))) << "third icon";
}

TEST_F (TripleChoiceTest, FollowsTheParameterOnlyToExactValues)
{
    const auto choice = makeChoice();
    EXPECT_EQ (activeButtons (*choice), (std::vector<bool> { true, false, false }));

    struct Case
    {
        float normalised;
        std::vector<bool> active;
    };

    // Host automation reaches the buttons through the attachment.
    const Case cases[] = {
        { 1.0f, { false, false, true } },
        { 0.3f, { false, false, true } },    // real 0.6: no change
        { 0.5f, { false, true, false } },
        { 0.74f, { false, true, false } },   // real 1.48
        { 0.0f, { true, false, false } },
    };

    // The cases share one choice and depend on their order: 0.3 is real 0.6, matches no button and
    // so leaves the third active from the case before. The buttons follow within the call, without
    // a message loop.
    for (const auto& c : cases)
    {
        mode.setValueNotifyingHost (c.normalised);
        EXPECT_EQ (activeButtons (*choice), c.active) << c.normalised;
    }
}

TEST_F (TripleChoiceTest, ClickSetsTheValueAsOneHostGestureAndThenReports)
{
    const auto choice = makeChoice();
    std::vector<std::vector<bool>> reported;
    choice->onChange = [&] { reported.push_back (activeButtons (*choice)); };

    // The third button stands for the real value 2, the top of the range, hence 1.0 normalised.
    click (choice->getButton (2));
    EXPECT_FLOAT_EQ (mode.getValue(), 1.0f);
    EXPECT_TRUE (gestures (1));
    // Stops the test when nothing was reported, since front() on an empty vector is undefined.
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported.front(), (std::vector<bool> { false, false, true })) << "the buttons show the value before onChange runs";

    click (choice->getButton (2));
    EXPECT_TRUE (gestures (2)) << "the active button sends its value again";
    EXPECT_EQ (reported.size(), 2u);

    // Compared before and after the next click: the choice was given the undo manager, yet the
    // click must add no action to it.
    const auto transactions = parameters.undoManager.getNumActionsInCurrentTransaction();
    click (choice->getButton (1));
    EXPECT_FLOAT_EQ (mode.getValue(), 0.5f);
    EXPECT_EQ (parameters.undoManager.getNumActionsInCurrentTransaction(), transactions) << "no undo transaction of its own";
}

TEST_F (TripleChoiceTest, NamesItsParameterAndSharesOneTooltip)
{
    const auto choice = makeChoice();
    EXPECT_EQ (choice->getName(), "TripleChoice: Mode");
    // The property holds the parameter's id, whereas the component's name above uses its display
    // name. The checks below show that the choice is neither modulatable nor given a randomiser,
    // unlike a Slider on a parameter.
    EXPECT_EQ (utilities::getParameterProperty (*choice), juce::String ("mode"));
    EXPECT_FALSE (utilities::isModulatable (*choice));
    EXPECT_TRUE (utilities::getPropertyValue (*choice, "randomiser").isVoid());

    EXPECT_TRUE (choice->getButton (0).getTooltip().isEmpty()) << "unnamed buttons have no tooltip";
    // One call on the choice sets the tooltip of its three buttons, and they keep the # key as
    // given, untranslated.
    choice->setTooltip ("#Algorithm");
    for (int value = 0; value < 3; ++value)
    {
        EXPECT_EQ (choice->getButton (value).getTooltip(), "#Algorithm");
        EXPECT_EQ (choice->getParentComponent(), nullptr);
        EXPECT_EQ (choice->getButton (value).getParentComponent(), choice.get());
        EXPECT_TRUE (choice->getButton (value).isVisible());
    }
}

TEST_F (TripleChoiceTest, TakesTheNewSkinsColours)
{
    mode.setValue (0.5f);
    const auto choice = makeChoice();
    choice->setSize (100, 30);

    setSkin ("Other");
    // The choice must fetch its colours again here. The same points are sampled as in the test of
    // the active button, so colours kept from construction would fail.
    choice->sendLookAndFeelChange();
    const auto image = snapshot (*choice);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (38 + 2, 3 + 2), juce::Colour (0xFFFF0000)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (38 + 12, 3 + 12), juce::Colour (0xFF000080)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (2, 4), juce::Colour (0xFFC0C0C0)));
}

//==============================================================================
namespace
{
/** The processor's bypass parameter "Off", drawn through the framework's look and feel. */
class BypassTest : public ParameterWidgetTest
{
protected:
    void SetUp() override
    {
        ParameterWidgetTest::SetUp();
        lookAndFeel = makeLookAndFeel();
        // The tests give Bypass no look and feel of its own, so it draws with the default one,
        // which has to be replaced before a snapshot is taken.
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }

    // 1 means bypassed, so the switch shows the opposite of the value: on at 0, off at 1.
    NormalisedAudioParameter& off = parameters.get ("Off");
    velqo::test::GestureCounter host { off };
};

const auto lit = juce::Colour (0xFFFF8000);
const auto dark = juce::Colour (0xFF008000);
} // namespace

TEST_F (BypassTest, ShowsOnWhileTheEffectRunsAndAClickBypassesIt)
{
    Bypass power (off);
    power.setSize (24, 24);
    // The toggle must fill the whole widget, or the points sampled below would not be points of
    // the toggle.
    ASSERT_EQ (power.getToggle().getBounds(), power.getLocalBounds());

    // "power_on" is the icon, in "icon_colour"; "power_off" covers the whole switch, in "icon_colour_inactive".
    auto image = snapshot (power);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (12, 12), lit));
    EXPECT_EQ (alphaAt (image, 1, 1), 0);
    EXPECT_TRUE (power.getToggle().getToggleState());

    // A press and release run the click inside the call, so the checks can follow at once, unlike
    // after triggerClick.
    click (power.getToggle().getButton());
    EXPECT_FLOAT_EQ (off.getValue(), 1.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_FALSE (power.getToggle().getToggleState());
    image = snapshot (power);
    // The off picture is drawn at about half alpha, 128 of 255. It reaches the corner at (1, 1),
    // which was transparent while the switch was on, so the two pictures cannot be mistaken for
    // each other.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (12, 12), dark.withAlpha (static_cast<juce::uint8> (128))));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (1, 1), dark.withAlpha (static_cast<juce::uint8> (128))));

    click (power.getToggle().getButton());
    EXPECT_FLOAT_EQ (off.getValue(), 0.0f);
}

TEST_F (BypassTest, FollowsHostAutomation)
{
    // A plain setValue before construction sets the start state; the later setValueNotifyingHost
    // tells listeners, and that is what moves the switch.
    off.setValue (1.0f);
    Bypass power (off);
    power.setSize (24, 24);
    EXPECT_FALSE (power.getToggle().getToggleState());

    off.setValueNotifyingHost (0.0f);
    EXPECT_TRUE (power.getToggle().getToggleState());
    EXPECT_TRUE (coloursMatch (snapshot (power).getPixelAt (12, 12), lit));
    EXPECT_EQ (host.begins, 0) << "no gesture of the switch's own";
}

TEST_F (BypassTest, IsNoTargetOfRandomisationOrModulation)
{
    Bypass power (off);
    auto& toggle = power.getToggle();
    EXPECT_EQ (toggle.getButton().getTooltip(), "#On/Off");
    // The toggle still names its parameter, so it can be found by id, but it is not modulatable
    // and carries no randomiser.
    EXPECT_EQ (utilities::getParameterProperty (toggle), juce::String ("Off"));
    EXPECT_FALSE (utilities::isModulatable (toggle));
    EXPECT_TRUE (utilities::getPropertyValue (toggle, "randomiser").isVoid());
    EXPECT_TRUE (toggle.isVisible());
}
