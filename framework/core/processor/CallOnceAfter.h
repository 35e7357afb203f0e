#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace velqo::utilities
{
/** Calls a function once, on the message thread, after a delay. Destroying
    the object first cancels the call. [message thread] */
class CallOnceAfter final : private juce::Timer
{
public:
    CallOnceAfter (int milliseconds, std::function<void()> function);
    ~CallOnceAfter() override;

private:
    void timerCallback() override;

    std::function<void()> callback;
    double dueTime; // Time::getMillisecondCounterHiRes

    JUCE_DECLARE_NON_COPYABLE (CallOnceAfter)
};
} // namespace velqo::utilities
