#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velqo::gui
{
/** A component whose picture follows something it polls while painting
    (levels, modulation, animations that advance per paint). The editor's
    frame timer calls frameElapsed on every visible one once per frame, and
    the component repaints what has changed. Every other component repaints
    itself when it changes; the editor repaints everything when a parameter,
    the state or the mouse moves. [message thread] */
class FrameAnimated
{
public:
    virtual ~FrameAnimated() = default;

    virtual void frameElapsed() = 0;
};

/** Calls frameElapsed on the component and its visible descendants that are
    FrameAnimated, parents before children. */
void advanceAnimatedFrames (juce::Component& root);
} // namespace velqo::gui
