#include "core/state/StateLock.h"

namespace velqo::utilities
{
juce::CriticalSection& getStateLock() noexcept
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace velqo::utilities
