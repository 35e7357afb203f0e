#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::gui::components
{
class SelectionMask;
}

namespace velqo::gui
{
/** Implemented by the framework editor, which owns the one selection mask
    (editor/selection/SelectionMask.h): the processor side and the header's
    widgets reach the editor through the processor's active editor. An active
    editor that does not implement it is not a framework editor.
    [message thread] */
class SelectionMaskOwner
{
public:
    virtual ~SelectionMaskOwner() = default;

    /** The editor's mask overlay. */
    virtual components::SelectionMask& getSelectionMask() = 0;

    /** Lets the user pick the randomisable parameters on the mask, in a new
        undo step, with the Done button over the anchor. */
    virtual void selectRandomisableParameters (juce::Component& anchor) = 0;

    /** Shows the randomisable parameters on the mask while it is idle. */
    virtual void fadeInRandomisableParameters() = 0;
};
} // namespace velqo::gui
