#pragma once

#include "editor/selection/SelectionMask.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::gui::components
{
/** The selection mask closest to a component: among its own children, then
    among its parent's, and so on up to the top; null when there is none.
    [message thread] */
SelectionMask* findNearestSelectionMask (juce::Component& component);
} // namespace velqo::gui::components
