/*
 * Listens to mouse presses across the desktop and, while active, runs a callback for those that
 * reach another component than the watched one.
 */
#include "gui/utilities/CallWhenClickedOutSide.h"

namespace velqo::gui::utilities
{
CallWhenClickedOutSide::CallWhenClickedOutSide (juce::Component* watchedComponent, std::function<void()> onClickOutside)
    : component (watchedComponent), callback (std::move (onClickOutside))
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

CallWhenClickedOutSide::~CallWhenClickedOutSide()
{
    // The desktop keeps a bare pointer to the listener, so it must be taken out before this object
    // goes.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void CallWhenClickedOutSide::mouseDown (const juce::MouseEvent& event)
{
    if (active && event.eventComponent != component && callback)
        callback();
}
} // namespace velqo::gui::utilities
