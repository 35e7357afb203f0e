#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace velqo::utilities
{
/** Equal-tempered note names ("C0", "D#0" ... "A4" ... "B10", sharps only) and
    their frequencies in Hz (A4 = 440 Hz), 132 entries.

    Ordered by plain character comparison of the names ("A#0" < "A#1" < "A#10"
    < "A#2" ... < "A0"); juce::String compares by code point, which for UTF-8
    is the same as comparing the raw bytes.

    Built during static initialisation and never changed, so any thread may read
    it without locking. */
extern const std::map<juce::String, float> noteFrequencies;

/** The entry of noteFrequencies whose frequency is closest to the argument (Hz).

    The map is walked in its own order and an entry replaces the best one only
    when strictly closer, so of two equally close entries the first in map order
    wins. +infinity gives "B10"; -infinity and NaN give "C0".

    Never allocates; the reference stays valid for the life of the library. Any thread. */
const std::map<juce::String, float>::value_type& findNearestNote (float frequency) noexcept;
} // namespace velqo::utilities
