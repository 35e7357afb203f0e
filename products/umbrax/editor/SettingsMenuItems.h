#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VELQOAudioProcessor;

namespace velqo
{
/** Appends the "Hints" submenu and "Mute Audio Output" to the framework's
    settings menu; called each time the menu is built, so the ticks show the
    settings as they are then (hints as another instance may have left the
    file). [message thread] */
void addSettingsMenuItems (VELQOAudioProcessor& processor, juce::PopupMenu& menu);
} // namespace velqo
