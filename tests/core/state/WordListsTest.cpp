/*
 * Guards the three word lists against accidental edits. The tests fix their sizes, first and last
 * entries, repeated words and selected spellings, and finally scan all entries for empty or
 * untrimmed text. Many checks go by position, so inserting, removing or reordering words can fail
 * several tests at once.
 */
#include "core/state/WordLists.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A set drops repeats, so comparing its size with the list's size shows how many entries are
// duplicates.
std::set<juce::String> distinct (const juce::StringArray& words)
{
    return { words.begin(), words.end() };
}

// Returns the matches in ascending order, or an empty array if the word does not occur.
juce::Array<int> positionsOf (const juce::StringArray& words, const juce::String& word)
{
    juce::Array<int> positions;

    for (int i = 0; i < words.size(); ++i)
        if (words[i] == word)
            positions.add (i);

    return positions;
}

//==============================================================================
TEST (WordLists, SizesAndEnds)
{
    EXPECT_EQ (velqo::randomNameAdjectives.size(), 66);
    EXPECT_EQ (velqo::randomNameVerbs.size(), 86);
    EXPECT_EQ (velqo::randomNameNouns.size(), 84);

    EXPECT_EQ (velqo::randomNameAdjectives[0], "Free");
    EXPECT_EQ (velqo::randomNameAdjectives[65], "Parallel");
    EXPECT_EQ (velqo::randomNameVerbs[0], "Playing");
    EXPECT_EQ (velqo::randomNameVerbs[85], "Asking");
    EXPECT_EQ (velqo::randomNameNouns[0], "Superstition");
    EXPECT_EQ (velqo::randomNameNouns[83], "Tovald");
}

TEST (WordLists, AdjectivesKeepBothCopiesOfFreeAndHot)
{
    // Zero-based positions of the 1st/61st and 6th/30th entries.
    EXPECT_EQ (positionsOf (velqo::randomNameAdjectives, "Free"), (juce::Array<int> { 0, 60 }));
    EXPECT_EQ (positionsOf (velqo::randomNameAdjectives, "Hot"), (juce::Array<int> { 5, 29 }));
    // 66 entries less one extra "Free" and one extra "Hot" leave 64 distinct words, so no other
    // adjective repeats.
    EXPECT_EQ (distinct (velqo::randomNameAdjectives).size(), 64u);

    EXPECT_EQ (distinct (velqo::randomNameVerbs).size(), 86u);
    EXPECT_EQ (distinct (velqo::randomNameNouns).size(), 84u);
}

TEST (WordLists, VerbsAreInTheIngFormBarTwo)
{
    // Collecting the exceptions, instead of failing on each, checks both which words they are and
    // their order in the list.
    juce::StringArray others;

    for (const auto& verb : velqo::randomNameVerbs)
        if (! verb.endsWith ("ing"))
            others.add (verb);

    EXPECT_EQ (others, (juce::StringArray { "Malt", "Blastin'" }));
}

TEST (WordLists, TextsAreKeptExactly)
{
    struct Case
    {
        // A pointer lets one table cover all three lists without copying them.
        const juce::StringArray* list;
        int index;
        const char* text;
    };

    // Unusual spellings such as "Spicey" and "Screaching" are expected as they stand; correcting
    // one in the list fails this test.
    const Case cases[] = {
        { &velqo::randomNameAdjectives, 30, "Spicey" },
        { &velqo::randomNameAdjectives, 35, "Wavey" },
        { &velqo::randomNameAdjectives, 44, "umop 3pisdn" },
        { &velqo::randomNameAdjectives, 45, "Is it" },
        { &velqo::randomNameVerbs, 18, "Malt" },
        { &velqo::randomNameVerbs, 53, "Blastin'" },
        { &velqo::randomNameVerbs, 59, "Screaching" },
        { &velqo::randomNameVerbs, 80, "Tickeling" },
        { &velqo::randomNameNouns, 23, "G&T" },
        { &velqo::randomNameNouns, 35, "Saussage" },
        { &velqo::randomNameNouns, 82, "Impeachment" },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((*c.list)[c.index], juce::String (c.text)) << "index " << c.index;

    for (const auto* list : { &velqo::randomNameAdjectives, &velqo::randomNameVerbs, &velqo::randomNameNouns })
        for (const auto& word : *list)
            EXPECT_TRUE (word.isNotEmpty() && word.trim() == word) << word;
}
} // namespace
