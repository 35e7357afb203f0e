/*
 * Checks a dialog of four choice buttons: where its buttons and text sit for 0 to 4 enabled
 * choices, and which clicks reach its onChoice callback. The layout cases enable a leading run of
 * choices, size the dialog and measure the union of the visible buttons. Both tests create a
 * processor before the dialog, so it is destroyed after the dialog.
 */
#include "editor/FourChoiceDialog.h"

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using velqo::gui::components::FourChoiceDialog;

/** The skins live as long as a processor does. */
class FourChoiceDialogLayout : public ::testing::TestWithParam<int>
{
protected:
    std::unique_ptr<juce::AudioProcessor> owner { createPluginFilter() };
    FourChoiceDialog dialog { "seconds_half", "seconds_one", "seconds_one_and_half", "seconds_two" };
};

// The longest lengths are disabled first: whatever is left sits centred.
TEST_P (FourChoiceDialogLayout, CentresTheEnabledChoicesAboveTheText)
{
    const auto enabled = GetParam();
    // A count of 2 enables choices 0 and 1 and disables 2 and 3.
    for (int i = 0; i < FourChoiceDialog::numChoices; ++i)
        dialog.setChoiceEnabled (i, i < enabled);
    dialog.setBounds (0, 0, 800, 436);
    dialog.setText ("Set the maximum delay length.");

    auto shown = juce::Rectangle<int>();
    for (int i = 0; i < FourChoiceDialog::numChoices; ++i)
    {
        auto& button = dialog.getButton (i);
        EXPECT_EQ (button.isVisible(), i < enabled);
        EXPECT_NEAR (button.getAlpha(), i < enabled ? 1.0f : 0.5f, 0.01f);
        EXPECT_EQ (button.getWidth(), 56);
        EXPECT_EQ (button.getHeight(), 60);
        if (i < enabled)
        {
            shown = shown.isEmpty() ? button.getBounds() : shown.getUnion (button.getBounds());
        }
    }

    if (enabled > 0)
    {
        EXPECT_NEAR (shown.getCentreX(), 400, 4) << "centred";
    }
    // Checked for a count of 0 as well, so even a hidden first button must be laid out at y 147.
    EXPECT_EQ (dialog.getButton (0).getY(), 109 + 6 + 32) << "the work area's top, a gap and 32 down";
    EXPECT_EQ (dialog.getLabel().getY(), dialog.getButton (0).getBottom() + 12);
    // The label keeps the width of four buttons and three gaps, 242, however few choices are
    // enabled.
    EXPECT_EQ (dialog.getLabel().getWidth(), 4 * 56 + 3 * 6);
    EXPECT_TRUE (dialog.getPanelBounds().contains (dialog.getLabel().getBounds()));
    if (enabled > 0)
    {
        EXPECT_TRUE (dialog.getPanelBounds().contains (shown));
    }
}

INSTANTIATE_TEST_SUITE_P (FourChoiceDialog, FourChoiceDialogLayout, ::testing::Values (0, 1, 2, 3, 4));

TEST (FourChoiceDialogChoices, OnlyAnEnabledChoiceAnswers)
{
    std::unique_ptr<juce::AudioProcessor> owner { createPluginFilter() };
    FourChoiceDialog dialog { "seconds_half", "seconds_one", "seconds_one_and_half", "seconds_two" };
    std::vector<int> answers;
    dialog.onChoice = [&answers] (int index) { answers.push_back (index); };
    dialog.setChoiceEnabled (0, true);
    dialog.setChoiceEnabled (1, false);
    // Index 7 lies outside the four choices and must leave the answers unchanged.
    dialog.setChoiceEnabled (7, true);

    dialog.getButton (1).triggerClick();
    dialog.getButton (0).triggerClick();
    // triggerClick posts its click as a message, so the answers stay empty until the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (answers, std::vector<int> { 0 });
    EXPECT_FALSE (dialog.isVisible()) << "hidden until shown";
}
} // namespace
