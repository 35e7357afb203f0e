/*
 * Drives a plug-in's window as a user and a host would and checks what reaches the processor, and
 * the other way round. It covers a hints setting shared between instances, a warning posted when a
 * window opens, momentary monitoring, the stream swap, the step switch and the reset of the curve
 * modifiers. Clicks and posted work take effect only once the message loop runs, so the tests
 * deliver messages between an action and its check. Opening a window closes the previous one,
 * which ends the life of references into its content.
 */
#include "FerruskEditorSupport.h"

#include "core/processor/StateManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using velqo::Editor;
using velqo::test::FerruskEditorFixture;

namespace
{
/** The "Hints" submenu of an instance's settings items: whether each item is ticked, and its actions. */
struct HintsMenu
{
    // Both ticks are kept, not just one, so a menu with both or neither ticked is noticed.
    bool enabledTicked = false, disabledTicked = false;
    // Copies of the items' actions, so a test can choose an entry after the menu itself has been
    // destroyed.
    std::function<void()> enable, disable;
};

// Builds the settings menu afresh and reads it without showing it. The ticks are those of the
// moment of the call, so read the menu again after a change. The result is empty if no enabled
// "Hints" item with a submenu exists.
std::optional<HintsMenu> readHintsMenu (VELQOAudioProcessor& processor)
{
    juce::PopupMenu menu;
    processor.addSettingsMenuItems (menu);

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        // An item with the right text but no submenu, or one that is disabled, is passed over and
        // the search goes on.
        if (item.text != "Hints" || item.subMenu == nullptr || ! item.isEnabled)
            continue;

        HintsMenu found;
        for (juce::PopupMenu::MenuItemIterator choices (*item.subMenu); choices.next();)
        {
            const auto& choice = choices.getItem();
            EXPECT_TRUE (choice.isEnabled) << choice.text;
            if (choice.text == "Enabled")
            {
                found.enabledTicked = choice.isTicked;
                found.enable = choice.action;
            }
            else if (choice.text == "Disabled")
            {
                found.disabledTicked = choice.isTicked;
                found.disable = choice.action;
            }
            else
                ADD_FAILURE() << "unexpected item " << choice.text;
        }
        return found;
    }

    return std::nullopt;
}

bool isWarningShown (velqo::gui::VELQOAudioProcessorEditor& window)
{
    auto& dialog = window.getChoiceDialog();
    // Compares the text before translation, so the result does not depend on the language in use.
    // Visibility alone would not do, as the dialog might show another message.
    return dialog.isVisible() && dialog.getLabel().getUntranslatedText() == Editor::twoInputWarning;
}
} // namespace

TEST (FerruskPointText, GivesTheFrequencyWithItsNoteAndTheHeightInPercentWhetherOrNotTheHostPrepared)
{
    // The height goes in as a fraction and comes back in percent, so a row holds both y and the
    // expected percentage.
    struct Case
    {
        float x, y;
        const char* text;
        float percent;
    };

    // 50 x 400^x from 50 Hz to 20 kHz; G1 is 49.0 Hz, B5 987.8 Hz, D#10 19912 Hz.
    for (const auto& [x, y, expected, percent] : { Case { 0.0f, 1.0f, "50.0 Hz G1\n100.0%", 100.0f },
                                                   Case { 0.5f, 0.0f, "1000.0 Hz B5\n0.0%", 0.0f },
                                                   Case { 1.0f, 0.5f, "20000.0 Hz D#10\n50.0%", 50.0f },
                                                   Case { 1.5f, 0.25f, "20000.0 Hz D#10\n25.0%", 25.0f },
                                                   Case { 0.25f, 0.123f, "223.6 Hz A3\n12.3%", 12.3f } })
    {
        // The function rewrites the height through its argument, and the row is const, so it gets
        // a copy.
        auto height = y;
        juce::String text;
        // Called on the class, with no processor created, so the text cannot depend on a prepared
        // sample rate.
        VELQOAudioProcessor::formatCurvePointText (x, height, text);
        EXPECT_EQ (text, expected) << "x " << x;
        EXPECT_NEAR (height, percent, 1.0e-4f) << "the height comes back in percent";
    }
}

TEST_F (FerruskEditorFixture, TheHintsSubmenuIsSharedByEveryInstance)
{
    // Kept in the fixture's list, which is cleared before the main processor is destroyed and the
    // product folder deleted.
    auto& second = *others.emplace_back (makeProcessor());

    auto first = readHintsMenu (*processor);
    ASSERT_TRUE (first.has_value());
    EXPECT_TRUE (first->enabledTicked);
    EXPECT_FALSE (first->disabledTicked);

    first->disable();
    const auto secondMenu = readHintsMenu (second);
    ASSERT_TRUE (secondMenu.has_value());
    EXPECT_FALSE (secondMenu->enabledTicked) << "the other instance sees the choice";
    EXPECT_TRUE (secondMenu->disabledTicked);
    // The temporary processor lives only for this statement, and is created after the choice was
    // made, so it must pick the setting up at construction.
    EXPECT_FALSE (makeProcessor()->getStateManager().getHintsEnabled()) << "and so does a new one";

    secondMenu->enable();
    // The earlier result still holds the old ticks, so the menu is read again.
    first = readHintsMenu (*processor);
    EXPECT_TRUE (first->enabledTicked);
    EXPECT_FALSE (first->disabledTicked);
}

TEST_F (FerruskEditorFixture, TheTwoInputWarningFollowsTheHintsAndItsTwoButtons)
{
    // Which button is pressed, and whether hints are still on afterwards.
    struct Case
    {
        bool leftButton;
        bool hintsAfter;
    };

    for (const auto& [leftButton, hintsAfter] : { Case { false, true }, Case { true, false } })
    {
        // Hints are switched on again for each round, so neither row depends on what the one
        // before it saved.
        ASSERT_TRUE (processor->getStateManager().setHintsEnabled (true).wasOk());
        openWindow();
        EXPECT_FALSE (window->getChoiceDialog().isVisible()) << "posted, not shown in the constructor";
        deliverMessages();
        ASSERT_TRUE (isWarningShown (*window));
        EXPECT_EQ (window->getChoiceDialog().getLeftButton().getButtonText(), "Don't show this again");
        EXPECT_EQ (window->getChoiceDialog().getRightButton().getButtonText(), "OK");

        auto& button = leftButton ? window->getChoiceDialog().getLeftButton() : window->getChoiceDialog().getRightButton();
        // triggerClick posts the click instead of running it, so nothing has happened until the
        // messages are delivered.
        button.triggerClick();
        deliverMessages();
        EXPECT_FALSE (window->getChoiceDialog().isVisible()) << "either button closes it";
        // Asks a new processor, since the open one could have changed its own copy without saving
        // it.
        EXPECT_EQ (makeProcessor()->getStateManager().getHintsEnabled(), hintsAfter) << "saved for every instance";

        openWindow();
        deliverMessages();
        // The second window proves the effect of the choice: after "OK" the warning returns, after
        // the other button it stays away.
        EXPECT_EQ (isWarningShown (*window), hintsAfter) << "the next window";
    }
}

TEST_F (FerruskEditorFixture, AWindowClosedBeforeThePostedWarningRunsShowsNothing)
{
    // No messages run inside the loop, so whatever the five windows posted is still waiting when
    // they are gone. It must then run without touching a destroyed window.
    for (int i = 0; i < 5; ++i)
    {
        openWindow();
        closeWindow();
    }
    deliverMessages();

    // Content without a window around it finds no editor to show the warning in.
    auto board = processor->getOrCreateStateChild (velqo::curveBoard);
    // Built directly, with null for the optional collaborators, so it has no parent window while
    // its posted work runs.
    auto content = std::make_unique<Editor> (true, board, processor->getOrCreateStateChild (velqo::curveStepEnabled),
                                             nullptr, nullptr, nullptr, nullptr, *processor);
    // The content must still exist here: this is the case of living content without a window,
    // unlike the loop above.
    deliverMessages();
    content.reset();

    // Shows that the abandoned windows have not used up the warning for a later one.
    openWindow();
    deliverMessages();
    EXPECT_TRUE (isWarningShown (*window));
    closeWindow(); // with the dialog still up
}

TEST_F (FerruskEditorFixture, MonitoringLastsOnlyWhileAButtonIsHeld)
{
    auto& content = openWindow();
    auto& input = content.getMonitorInputButton();
    auto& sidechain = content.getMonitorSidechainButton();

    // A state given to one button, and what the processor should monitor afterwards.
    struct Step
    {
        juce::Button* button;
        juce::Button::ButtonState state;
        bool input, sidechain;
    };

    // The steps build on each other and their order matters. The side chain is pressed while the
    // input button is still down, so it has to take over; the input button's later release must
    // not start anything.
    for (const auto& [button, state, monitorsInput, monitorsSidechain] :
         { Step { &input, juce::Button::buttonOver, false, false },
           Step { &input, juce::Button::buttonDown, true, false },
           Step { &sidechain, juce::Button::buttonDown, false, true }, // pressing one ends the other
           Step { &sidechain, juce::Button::buttonOver, false, false },
           Step { &input, juce::Button::buttonNormal, false, false },
           Step { &input, juce::Button::buttonDown, true, false },
           Step { &input, juce::Button::buttonNormal, false, false } })
    {
        // Setting the state notifies the button at once, so no messages need to be delivered
        // before the checks.
        button->setState (state);
        EXPECT_EQ (processor->isMonitoringInput(), monitorsInput) << button->getName() << " " << state;
        EXPECT_EQ (processor->isMonitoringSidechain(), monitorsSidechain) << button->getName() << " " << state;
        EXPECT_EQ (dynamic_cast<velqo::gui::components::ImageButton*> (button)->isActive(), state == juce::Button::buttonDown)
            << "the active colour only while held";
    }

    for (const auto holdInput : { true, false })
    {
        // Opening this window destroys the first one, so the button references taken at the top
        // must not be used from here on.
        auto& reopened = openWindow();
        (holdInput ? reopened.getMonitorInputButton() : reopened.getMonitorSidechainButton()).setState (juce::Button::buttonDown);
        ASSERT_TRUE (holdInput ? processor->isMonitoringInput() : processor->isMonitoringSidechain());
        // The button never gets a release, so closing the window itself has to end the monitoring.
        // Otherwise the processor would go on monitoring with no button left to stop it.
        closeWindow();
        EXPECT_FALSE (processor->isMonitoringInput()) << "the window closed while a button was held";
        EXPECT_FALSE (processor->isMonitoringSidechain());
    }
}

TEST_F (FerruskEditorFixture, SwapExchangesTheLabelsAndTheStreamsByClickAndByAutomation)
{
    // A quiet main input and a loud side chain, on the side-chain bus as a host enables it.
    juce::AudioProcessor::BusesLayout layout;
    // Main input, side chain and a third, disabled input bus. The block therefore has four
    // channels: 0 and 1 carry the main input, 2 and 3 the side chain.
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (4, 512);
    juce::MidiBuffer midi;
    // Several blocks are played so that the level readings can rise before they are compared.
    for (int repeat = 0; repeat < 8; ++repeat)
    {
        for (int channel = 0; channel < 4; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (channel, i, (channel < 2 ? 0.05f : 0.9f) * std::sin (0.05f * static_cast<float> (i)));
        processor->processBlock (block, midi);
    }
    // No audio is processed after this, so these readings remain the reference for everything the
    // indicator shows later.
    const auto levels = processor->getLevels();
    // With nearly equal levels, the checks for an exchange could pass without one.
    ASSERT_GT (levels.sidechain, levels.input + 0.2f) << "the streams differ";
    ASSERT_GT (levels.sidechainRaw, 0.5f);

    auto& content = openWindow();
    auto& swapParameter = processor->getParameter (velqo::Swap);

    // Checks the flag, the labels and the level source together, so that none can lag behind the
    // others. The output level must be the same either way, as only the two inputs trade places.
    const auto expectShown = [&] (bool swapped, const char* how) {
        EXPECT_EQ (content.isSwapShown(), swapped) << how;
        EXPECT_EQ (content.getUpperStreamLabel().getText(), swapped ? "SC" : "IN") << how;
        EXPECT_EQ (content.getLowerStreamLabel().getText(), swapped ? "IN" : "SC") << how;
        const auto streams = content.getStreamIndicator().levelSource();
        EXPECT_EQ (streams.output, levels.output) << how;
        EXPECT_EQ (streams.upper, swapped ? levels.sidechain : levels.input) << how;
        EXPECT_EQ (streams.lower, swapped ? levels.input : levels.sidechain) << how;
    };

    expectShown (false, "at opening");
    EXPECT_EQ (content.getStreamIndicator().levelSource().lower, levels.sidechain) << "the side chain runs below";

    content.getSwapButton().getButton().triggerClick();
    deliverMessages();
    // The parameter's value is normalised to 0..1, and 0.5 or more counts as on.
    EXPECT_GE (swapParameter.getValue(), 0.5f);
    expectShown (true, "after a click");

    content.getSwapButton().getButton().triggerClick();
    deliverMessages();
    expectShown (false, "after a second click");

    swapParameter.setValueNotifyingHost (1.0f);
    // Runs the loop longer than after a click, to leave time for a change that comes from the host
    // to reach the window.
    deliverMessages (100);
    expectShown (true, "after automation");
    EXPECT_TRUE (content.getSwapButton().getToggleState());

    // A window opened while Swap is on shows it at once.
    auto& reopened = openWindow();
    EXPECT_TRUE (reopened.isSwapShown());
    EXPECT_EQ (reopened.getUpperStreamLabel().getText(), "SC");
}

TEST_F (FerruskEditorFixture, TheStepSwitchTellsTheProcessor)
{
    auto& content = openWindow();
    // Read instead of assumed, so the test holds for either default.
    const auto initially = processor->isCurveStepEnabled();
    EXPECT_EQ (content.getStepModeButton().getToggleState(), initially) << "the constructor applies the switch";

    // Two clicks visit both states and end at the first. After each, the button, the processor and
    // the curve editor must agree.
    for (const auto expected : { ! initially, initially })
    {
        content.getStepModeButton().getButton().triggerClick();
        deliverMessages();
        EXPECT_EQ (content.getStepModeButton().getToggleState(), expected);
        EXPECT_EQ (processor->isCurveStepEnabled(), expected);
        EXPECT_EQ (content.getCurveBoard().getEditor().isStepMode(), expected);
    }

    // Undo of the switch's setting (or a preset) reaches the processor too.
    processor->getUndoManager().undo();
    deliverMessages();
    EXPECT_EQ (processor->isCurveStepEnabled(), ! initially);
}

TEST_F (FerruskEditorFixture, ResetBringsTheSixCurveModifiersToTheirDefaultsInOneUndoStep)
{
    using namespace velqo;
    const std::array modifiers { InvertCurve, InvertSpread, ShiftCurve, ShiftSpread, SkewCurve, SkewSpread };

    auto& content = openWindow();
    deliverMessages();
    // Moves every modifier to 0.9, a value that both the reset and the undo can be measured
    // against.
    for (const auto modifier : modifiers)
        processor->getParameter (modifier).setValueNotifyingHost (0.9f);
    // copyState writes pending parameter values into the state tree, where the undo manager
    // records them. Left pending, they could land in the same transaction as the reset.
    processor->getAudioParameterValueTree().copyState(); // as the state's timer would, later
    // Separates the preparation from the reset, so that one undo goes back to 0.9 and not further.
    processor->getUndoManager().beginNewTransaction();

    content.getResetButton().triggerClick();
    deliverMessages();
    for (const auto modifier : modifiers)
    {
        auto& parameter = processor->getParameter (modifier);
        EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue()) << parameter.getParameterID();
    }

    // A single undo has to restore all six; if the reset were split into several transactions,
    // only the last would come back.
    processor->getUndoManager().undo();
    deliverMessages();
    for (const auto modifier : modifiers)
        EXPECT_FLOAT_EQ (processor->getParameter (modifier).getValue(), 0.9f) << processor->getParameter (modifier).getParameterID();
}
