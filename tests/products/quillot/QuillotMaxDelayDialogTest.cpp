/*
 * Checks the dialog that lets a user pick one of four maximum delay lengths, through an editor and
 * its processor. A table of cases fixes the physical memory and the lengths held by other
 * instances, then compares the enabled choices and the text. The tests after it follow the ways
 * the dialog opens and closes: the settings menu, an editor that finds no memory, a memory
 * warning, a refused allocation. Much of this runs through posted messages, so a test has to run
 * the message loop before it checks the outcome.
 */
#include "QuillotEditorFixture.h"
#include "QuillotTestSupport.h"

#include <array>
#include <string>

namespace
{
using velqo::test::QuillotEditorFixture;
using velqo::test::waitFor;

// The texts are compared whole, so a changed word or blank line fails a test.
const juce::String plainText { "Set the maximum delay length." };
const juce::String recommendHalf { "Set the maximum delay length.\n\nFor this device we recommend 0.5 seconds. For delay lengths "
                                   "longer than the recommended length the host may shut down Quillot if it chooses." };
const juce::String recommendOne { "Set the maximum delay length.\n\nFor this device we recommend 1 seconds. For delay lengths "
                                  "longer than the recommended length the host may shut down Quillot if it chooses." };
const juce::String noMoreMemory { "There is currently no more system memory available.\n\nConsider using a single Quillot as a send "
                                  "effect.\n\nUnload this instance of Quillot to try again." };

struct DialogCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Replaces the machine's own memory size, so the outcome does not depend on where the test
    // runs.
    int physicalMegabytes;
    // Maximum delays in seconds, one for each further instance to create.
    std::vector<float> others;
    std::array<bool, 4> enabled;
    juce::String text;
};

// GoogleTest finds this by the argument's namespace and prints the name of a failing case instead
// of its bytes.
void PrintTo (const DialogCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a test class, so only the parameter interface is added to it.
class MaxDelayDialogCases : public QuillotEditorFixture, public ::testing::WithParamInterface<DialogCase>
{
};

// The tiers count the memory the lengths take today (72 MiB a second at
// 48 kHz): what once left one choice now leaves all four.
TEST_P (MaxDelayDialogCases, EnableTheChoicesTheMemoryAllowsAndSayWhy)
{
    // Memory size and other instances are set up before the editor opens, so the dialog counts
    // them from the start.
    const auto& param = GetParam();
    velqo::overridePhysicalMemoryMegabytes (param.physicalMegabytes);
    for (const auto seconds : param.others)
        addOther (seconds);
    prepareWith (processor, 0.5f);

    openEditor();
    content().showMaxDelayDialog();

    auto& dialog = content().getMaxDelayDialog();
    EXPECT_TRUE (dialog.isVisible());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (dialog.isChoiceEnabled (i), param.enabled[static_cast<size_t> (i)]) << "choice " << i;
        // A choice that is refused is hidden, not just greyed out.
        EXPECT_EQ (dialog.getButton (i).isVisible(), param.enabled[static_cast<size_t> (i)]) << "choice " << i;
    }
    EXPECT_EQ (dialog.getText(), param.text);
}

// 3080 and 3100 MB lie on either side of the bound for the recommendation: all four choices stay
// and only the text changes. At 1536 MB, two others at 2 s hold about 288 MiB at 48 kHz and leave
// the first choice; a third brings that to about 432 MiB and leaves none.
INSTANTIATE_TEST_SUITE_P (
    QuillotEditor, MaxDelayDialogCases,
    ::testing::Values (DialogCase { "EightGigabytesAnotherAtTwoSeconds", 8192, { 2.0f }, { true, true, true, true }, plainText },
                       DialogCase { "ThreeAndAHalfGigabytesTwoOthersAtOneSecond", 3584, { 1.0f, 1.0f }, { true, true, true, true }, plainText },
                       DialogCase { "JustBelowTheRecommendationBound", 3080, {}, { true, true, true, true }, recommendOne },
                       DialogCase { "JustAboveTheRecommendationBound", 3100, {}, { true, true, true, true }, plainText },
                       DialogCase { "OneAndAHalfGigabytesAlone", 1536, {}, { true, true, true, true }, recommendHalf },
                       DialogCase { "OneAndAHalfGigabytesTwoOthersAtTwoSeconds", 1536, { 2.0f, 2.0f }, { true, false, false, false },
                                    recommendHalf },
                       DialogCase { "OneAndAHalfGigabytesFull", 1536, { 2.0f, 2.0f, 2.0f }, { false, false, false, false }, noMoreMemory }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class MaxDelayDialog : public QuillotEditorFixture
{
};

TEST_F (MaxDelayDialog, TheSettingsMenuItemOpensItOverTheWholeEditor)
{
    prepareWith (processor, 1.0f);
    openEditor();
    // Runs the check that the editor posts when it opens; without this the next line would hold
    // whatever the check decides.
    runMessages();
    ASSERT_FALSE (content().getMaxDelayDialog().isVisible()) << "memory is held: nothing to ask";

    auto menu = frameworkEditor().getHeader().getSettings().buildMenu();
    std::function<void()> action;
    // The true makes the iterator go into sub-menus too. The action is copied out and called
    // below, so no pop-up has to be shown.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (items.getItem().text == "Max Delay Time")
            action = items.getItem().action;
    // Calling an empty std::function would throw, so a missing item has to stop the test here.
    ASSERT_TRUE (action != nullptr);
    action();

    auto& dialog = content().getMaxDelayDialog();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getParentComponent(), &frameworkEditor());
    EXPECT_EQ (dialog.getBounds(), frameworkEditor().getLocalBounds());
    // The last child is drawn in front of the others.
    EXPECT_EQ (frameworkEditor().getChildren().getLast(), &dialog) << "on top of the header and the content";

    // A granted choice closes it and sets the length.
    dialog.getButton (3).triggerClick();
    // triggerClick only posts the click; the dialog can close once the message loop has run.
    waitFor ([&] { return ! dialog.isVisible(); });
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (processor.getMaxDelayTime(), 2.0f);
    // The processor has its new length by now, but the configuration is written by a later
    // message.
    runMessages();
    EXPECT_EQ (static_cast<double> (configurationOf (processor)[velqo::maxDelayTime]), 2.0);
}

TEST_F (MaxDelayDialog, OpensByItselfWhenTheEditorFindsNoMemory)
{
    prepareWith (processor, 0.0f);
    openEditor();
    EXPECT_FALSE (content().getMaxDelayDialog().isVisible()) << "the check is posted, not run in the constructor";
    EXPECT_TRUE (waitFor ([&] { return content().getMaxDelayDialog().isVisible(); }));
}

TEST_F (MaxDelayDialog, AMemoryWarningOpensItAndAGrantedLengthClosesIt)
{
    prepareWith (processor, 1.0f);
    openEditor();
    runMessages();
    auto& dialog = content().getMaxDelayDialog();
    ASSERT_FALSE (dialog.isVisible());

    // JUCE's VST3 wrapper never calls it: the host test can't, so this does.
    EXPECT_TRUE (processor.releaseMemory());
    EXPECT_TRUE (waitFor ([&] { return dialog.isVisible(); }));
    EXPECT_EQ (processor.getMaxDelayTime(), 0.0f);

    // A length set elsewhere (a loaded state) closes it too.
    configurationOf (processor).setProperty (velqo::maxDelayTime, 0.5, nullptr);
    EXPECT_TRUE (waitFor ([&] { return ! dialog.isVisible(); }));
    EXPECT_EQ (processor.getMaxDelayTime(), 0.5f);
}

TEST_F (MaxDelayDialog, ARefusedAllocationKeepsItOpenWithTheShortageText)
{
    velqo::test::FakeMemoryServices failing;
    failing.failAtAllocation = 1;
    prepareWith (processor, 0.0f);
    processor.getDelay().setServices (failing);

    openEditor();
    ASSERT_TRUE (waitFor ([&] { return content().getMaxDelayDialog().isVisible(); }));

    auto& dialog = content().getMaxDelayDialog();
    // Calls the handler directly, without a posted click, so the result can be checked at once.
    content().onMaxDelayChoice (3);
    // Shows that the memory was really asked for, and that the refusal did not come from the
    // budget.
    EXPECT_GE (failing.allocations.load(), 1);
    EXPECT_EQ (processor.getMaxDelayTime(), 0.0f);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getText(), "There is currently not enough system memory available for this length delay.");

    // With memory to be had again the next choice is granted.
    failing.failAtAllocation = 0;
    content().onMaxDelayChoice (1);
    EXPECT_EQ (processor.getMaxDelayTime(), 1.0f);
    EXPECT_FALSE (dialog.isVisible());
    runMessages();
    // The fake services end with this function while the processor lives on, so the default ones
    // go back first.
    processor.getDelay().setServices (velqo::dsp::fd::fx::DelayMemoryServices::getDefault());
    processor.releaseMemory();
}

TEST_F (MaxDelayDialog, ARefusalWithOtherInstancesSuggestsASingleSendEffect)
{
    addOther (2.0f);
    velqo::test::FakeMemoryServices failing;
    failing.failAtAllocation = 1;
    prepareWith (processor, 0.0f);
    processor.getDelay().setServices (failing);
    openEditor();
    ASSERT_TRUE (waitFor ([&] { return content().getMaxDelayDialog().isVisible(); }));

    auto& dialog = content().getMaxDelayDialog();
    // Even the shortest length is refused. With another instance alive the text names a remedy
    // instead of the plain shortage.
    content().onMaxDelayChoice (0);
    EXPECT_EQ (processor.getMaxDelayTime(), 0.0f);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getText(), noMoreMemory);
    processor.getDelay().setServices (velqo::dsp::fd::fx::DelayMemoryServices::getDefault());
}

TEST_F (MaxDelayDialog, AChoiceTheMemoryDoesNotAllowCannotBeClicked)
{
    velqo::overridePhysicalMemoryMegabytes (1536);
    addOther (2.0f);
    addOther (2.0f);
    prepareWith (processor, 0.0f);
    openEditor();
    ASSERT_TRUE (waitFor ([&] { return content().getMaxDelayDialog().isVisible(); }));

    auto& dialog = content().getMaxDelayDialog();
    // Two others at 2 s on 1536 MB leave only the first choice, as in the table above.
    ASSERT_FALSE (dialog.isChoiceEnabled (3));
    dialog.getButton (3).triggerClick();
    // Gives a posted click the chance to act, so that an unchanged length means something.
    runMessages();
    EXPECT_EQ (processor.getMaxDelayTime(), 0.0f);
    EXPECT_TRUE (dialog.isVisible());

    dialog.getButton (0).triggerClick();
    EXPECT_TRUE (waitFor ([&] { return ! dialog.isVisible(); }));
    EXPECT_EQ (processor.getMaxDelayTime(), 0.5f);
}

TEST_F (MaxDelayDialog, ClosingTheWindowWithEverythingPendingIsSafe)
{
    prepareWith (processor, 0.0f);

    // The posted check pending.
    openEditor();
    // Deletes the editor before any message has run. The loop that follows then reaches the posted
    // check with its editor gone.
    editor.reset();
    runMessages (30);

    // The dialog shown over the editor, Kill's release running.
    openEditor();
    ASSERT_TRUE (waitFor ([&] { return content().getMaxDelayDialog().isVisible(); }));
    content().getKillSwitch().setToggleState (true, false);
    // Makes sure the release is still under way; otherwise closing the window would test nothing.
    ASSERT_TRUE (content().isKillReleasePending());
    editor.reset();
    runMessages (200);

    EXPECT_EQ (processor.getParameter (velqo::Kill).getValue(), 0.0f) << "Kill is not left on without its switch in sight";
    EXPECT_EQ (VELQOAudioProcessor::getNumInstances(), 1);
}
} // namespace
