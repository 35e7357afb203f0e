#pragma once

#include "editor/GUISize.h"
#include "gui/utilities/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string_view>

namespace velqo::gui
{
class VELQOAudioProcessorEditor;
}

/** Menu items that carry their actions; menus are built afresh on every
    click, so their ticks show the current values. [message thread] */
namespace velqo::gui::components
{
juce::PopupMenu::Item makeMenuItem (std::string_view text, std::function<void()> action, bool ticked = false);
juce::PopupMenu::Item makeMenuItem (const juce::String& text, std::function<void()> action, bool ticked = false);

/** The size's label, ticked when the editor's own scale is the size's; the
    action sets the size, stores it for new instances and tells the host. */
juce::PopupMenu::Item makeGUISizeMenuItem (VELQOAudioProcessorEditor& editor, GUISize size);

/** The language's label, ticked for the editor's language; the action
    switches to it and saves the global settings. */
juce::PopupMenu::Item makeLanguageMenuItem (VELQOAudioProcessorEditor& editor, Language language);

/** Shows the menu without waiting, attached to the target. */
void showPopupMenu (juce::PopupMenu& menu, juce::Component* target);
} // namespace velqo::gui::components
