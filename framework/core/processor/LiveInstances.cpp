/*
 * Keeps a list of raw processor pointers that is read and changed under one shared mutex; it owns
 * none of them, so each must be removed before it is destroyed.
 */
#include "core/processor/LiveInstances.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace velqo::liveInstances
{
namespace
{
    std::recursive_mutex& getMutex()
    {
        static std::recursive_mutex mutex;
        return mutex;
    }

    std::vector<VELQOAudioProcessorBase*>& getList()
    {
        static std::vector<VELQOAudioProcessorBase*> list;
        return list;
    }
} // namespace

void add (VELQOAudioProcessorBase& processor)
{
    const std::scoped_lock lock (getMutex());
    getList().push_back (&processor);
}

void remove (VELQOAudioProcessorBase& processor)
{
    const std::scoped_lock lock (getMutex());
    auto& list = getList();

    if (const auto it = std::find (list.begin(), list.end(), &processor); it != list.end())
        list.erase (it);
}

void forEach (const std::function<void (VELQOAudioProcessorBase*)>& function)
{
    // The recursive mutex lets the function call getNumInstances on this thread without deadlock;
    // adding a processor there could reallocate the list under the loop.
    const std::scoped_lock lock (getMutex());

    for (auto* processor : getList())
        function (processor);
}

int getNumInstances()
{
    const std::scoped_lock lock (getMutex());
    return static_cast<int> (getList().size());
}
} // namespace velqo::liveInstances
