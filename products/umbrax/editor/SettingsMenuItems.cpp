/*
 * Adds two settings entries whose click handlers hold the processor or its state manager by
 * reference, so both must outlive the open menu.
 */
#include "editor/SettingsMenuItems.h"

#include "PluginProcessor.h"

namespace velqo
{
void addSettingsMenuItems (VELQOAudioProcessor& processor, juce::PopupMenu& menu)
{
    auto& manager = processor.getStateManager();

    juce::PopupMenu hints;
    hints.addItem ("Enabled", true, manager.getHintsEnabled(), [&manager] { manager.setHintsEnabled (true); });
    hints.addItem ("Disabled", true, ! manager.getHintsEnabled(), [&manager] { manager.setHintsEnabled (false); });
    menu.addSubMenu ("Hints", hints, true);

    const auto muted = static_cast<bool> (processor.getMuteAudioOutputValue().getValue());
    menu.addItem ("Mute Audio Output", true, muted, [&processor]
    {
        // The state is read again on the click, so the toggle doesn't depend on the tick drawn
        // earlier.
        processor.getMuteAudioOutputValue().setValue (! processor.isAudioOutputMuted());
    });
}
} // namespace velqo
