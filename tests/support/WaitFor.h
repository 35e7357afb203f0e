#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace velqo::test
{
/** Runs the message loop in short turns until the condition holds or the
    time limit has passed, and tells whether it held. The limit is far above
    what a quiet machine needs: a loaded one delivers late, and only a
    failing wait ever reaches it. */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}
} // namespace velqo::test
