#include "gui/components/TextEditor.h"

namespace velqo::gui::components
{
TextEditor::TextEditor() : juce::TextEditor ({}, 0) {}

void TextEditor::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    applyColourToAllText (findColour (textColourId), true);
}

void TextEditor::focusGained (FocusChangeType)
{
    if (onFocusGained)
        onFocusGained();
}
} // namespace velqo::gui::components
