#include "gui/services/SkinUsers.h"

#include <mutex>

namespace velqo::gui
{
namespace
{
    // The skin and resource cache is guarded by one recursive mutex: loading a
    // skin may reach back into the cache from the same thread.
    std::recursive_mutex& getSkinCacheMutex()
    {
        static std::recursive_mutex mutex;
        return mutex;
    }

    int skinUsers = 0;
} // namespace

void loadSkins()
{
    const std::scoped_lock lock (getSkinCacheMutex());

    if (++skinUsers != 1)
        return;

    // The skin documents join the cache here once the skin system exists.
}

void releaseSkins()
{
    const std::scoped_lock lock (getSkinCacheMutex());

    if (--skinUsers >= 1)
        return;

    skinUsers = 0;
    // Emptying the skin table and image caches joins here with the skin system.
}

int getSkinUserCount()
{
    const std::scoped_lock lock (getSkinCacheMutex());
    return skinUsers;
}
} // namespace velqo::gui
