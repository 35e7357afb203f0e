/*
 * Stretches one toggle button, bound to the caller's parameter, over the whole component, so that
 * the toggle alone draws and takes the clicks.
 */
#include "gui/components/Bypass.h"

namespace velqo::gui::components
{
Bypass::Bypass (velqo::utilities::NormalisedAudioParameter& bypassParameter)
    : toggle (bypassParameter, ToggleButton::Style ("power_on", "power_off"), false, true, nullptr)
{
    toggle.setTooltip ("#On/Off");
    toggle.setColourKeys ("icon_colour", "icon_colour_inactive");
    addAndMakeVisible (toggle);
}

void Bypass::resized() { toggle.setBounds (getLocalBounds()); }
} // namespace velqo::gui::components
