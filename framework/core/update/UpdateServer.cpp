/*
 * Works out where a product's version text is fetched from. Each call resolves the base address
 * afresh: the process-wide override, then the environment variable, then the default, with an
 * unusable entry falling through to the next.
 */
#include "core/update/UpdateServer.h"

#include <mutex>

namespace velqo::utilities
{
namespace
{
struct OverrideHolder
{
    std::mutex mutex;
    std::optional<juce::String> address;
};

OverrideHolder& getOverrideHolder()
{
    // Built on first use, which C++ guards against concurrent callers.
    static OverrideHolder holder;
    return holder;
}

std::optional<juce::String> usableAddress (const juce::String& candidate)
{
    const auto address = candidate.trim();

    if (! address.startsWithIgnoreCase ("http://") && ! address.startsWithIgnoreCase ("https://"))
        return std::nullopt;

    // Nothing but the scheme is no address.
    if (address.fromFirstOccurrenceOf ("://", false, false).isEmpty())
        return std::nullopt;

    // makeVersionFileAddress appends the file name directly, so the base must end in a slash.
    return address.endsWithChar ('/') ? address : address + "/";
}
} // namespace

void setUpdateServerAddressOverride (std::optional<juce::String> address)
{
    auto& holder = getOverrideHolder();
    const std::scoped_lock lock (holder.mutex);
    holder.address = std::move (address);
}

juce::String getUpdateServerAddress()
{
    {
        auto& holder = getOverrideHolder();
        // Held until the override has been read and copied, so a setter on another thread can't
        // replace the string meanwhile.
        const std::scoped_lock lock (holder.mutex);

        if (holder.address)
            if (const auto address = usableAddress (*holder.address))
                return *address;
    }

    if (const auto address = usableAddress (juce::SystemStats::getEnvironmentVariable (updateServerVariable, {})))
        return *address;

    return defaultUpdateServerAddress;
}

juce::String makeVersionFileAddress (const juce::String& productName)
{
    // Escaped as part of a path: "My App" gives "My%20App.version".
    return getUpdateServerAddress() + juce::URL::addEscapeChars (productName + ".version", false);
}
} // namespace velqo::utilities
