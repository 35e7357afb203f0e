#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace velqo::dsp::modulation
{
/** A shared object that the message thread replaces and the audio thread
    reads, without the audio thread locking, waiting or ever holding (and so
    dropping) a reference.

    The message thread keeps the references. The audio thread reads through
    the published plain pointer and announces its read with a counter; an
    object replaced while a read may still see it is kept until the counter
    has been seen at zero (the message thread checks again right after), so
    that it is always released on the message thread and never under a
    reader. Readers never wait; the message thread never waits either.

    One audio-thread reader at a time. Destroy the handle on the message
    thread once the audio thread no longer reads it. */
template <typename T>
class AudioReadableHandle : private juce::AsyncUpdater
{
public:
    AudioReadableHandle() = default;
    ~AudioReadableHandle() override { cancelPendingUpdate(); }

    AudioReadableHandle (const AudioReadableHandle&) = delete;
    AudioReadableHandle& operator= (const AudioReadableHandle&) = delete;

    /** Makes `object` (or nothing) what readers see from now on. [message thread] */
    void set (std::shared_ptr<T> object)
    {
        if (object == current)
            return;

        auto previous = std::exchange (current, std::move (object));
        published.store (current.get());

        if (previous != nullptr)
            retired.push_back (std::move (previous));

        releaseRetired();
    }

    /** The object readers see now. [message thread] */
    const std::shared_ptr<T>& get() const noexcept { return current; }

    /** Whether replaced objects still wait for a read to end. [message thread] */
    bool hasRetired() const noexcept { return ! retired.empty(); }

    /** Calls `reader` with the object (null when there is none) and returns
        its result. The object stays valid during the call. [audio thread] */
    template <typename Reader>
    auto read (Reader&& reader) const noexcept
    {
        readers.fetch_add (1);
        const auto result = reader (static_cast<const T*> (published.load()));
        readers.fetch_sub (1);
        return result;
    }

private:
    void releaseRetired()
    {
        if (retired.empty())
            return;

        // The pointer was replaced before this load: a reader that started
        // after the count was seen at zero sees the new object.
        if (readers.load() == 0)
            retired.clear();
        else
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override { releaseRetired(); }

    std::shared_ptr<T> current;
    std::vector<std::shared_ptr<T>> retired;
    std::atomic<T*> published { nullptr };
    mutable std::atomic<int> readers { 0 };

    static_assert (std::atomic<T*>::is_always_lock_free);
    static_assert (std::atomic<int>::is_always_lock_free);
};
} // namespace velqo::dsp::modulation
