#pragma once

#include <juce_events/juce_events.h>

namespace velqo::test
{
/** Runs the message loop for a while, so that pending asynchronous value
    notifications (two hops at most) are delivered. */
inline void deliverPendingMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace velqo::test
