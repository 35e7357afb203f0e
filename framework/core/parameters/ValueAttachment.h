#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace velqo::utilities
{
/** Watches one juce::Value and calls a function with its new value.

    The call always comes later, on the message thread: several changes made
    before it arrive as one call carrying the latest value, so owners must not
    count calls. Nothing is called once the attachment is gone, and the
    callback may destroy the attachment (or its owner). [message thread] */
class ValueAttachment : public juce::Value::Listener, private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (const juce::var&)>;

    /** Takes over the value and listens to it for the attachment's whole life. */
    explicit ValueAttachment (juce::Value value);

    ~ValueAttachment() override;

    /** Set by the owner after construction; may stay empty (changes are then ignored). */
    Callback callback;

    /** The current value of the watched value. */
    juce::var getValue() const { return watched.getValue(); }

    /** The watched value itself, for owners that write through it (and so
        through the undo manager it was made with). The attachment never
        writes it on its own. */
    juce::Value& getWatchedValue() noexcept { return watched; }

    /** @internal */
    void valueChanged (juce::Value& changed) override;

private:
    void handleAsyncUpdate() override;

    juce::Value watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueAttachment)
};
} // namespace velqo::utilities
