/*
 * Builds a two-item submenu whose ticks are read once, when it is made, and whose actions write
 * the choice back through the state manager.
 */
#include "common/HintsMenu.h"

namespace velqo::products
{
void addHintsMenu (juce::PopupMenu& menu, utilities::StateManager& stateManager)
{
    const auto enabled = stateManager.getHintsEnabled();
    juce::PopupMenu hints;
    // The actions hold the state manager by reference, so it must outlive the menu.
    hints.addItem (juce::PopupMenu::Item ("Enabled").setTicked (enabled).setAction ([&stateManager] {
        stateManager.setHintsEnabled (true);
    }));
    hints.addItem (juce::PopupMenu::Item ("Disabled").setTicked (! enabled).setAction ([&stateManager] {
        stateManager.setHintsEnabled (false);
    }));
    menu.addSubMenu ("Hints", hints, true);
}
} // namespace velqo::products
