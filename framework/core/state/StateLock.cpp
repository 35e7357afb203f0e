/*
 * Hands out one shared mutex, constructed thread-safely on first call.
 */
#include "core/state/StateLock.h"

namespace velqo::utilities
{
std::recursive_mutex& getStateLock() noexcept
{
    static std::recursive_mutex lock;
    return lock;
}
} // namespace velqo::utilities
