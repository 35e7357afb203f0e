#pragma once

#include <mutex>

namespace velqo::utilities
{
/** The lock around the value trees of the plug-in instances in this library:
    their state trees, parameter trees and preset lists.

    Hosts call the state and program operations from threads of their own,
    while the message thread flushes parameter values into the trees, runs the
    attachments' callbacks and the editor: whoever touches a tree holds this
    lock, and nothing waits for the message thread instead. One for the whole
    library, because the attachments and the trees they watch do not know
    their processor. Recursive; never taken on the audio thread, and never held
    while waiting for another thread. A plain mutex, not one that spins or
    lends priority: its users wait for each other's tree work, milliseconds. */
std::recursive_mutex& getStateLock() noexcept;

/** Holds the state lock for its scope. */
class ScopedStateLock
{
public:
    ScopedStateLock() : lock (getStateLock()) {}

    ScopedStateLock (const ScopedStateLock&) = delete;
    ScopedStateLock& operator= (const ScopedStateLock&) = delete;

private:
    const std::scoped_lock<std::recursive_mutex> lock;
};
} // namespace velqo::utilities
