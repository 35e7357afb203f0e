/*
 * Draws one word from each of three lists and joins them into a name, remembering the drawn
 * indices so that the next name differs in each list of two or more words.
 */
#include "editor/presets/RandomPresetName.h"

#include "core/state/WordLists.h"

namespace velqo::gui::components
{
RandomPresetName::RandomPresetName()
    : adjectives (randomNameAdjectives), verbs (randomNameVerbs), nouns (randomNameNouns)
{
    random.setSeedRandomly();
}

// A fixed seed makes the sequence of names repeatable for the same lists.
RandomPresetName::RandomPresetName (juce::StringArray adjectiveList, juce::StringArray verbList, juce::StringArray nounList, juce::int64 seed)
    : adjectives (std::move (adjectiveList)), verbs (std::move (verbList)), nouns (std::move (nounList)), random (seed)
{
}

// With 5 words and last index 3, the step leads to 4, 0, 1 or 2. A single word is returned each
// time, an empty list gives an empty string.
juce::String RandomPresetName::nextWord (const juce::StringArray& words, int& lastIndex)
{
    const auto count = words.size();
    if (count == 0)
        return {};

    // Never the word of the last name: a step of 1 .. count - 1 from it.
    lastIndex = count > 1 ? (lastIndex + 1 + random.nextInt (count - 1)) % count : 0;
    return words[lastIndex];
}

juce::String RandomPresetName::makeRandomPresetName()
{
    const auto adjective = nextWord (adjectives, lastAdjective);
    const auto verb = nextWord (verbs, lastVerb);
    const auto noun = nextWord (nouns, lastNoun);
    const auto name = adjective + " " + verb + " " + noun;

    // String::length counts code points, not bytes.
    if (name.length() > maxNameLength)
        return (random.nextBool() ? adjective : verb) + " " + noun;

    return name;
}
} // namespace velqo::gui::components
