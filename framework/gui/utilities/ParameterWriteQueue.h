#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

namespace velqo::gui::utilities
{
/** Writes of host parameters that must wait until no parameter listener of
    ours is running.

    JUCE calls a parameter's listeners while it holds that parameter's lock.
    A listener that writes a second parameter takes the second lock inside
    the first; two listeners doing so the other way round (a solo switching
    off the others, a mirror kept both ways) take the locks in opposite
    orders, which can deadlock once the host moves parameters on its own
    threads.

    Listeners that react to a parameter mark themselves with a ListenerScope
    and hand their writes to post(). Outside any scope a write runs at once,
    so nothing changes for code that is not inside a listener. Inside one it
    waits: flush() runs it as soon as the gesture that wrote the first
    parameter has returned (a click writes, then flushes), and what a host's
    change leaves waiting runs on the message thread's next turn. A write
    posted under an owner and key that is still waiting replaces it, so a
    write should read the state when it runs rather than keep its own copy.
    [message thread] */
class ParameterWriteQueue : private juce::AsyncUpdater, private juce::DeletedAtShutdown
{
public:
    /** Marks one of our parameter listeners as running. */
    class ListenerScope
    {
    public:
        ListenerScope();
        ~ListenerScope();

        JUCE_DECLARE_NON_COPYABLE (ListenerScope)
    };

    /** Runs the write now outside a listener, else after it (see above). */
    static void post (const void* owner, int key, std::function<void()> write);

    /** Drops the owner's waiting writes (for owners being destroyed). */
    static void cancel (const void* owner);

    /** Runs the waiting writes unless a listener of ours is running. */
    static void flush();

    /** Whether a write waits (tests). */
    static bool isPending();

    ParameterWriteQueue() = default;
    ~ParameterWriteQueue() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ParameterWriteQueue)

private:
    struct Write
    {
        const void* owner;
        int key;
        std::function<void()> write;
    };

    void runWaiting();
    void handleAsyncUpdate() override;

    std::deque<Write> waiting;
    int listenerDepth = 0;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterWriteQueue)
};
} // namespace velqo::gui::utilities
