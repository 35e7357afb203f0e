#include "core/parameters/BoolAttachment.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "core/state/StateLock.h"

#include <exception>

namespace velqo::utilities
{
BoolAttachment::BoolAttachment (juce::ValueTree element) : watched (getPropertyAsValue (std::move (element), velqo::value, nullptr))
{
    watched.addListener (this);
}

BoolAttachment::~BoolAttachment()
{
    cancelPendingUpdate();
    watched.removeListener (this);
}

void BoolAttachment::setValue (bool on)
{
    watched.setValue (on ? 1.0 : 0.0);
}

bool BoolAttachment::getValue() const
{
    return static_cast<double> (watched.getValue()) == 1.0;
}

void BoolAttachment::valueChanged (juce::Value&)
{
    // See ValueAttachment: our own message keeps delivery asynchronous and
    // lets the callback destroy this attachment.
    triggerAsyncUpdate();
}

void BoolAttachment::handleAsyncUpdate()
{
    if (callback == nullptr)
        return;

    const auto function = callback;

    // The value lives in a tree that hosts may be writing from their threads.
    const ScopedStateLock lock;

    // The callback runs from the message loop, on a value that may come from
    // a preset or a host chunk: nothing it throws may escape into the host.
    try
    {
        function (static_cast<bool> (watched.getValue()));
    }
    catch (const std::exception&)
    {
        // The bad value is not taken; the owner keeps what it had.
    }
}
} // namespace velqo::utilities
