#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::utilities
{
class ParameterManager;
}

namespace velqo::gui::components
{
class SelectionMask;

/** The user's pick of the parameters that take part in randomisation, on
    the editor's mask: widgets marked "randomisable" are offered, those whose
    parameter takes part are selected, and each click sets the flag at once
    (no depths). All the clicks of one selection are one undo step. The Done
    button lies over the anchor. [message thread] */
void selectRandomisableParameters (SelectionMask& mask, velqo::utilities::ParameterManager& parameters, juce::Component& anchor);

/** The same widgets shown on the mask while the pointer rests on the select
    button; nothing unless the mask is idle. */
void fadeInRandomisableParameters (SelectionMask& mask, velqo::utilities::ParameterManager& parameters);
} // namespace velqo::gui::components
