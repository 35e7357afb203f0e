#pragma once

#include "gui/components/Label.h"
#include "gui/components/TextButton.h"

namespace velqo::gui::components
{
/** The processor's messages for the user, one at a time, in an orange box
    over the dimmed editor until the user closes it. Covers the editor.
    [message thread] */
class ModalMessage : public juce::Component
{
public:
    ModalMessage();

    /** Sets the (translated) text, lays out and shows the message. */
    void show (const juce::String& text);

    const juce::String& getText() const noexcept { return currentText; }
    Label& getLabel() noexcept { return text; }
    TextButton& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Rectangle<int> getBox() const;

    Label text;
    TextButton closeButton;
    juce::String currentText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalMessage)
};
} // namespace velqo::gui::components
