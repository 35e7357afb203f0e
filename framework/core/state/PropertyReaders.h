#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velqo::utilities
{
/** Typed reads of one property of a state tree.

    A tree read back from XML holds every property as text, while a tree built
    in code holds ints, doubles and bools; these accept both. A missing property
    (or an invalid tree), a void value and text that is not a whole value of
    the type give the fallback, never a silent 0. Any thread that owns the tree. */

/** Integer text ("-12"), or decimal text truncated towards zero as juce::var
    does; values outside int's range give the fallback. */
int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback);

/** As readInt, over the 64-bit range (times in milliseconds). */
juce::int64 readInt64 (const juce::ValueTree& tree, const juce::Identifier& key, juce::int64 fallback);

/** Decimal text in the "C" locale's form; non-finite values give the fallback. */
double readDouble (const juce::ValueTree& tree, const juce::Identifier& key, double fallback);

/** "1"/"0" as written to XML, "true"/"false" in any case, or any number
    (non-zero is true). */
bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback);

/** The value as text; only a missing or void value gives the fallback. */
juce::String readString (const juce::ValueTree& tree, const juce::Identifier& key, const juce::String& fallback = {});
} // namespace velqo::utilities
