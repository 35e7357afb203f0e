#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velqo::gui::utilities
{
/** Reports a mouse click anywhere in the process's windows that does not land
    on one component: a desktop-wide mouse listener. A click on one of the
    component's children is not on the component and so counts as outside.
    The curve editor keeps it active while a range or segment is pending.
    [message thread] */
class CallWhenClickedOutSide : public juce::MouseListener
{
public:
    /** Watches the component (not owned) and listens to the whole desktop. */
    CallWhenClickedOutSide (juce::Component* watchedComponent, std::function<void()> onClickOutside);

    ~CallWhenClickedOutSide() override;

    /** Calls the callback once when active and the clicked component is not
        the watched one. */
    void mouseDown (const juce::MouseEvent& event) override;

private:
    juce::Component* component = nullptr;
    std::function<void()> callback;

public:
    /** The callback runs only while this is true; the owner sets and clears it. */
    bool active = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallWhenClickedOutSide)
};
} // namespace velqo::gui::utilities
