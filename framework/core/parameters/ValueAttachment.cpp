#include "core/parameters/ValueAttachment.h"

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
    function (watched.getValue());
}
} // namespace velqo::utilities
