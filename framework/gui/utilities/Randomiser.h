#pragma once

#include "core/parameters/NormalisedAudioParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::gui::utilities
{
/** Sets the component's "randomiser" property to a native function of one
    number, the amount, that randomises the parameter by it (a random offset
    within +-amount, anywhere from 1 on, snapped, one host gesture) and
    returns nothing. The parameter must outlive the component. */
void setRandomiser (juce::Component& component, velqo::utilities::NormalisedAudioParameter& parameter);
} // namespace velqo::gui::utilities
