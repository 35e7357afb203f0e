#pragma once

#include "core/processor/StateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::products
{
/** The "Hints" submenu of the settings menu: "Enabled" and "Disabled", the
    one in force ticked, each choice saved in the global settings that every
    instance of the product shares. [message thread] */
void addHintsMenu (juce::PopupMenu& menu, utilities::StateManager& stateManager);
} // namespace velqo::products
