#include "gui/components/TextEditor.h"

namespace velqo::gui::components
{
TextEditor::TextEditor() : juce::TextEditor ({}, 0) {}

void TextEditor::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    // Not pinned on the editor, so that the next look and feel is asked again.
    applyColourToAllText (findColour (textColourId), false);
}

void TextEditor::focusGained (FocusChangeType)
{
    if (onFocusGained)
        onFocusGained();
}
} // namespace velqo::gui::components
