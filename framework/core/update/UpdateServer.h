#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velqo::utilities
{
/** Where the version texts live unless something else is set. */
inline constexpr const char* defaultUpdateServerAddress = "https://updates.velqo.com/";

/** Environment variable that replaces the update server's address (developer
    and test use). Read only while no override is set with
    setUpdateServerAddressOverride. */
inline constexpr const char* updateServerVariable = "VELQO_UPDATE_SERVER";

/** Replaces the update server's address for the whole process; std::nullopt
    removes the override. [any thread] */
void setUpdateServerAddressOverride (std::optional<juce::String> address);

/** The server's base address, ending in "/": the override if set and usable,
    otherwise the environment variable if set and usable, otherwise
    defaultUpdateServerAddress. Only http:// and https:// addresses are usable,
    so that nothing can turn the check into a read of local files. [any thread] */
juce::String getUpdateServerAddress();

/** The address of the product's version text: the server's base address
    followed by the product name and ".version". [any thread] */
juce::String makeVersionFileAddress (const juce::String& productName);
} // namespace velqo::utilities
