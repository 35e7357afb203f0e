#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace velqo::utilities
{
/** A normalised parameter bound to the `value` of one ranged element of the
    state tree, for settings the host must not see. It is never added to a
    processor: its id is empty and its name is the element's type.

    Changes of the element (from setRealValue, setNormalisedValue, a preset,
    undo) reach the parameter's value and onValueChange later, on the message
    thread. A stored value is clamped to 0..1; one that is not a finite number
    (a text read back from XML may be anything) is ignored and the value kept. */
class InternalAudioParameter : public NormalisedAudioParameter
{
public:
    /** Takes its range from the element; writes go through the undo manager when given. */
    InternalAudioParameter (juce::ValueTree element, juce::UndoManager* undoManager);

    ~InternalAudioParameter() override;

    /** Called with the new value in range units (snapped) after the element
        changed; set by the owner, may stay empty. [message thread] */
    std::function<void (float)> onValueChange;

    /** Writes the value (range units) into the element, normalised. [message thread] */
    void setRealValue (float valueInRange);

    /** Writes a normalised value into the element. [message thread] */
    void setNormalisedValue (float normalisedValue);

    /** The element the parameter is bound to. */
    const juce::ValueTree& getElement() const noexcept { return element; }

private:
    void elementValueChanged();

    juce::ValueTree element;
    ValueAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalAudioParameter)
};
} // namespace velqo::utilities
