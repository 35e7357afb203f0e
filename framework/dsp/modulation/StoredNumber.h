#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velqo::dsp::modulation
{
/** A stored setting as a finite number, or nothing.

    Trees built in code hold numbers and bools, trees read back from XML hold
    text; both are accepted. Text must be a whole decimal number (surrounding
    spaces allowed, "C" locale form). Void values, text that is not a number,
    arrays, objects and values that are not finite give nothing, so that a
    listener can keep its last good setting instead of silently taking 0.
    [any thread that owns the value] */
std::optional<double> readStoredNumber (const juce::var& storedValue);
} // namespace velqo::dsp::modulation
