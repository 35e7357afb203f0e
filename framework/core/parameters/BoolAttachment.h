#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace velqo::utilities
{
/** Watches the `value` property of a ranged element and calls a function
    with it as a bool.

    Delivery as for ValueAttachment: later, on the message thread, several
    quick changes as one call with the latest value, never after the
    attachment is gone. [message thread] */
class BoolAttachment : public juce::Value::Listener, private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (bool)>;

    /** Watches the element's `value` without an undo manager; the element
        itself is not kept. */
    explicit BoolAttachment (juce::ValueTree element);

    ~BoolAttachment() override;

    /** Set by the owner after construction; may stay empty. Receives juce::var's
        bool conversion of the value (any non-zero number is true). */
    Callback callback;

    /** Writes 1.0 or 0.0. Writing the value already held causes no call. */
    void setValue (bool on);

    /** True only when the value reads as exactly 1 (0.5 is false here, while
        the callback would receive true for it). */
    bool getValue() const;

    /** @internal */
    void valueChanged (juce::Value& changed) override;

private:
    void handleAsyncUpdate() override;

    juce::Value watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoolAttachment)
};
} // namespace velqo::utilities
