#pragma once

#include <juce_core/juce_core.h>

namespace velqo::gui::components
{
/** Random preset names of an adjective, a word ending in -ing and a noun.
    No list gives the same word twice in a row; a name over the longest
    allowed length (in code points) keeps two of its words. [message thread] */
class RandomPresetName
{
public:
    static constexpr int maxNameLength = 25;

    /** Over the plug-in's own word lists, seeded from the system. */
    RandomPresetName();
    RandomPresetName (juce::StringArray adjectives, juce::StringArray verbs, juce::StringArray nouns, juce::int64 seed);

    juce::String makeRandomPresetName();

private:
    juce::String nextWord (const juce::StringArray& words, int& lastIndex);

    juce::StringArray adjectives, verbs, nouns;
    juce::Random random;
    int lastAdjective = 0, lastVerb = 0, lastNoun = 0;
};
} // namespace velqo::gui::components
