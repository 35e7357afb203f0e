#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velqo::gui::components
{
/** A text editor that reports when it gains the keyboard focus (a click or
    tab), in place of JUCE's own focus handling (no select-all on focus).
    The look and feel fills its background and draws no outline.
    [message thread] */
class TextEditor : public juce::TextEditor
{
public:
    TextEditor();

    /** Run on every focus gain; nothing happens when it is empty. */
    std::function<void()> onFocusGained;

    /** @internal */
    void focusGained (FocusChangeType cause) override;

    /** Shows all the text in the new look and feel's text colour: JUCE keeps
        the colour each piece of text was typed or set in, which after a skin
        change could be the old skin's, unreadable on the new background. */
    void lookAndFeelChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditor)
};
} // namespace velqo::gui::components
