#pragma once

#include <array>
#include <cstddef>

namespace velqo
{
/** The maximum delays a user may choose, in seconds. */
inline constexpr std::array<float, 4> maxDelayChoices { 0.5f, 1.0f, 1.5f, 2.0f };

/** What one instance may choose as its maximum delay. */
struct MaxDelayBudget
{
    /** The longest maximum delay the memory allows this instance, in seconds. */
    float seconds = 0.0f;
    /** Per entry of maxDelayChoices: whether it fits. */
    std::array<bool, maxDelayChoices.size()> enabled {};

    /** True when at least the shortest choice fits. */
    bool any() const noexcept { return enabled[0]; }
};

/** The delay memory all instances of a machine may hold together, in bytes,
    by its physical memory in megabytes; 0 from 4096 MB on, where memory sets
    no bound across instances and each may take the longest choice.

    Below 2048 MB the delays may hold what 1.0 s once took, 2048 to 3071 MB
    what 1.5 s took, 3072 to 4095 MB what 2.5 s took, at the 345 MiB per
    second (44.1 kHz) a delay needed when its rows were sized for a 16-sample
    hop. [any thread] */
std::size_t getDelayMemoryBudgetBytes (int physicalMegabytes) noexcept;

/** The budget of one instance running at `sampleRate` while the other live
    instances hold `othersBytes`: the length whose memory fits into what the
    machine's tier leaves, and which choices fit. [any thread] */
MaxDelayBudget getMaxDelayBudget (int physicalMegabytes, std::size_t othersBytes, double sampleRate) noexcept;
} // namespace velqo
