#pragma once

#include "gui/components/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::gui::components
{
/** The power switch of the header bar, on the processor's bypass parameter
    "Off": lit ("power_on" in "icon_colour") while the effect runs, dark
    ("power_off" in "icon_colour_inactive") while bypassed. A click is one
    host gesture; host automation moves it. Randomisation and modulation
    leave it alone. [message thread] */
class Bypass : public juce::Component
{
public:
    /** The parameter is borrowed and must outlive the switch. */
    explicit Bypass (velqo::utilities::NormalisedAudioParameter& bypassParameter);

    ToggleButton& getToggle() noexcept { return toggle; }

    /** @internal */
    void resized() override;

private:
    ToggleButton toggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bypass)
};
} // namespace velqo::gui::components
