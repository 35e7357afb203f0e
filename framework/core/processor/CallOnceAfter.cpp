#include "core/processor/CallOnceAfter.h"

namespace velqo::utilities
{
CallOnceAfter::CallOnceAfter (int milliseconds, std::function<void()> function) : callback (std::move (function))
{
    startTimer (std::max (milliseconds, 1));
}

CallOnceAfter::~CallOnceAfter() { stopTimer(); }

void CallOnceAfter::timerCallback()
{
    stopTimer();

    // The function may destroy this object.
    if (auto function = std::move (callback))
        function();
}
} // namespace velqo::utilities
