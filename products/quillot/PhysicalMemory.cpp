/*
 * Answers with the machine's memory size unless an atomic override is set.
 */
#include "PhysicalMemory.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace velqo
{
namespace
{
// Can't clash with an override: those are clamped to 0 or more, so -5 is stored as 0.
constexpr int noOverride = -1;
std::atomic<int> overrideMegabytes { noOverride };
} // namespace

int getPhysicalMemoryMegabytes()
{
    const auto overridden = overrideMegabytes.load();

    if (overridden != noOverride)
        return overridden;

    return juce::jmax (0, juce::SystemStats::getMemorySizeInMegabytes());
}

void overridePhysicalMemoryMegabytes (std::optional<int> megabytes)
{
    overrideMegabytes.store (megabytes.has_value() ? juce::jmax (0, *megabytes) : noOverride);
}
} // namespace velqo
