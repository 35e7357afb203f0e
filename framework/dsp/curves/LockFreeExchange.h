#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace velqo::utilities
{
/** Hands the latest value of T from one writer thread to one reader thread
    without locks, in either direction between the message thread and the
    audio thread.

    Three buffers: the writer fills its own, then swaps it with the spare in
    one atomic exchange that also marks the spare as new; the reader, when the
    mark is set, swaps its own buffer with the spare and copies out of it.
    Neither side ever waits for the other or fails because the other is busy:
    a push always lands, and a pull after a completed push always delivers
    that value or a later one. Values pushed between two pulls are replaced
    by the latest.

    T is copied with its copy assignment, which must not throw; give it a
    fixed-size value such as a curve so that nothing allocates. */
template <typename T>
class LockFreeExchange
{
public:
    static_assert (std::is_nothrow_copy_assignable_v<T>, "The exchange copies values on the audio thread");

    /** Every buffer holds the initial value, and it is pending: the first
        tryPull delivers it. */
    explicit LockFreeExchange (const T& initialValue = T {})
        : buffers { initialValue, initialValue, initialValue }
    {
    }

    LockFreeExchange (const LockFreeExchange&) = delete;
    LockFreeExchange& operator= (const LockFreeExchange&) = delete;

    /** Publishes a copy of the value, replacing any the reader has not taken
        yet. Never waits. [the one writer thread] */
    void push (const T& value) noexcept
    {
        buffers[writeIndex] = value;
        const auto previous = spare.exchange (static_cast<std::uint8_t> (writeIndex | newValueBit), std::memory_order_acq_rel);
        writeIndex = static_cast<std::uint8_t> (previous & indexMask);
    }

    /** Copies the latest value into `destination` and returns true when one
        has been pushed since the last pull; otherwise returns false and leaves
        `destination` alone. Never waits. [the one reader thread] */
    bool tryPull (T& destination) noexcept
    {
        // Only this side clears the mark, so once seen it stays until the exchange below.
        if ((spare.load (std::memory_order_relaxed) & newValueBit) == 0)
            return false;

        const auto previous = spare.exchange (readIndex, std::memory_order_acq_rel);
        readIndex = static_cast<std::uint8_t> (previous & indexMask);
        destination = buffers[readIndex];
        return true;
    }

    /** True when a value waits for the reader. [any thread; a hint only] */
    bool hasPendingValue() const noexcept
    {
        return (spare.load (std::memory_order_relaxed) & newValueBit) != 0;
    }

private:
    static constexpr std::uint8_t indexMask = 0x3;
    static constexpr std::uint8_t newValueBit = 0x4;

    std::array<T, 3> buffers;
    std::uint8_t writeIndex = 0;
    std::uint8_t readIndex = 1;
    std::atomic<std::uint8_t> spare { static_cast<std::uint8_t> (2 | newValueBit) };
};
} // namespace velqo::utilities
