#pragma once

#include "core/parameters/EnumConversions.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "core/state/StateLock.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/StoredNumber.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velqo::utilities
{
/** Watches the `value` property of an enumeration's ranged element and calls
    a function with the member it selects.

    The element stores member m of N as m / (N - 1) over the plain range 1..N
    (step 1); see velqo::dsp::modulation::enumIndexFromNormalised for the
    reading. Enum needs an EnumTraits specialisation giving N.

    Delivery as for ValueAttachment: later, on the message thread, several
    quick changes as one call with the latest value, never after the
    attachment is gone; the callback may destroy the attachment. A stored
    value that selects no member ("Bad enum index") is not delivered: the
    owner keeps the member it had, and is told through onNoMember when it
    wants to show that. Nothing thrown by either function leaves the message
    loop. [message thread] */
template <typename Enum>
class EnumClassAttachment : public juce::Value::Listener, private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (Enum)>;

    /** N, the number of members. */
    static constexpr int numMembers = EnumTraits<Enum>::count;
    static_assert (numMembers >= 2, "an enumeration element needs a range of at least two members");

    /** Watches the element's `value`; writes through setValue go through the
        undo manager when one is given. The element itself is not kept. */
    EnumClassAttachment (juce::ValueTree element, juce::UndoManager* undoManager)
        : watched (getPropertyAsValue (std::move (element), velqo::value, undoManager)),
          range (1.0f, static_cast<float> (numMembers), 1.0f, 1.0f)
    {
        watched.addListener (this);
    }

    ~EnumClassAttachment() override
    {
        cancelPendingUpdate();
        watched.removeListener (this);
    }

    /** Set by the owner after construction; may stay empty (changes are then ignored). */
    Callback callback;

    /** Called in place of the callback when the stored value changed to one
        that selects no member; may stay empty. */
    std::function<void()> onNoMember;

    /** The member the element holds now.
        @throws std::runtime_error "Bad enum index" when the stored value selects
                no member (or is not a number). */
    Enum getValue() const
    {
        if (const auto member = tryGetValue())
            return *member;

        throw std::runtime_error ("Bad enum index");
    }

    /** The member the element holds now, or nothing when it selects none. */
    std::optional<Enum> tryGetValue() const
    {
        const auto stored = dsp::modulation::readStoredNumber (watched.getValue());

        if (!stored.has_value())
            return std::nullopt;

        return dsp::modulation::tryEnumFromNormalised<Enum> (static_cast<float> (*stored));
    }

    /** Writes the member's stored value. Writing the value already held causes no call. */
    void setValue (Enum member)
    {
        watched.setValue (static_cast<double> (dsp::modulation::normalisedFromEnum (member)));
    }

    /** The element's plain range: 1..N, step 1, skew 1. */
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }

    /** @internal */
    void valueChanged (juce::Value&) override
    {
        // As ValueAttachment: our own message keeps delivery asynchronous and
        // lets the callback destroy this attachment.
        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        if (callback == nullptr)
            return;

        // The value lives in a tree that hosts may be writing from their threads.
        const ScopedStateLock lock;

        // A listener runs inside the host's message loop: a bad stored value
        // (a damaged preset, a hand-edited state) must not end the program.
        const auto member = tryGetValue();

        if (!member.has_value())
        {
            DBG ("Bad enum index: " << watched.getValue().toString() << " ignored");

            if (onNoMember != nullptr)
                callGuarded (onNoMember);

            return;
        }

        if (callback != nullptr)
            callGuarded ([function = callback, m = *member] { function (m); });
    }

    /** Calls a copy of the function, so that it survives the attachment being
        destroyed by it, and keeps whatever it throws in the message loop. */
    static void callGuarded (std::function<void()> function)
    {
        try
        {
            function();
        }
        catch (const std::exception& error)
        {
            juce::ignoreUnused (error);
            DBG ("Enumeration callback failed: " << error.what());
        }
        catch (...)
        {
            DBG ("Enumeration callback failed");
        }
    }

    juce::Value watched;
    juce::NormalisableRange<float> range;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnumClassAttachment)
};
} // namespace velqo::utilities
