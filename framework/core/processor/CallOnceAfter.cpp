#include "core/processor/CallOnceAfter.h"

#include <cmath>

namespace velqo::utilities
{
CallOnceAfter::CallOnceAfter (int milliseconds, std::function<void()> function)
    : callback (std::move (function)),
      dueTime (juce::Time::getMillisecondCounterHiRes() + std::max (milliseconds, 1))
{
    startTimer (std::max (milliseconds, 1));
}

CallOnceAfter::~CallOnceAfter() { stopTimer(); }

void CallOnceAfter::timerCallback()
{
    // JUCE's timer thread counts the time it slept before a timer was started
    // against that timer, so the first tick may come early: wait out the rest.
    if (const auto remaining = dueTime - juce::Time::getMillisecondCounterHiRes(); remaining >= 1.0)
    {
        startTimer (static_cast<int> (std::ceil (remaining)));
        return;
    }

    stopTimer();

    // The function may destroy this object.
    if (auto function = std::move (callback))
        function();
}
} // namespace velqo::utilities
