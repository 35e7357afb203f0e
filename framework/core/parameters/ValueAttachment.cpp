#include "core/parameters/ValueAttachment.h"

#include "core/state/StateLock.h"

#include <exception>

namespace velqo::utilities
{
ValueAttachment::ValueAttachment (juce::Value value) : watched (std::move (value))
{
    watched.addListener (this);
}

ValueAttachment::~ValueAttachment()
{
    cancelPendingUpdate();
    watched.removeListener (this);
}

void ValueAttachment::valueChanged (juce::Value&)
{
    // Deliver from our own message, not from inside the value's listener
    // loop: the value may have been made synchronous, and a callback that
    // destroys this attachment must not leave JUCE iterating a dead list.
    triggerAsyncUpdate();
}

void ValueAttachment::handleAsyncUpdate()
{
    if (callback == nullptr)
        return;

    // A copy, so that the function survives the attachment being destroyed by it.
    const auto function = callback;

    // The value lives in a tree that hosts may be writing from their threads.
    const ScopedStateLock lock;

    // The callback runs from the message loop, on a value that may come from
    // a preset or a host chunk: nothing it throws may escape into the host.
    try
    {
        function (watched.getValue());
    }
    catch (const std::exception&)
    {
        // The bad value is not taken; the owner keeps what it had.
    }
}
} // namespace velqo::utilities
