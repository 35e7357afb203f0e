/*
 * Builds popup menu items that carry their own actions, so a caller only adds them to a menu and
 * shows it. The size and language items read the editor once when built, for the tick, and reach
 * it again through a SafePointer when chosen, since the menu is asynchronous and the editor may be
 * gone by then.
 */
#include "editor/components/MenuItems.h"

#include "editor/VELQOAudioProcessorEditor.h"

namespace velqo::gui::components
{
juce::PopupMenu::Item makeMenuItem (const juce::String& text, std::function<void()> action, bool ticked)
{
    juce::PopupMenu::Item item (text);
    item.setAction (std::move (action));
    item.setTicked (ticked);
    item.setEnabled (true);
    return item;
}

juce::PopupMenu::Item makeMenuItem (std::string_view text, std::function<void()> action, bool ticked)
{
    return makeMenuItem (juce::String (std::string (text)), std::move (action), ticked);
}

juce::PopupMenu::Item makeGUISizeMenuItem (VELQOAudioProcessorEditor& editor, GUISize size)
{
    const auto scale = getScale (size);
    juce::Component::SafePointer<VELQOAudioProcessorEditor> safe (&editor);
    // The tick needs an exact match: an editor scale that equals none of the sizes leaves the size
    // items all unticked.
    return makeMenuItem (getLabel (size), [safe, scale] {
        if (auto* e = safe.getComponent())
            e->setGUIScale (scale, true, true);
    }, editor.getGUISize() == scale);
}

juce::PopupMenu::Item makeLanguageMenuItem (VELQOAudioProcessorEditor& editor, Language language)
{
    juce::Component::SafePointer<VELQOAudioProcessorEditor> safe (&editor);
    return makeMenuItem (utilities::getLanguageMenuLabel (language), [safe, language] {
        if (auto* e = safe.getComponent())
        {
            e->setLanguage (language, true);
            e->saveGlobalSettings();
        }
    }, editor.getLanguage() == language);
}

void showPopupMenu (juce::PopupMenu& menu, juce::Component* target)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target));
}
} // namespace velqo::gui::components
