/*
 * Runs the maximum-delay dialog against the processor's memory budget. Showing it lifts the dialog
 * onto the framework editor, mutes user messages there, enables the choices the budget allows and
 * picks a text to match. An answer goes to the processor, and only a grant equal to the request
 * closes the dialog and lets messages through again. After a refusal it stays open with fresh
 * choices and another text.
 */
#include "Editor.h"

#include "PhysicalMemory.h"
#include "PluginProcessor.h"

#include "editor/VELQOAudioProcessorEditor.h"

namespace velqo
{
namespace
{
    const juce::String noMoreMemoryText { "There is currently no more system memory available.\n\nConsider using a single Quillot as a "
                                          "send effect.\n\nUnload this instance of Quillot to try again." };

    /** Below this the text recommends a length (not the tiers' 3072). */
    constexpr int recommendationBelowMegabytes = 3096;

    bool severalInstances() { return VELQOAudioProcessorBase::getNumInstances() >= 2; }
} // namespace

bool Editor::updateMaxDelayChoices()
{
    // Counted in the memory the lengths take at the running sample rate.
    const auto budget = processor.getMaxDelayBudget();

    // Only flags and visibility change here. The button row is centred by the number of enabled
    // choices, so callers follow up with setText(), which lays out again.
    for (int i = 0; i < gui::components::FourChoiceDialog::numChoices; ++i)
        maxDelayDialog->setChoiceEnabled (i, budget.enabled[static_cast<size_t> (i)]);

    return budget.any();
}

void Editor::setOverlayShown (bool shown)
{
    if (auto* editor = gui::utilities::findAudioProcessorEditor (*this))
        editor->setSuppressUserMessages (shown);
}

void Editor::showMaxDelayDialog()
{
    if (auto* editor = gui::utilities::findAudioProcessorEditor (*this))
    {
        // Over the whole editor, header included, from now on.
        if (maxDelayDialog->getParentComponent() != editor)
        {
            // Parents don't own their children in JUCE, so the move leaves the dialog with its
            // unique_ptr.
            if (auto* parent = maxDelayDialog->getParentComponent())
                parent->removeChildComponent (maxDelayDialog.get());
            editor->addChildComponent (*maxDelayDialog);
        }

        // The size has to be set before setText() below, whose layout and font height derive from
        // it.
        maxDelayDialog->setBounds (editor->getLocalBounds());
        editor->setSuppressUserMessages (true);
    }

    juce::String text;

    if (! updateMaxDelayChoices())
    {
        text = severalInstances() ? noMoreMemoryText
                                  : juce::String ("There is currently not enough system memory available. Unload some other "
                                                  "plugins from the host.");
    }
    else if (const auto megabytes = getPhysicalMemoryMegabytes(); megabytes < recommendationBelowMegabytes)
    {
        // Below 2048 MB the text names 0.5 seconds, from 2048 to 3095 MB it names 1 second.
        text = "Set the maximum delay length.\n\nFor this device we recommend " + juce::String (megabytes < 2048 ? "0.5" : "1")
               + " seconds. For delay lengths longer than the recommended length the host may shut down Quillot if it chooses.";
    }
    else
    {
        text = "Set the maximum delay length.";
    }

    maxDelayDialog->setText (text);
    maxDelayDialog->setVisible (true);
    maxDelayDialog->toFront (false);
}

void Editor::hideMaxDelayDialog()
{
    // Without this check, a call while the dialog is hidden would still switch the suppression of
    // user messages off.
    if (! maxDelayDialog->isVisible())
        return;

    maxDelayDialog->setVisible (false);
    setOverlayShown (false);
}

void Editor::onMaxDelayChoice (int choice)
{
    // An index outside the table requests 0 instead of reading past its end.
    const auto requested = choice >= 0 && choice < static_cast<int> (maxDelayChoices.size()) ? maxDelayChoices[static_cast<size_t> (choice)]
                                                                                          : 0.0f;
    const auto granted = processor.setMaxDelayTime (requested);

    // The comparison is exact, so a grant that differs at all from the request counts as a
    // refusal.
    if (granted == requested)
    {
        maxDelayDialog->setVisible (false);
        setOverlayShown (false);
        return;
    }

    // The budget is read again before the new text is set, so that the layout run by setText()
    // already uses the new count.
    updateMaxDelayChoices();
    maxDelayDialog->setText (severalInstances() ? noMoreMemoryText
                                                : juce::String ("There is currently not enough system memory available for this length delay."));
}
} // namespace velqo
