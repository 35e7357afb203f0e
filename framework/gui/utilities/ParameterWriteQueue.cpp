/*
 * Holds back writes posted while a ListenerScope is alive and runs them in order afterwards.
 * listenerDepth counts the open scopes; post runs a write at once at depth 0, else stores it and
 * triggers an async update, so that it does not depend on a flush. flush and the async update
 * share runWaiting.
 */
#include "gui/utilities/ParameterWriteQueue.h"

#include <algorithm>

namespace velqo::gui::utilities
{
namespace
{
    // Writes that keep posting one another are cut off here; the rest waits
    // for the next turn of the message loop instead of hanging it.
    constexpr int maximumWritesPerRun = 256;
} // namespace

JUCE_IMPLEMENT_SINGLETON (ParameterWriteQueue)

ParameterWriteQueue::~ParameterWriteQueue()
{
    cancelPendingUpdate();
    clearSingletonInstance();
}

ParameterWriteQueue::ListenerScope::ListenerScope()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++getInstance()->listenerDepth;
}

ParameterWriteQueue::ListenerScope::~ListenerScope()
{
    // Does not create: a scope that ends after the singleton is gone must not bring it back.
    if (auto* queue = getInstanceWithoutCreating())
        --queue->listenerDepth;
}

void ParameterWriteQueue::post (const void* owner, int key, std::function<void()> write)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& queue = *getInstance();

    if (queue.listenerDepth == 0)
    {
        write();
        return;
    }

    const auto same = std::find_if (queue.waiting.begin(), queue.waiting.end(),
                                    [owner, key] (const Write& w) { return w.owner == owner && w.key == key; });

    // A replaced write keeps its place: A, B, then A again runs the new A before B.
    if (same != queue.waiting.end())
        same->write = std::move (write);
    else
        queue.waiting.push_back ({ owner, key, std::move (write) });

    queue.triggerAsyncUpdate();
}

void ParameterWriteQueue::cancel (const void* owner)
{
    if (auto* queue = getInstanceWithoutCreating())
        std::erase_if (queue->waiting, [owner] (const Write& w) { return w.owner == owner; });
}

void ParameterWriteQueue::flush()
{
    if (auto* queue = getInstanceWithoutCreating())
        queue->runWaiting();
}

bool ParameterWriteQueue::isPending()
{
    const auto* queue = getInstanceWithoutCreating();
    return queue != nullptr && ! queue->waiting.empty();
}

void ParameterWriteQueue::runWaiting()
{
    // A write that runs may flush again (its own click): the outer run goes on.
    if (listenerDepth > 0 || running || waiting.empty())
        return;

    const juce::ScopedValueSetter<bool> guard (running, true);

    // With 300 waiting and none added, 256 run now and 44 on a later turn.
    for (int count = 0; ! waiting.empty() && count < maximumWritesPerRun; ++count)
    {
        // Taken out before it runs, since the write may itself post or cancel and so change the
        // deque.
        auto next = std::move (waiting.front());
        waiting.pop_front();
        next.write();
    }

    // The update triggered by post has nothing left to do once the queue is empty.
    if (waiting.empty())
        cancelPendingUpdate();
    else
        triggerAsyncUpdate();
}

void ParameterWriteQueue::handleAsyncUpdate()
{
    runWaiting();
}
} // namespace velqo::gui::utilities
