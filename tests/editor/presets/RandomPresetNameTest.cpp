/*
 * Checks the random preset names, normally an adjective, a verb and a noun joined by spaces. Small
 * word lists and fixed seeds make the rules visible and failures repeatable: no immediate repeats,
 * a length limit that costs one word, and usable results from lists too short to choose from. The
 * plugin's own lists are sampled as well.
 */
#include "core/state/WordLists.h"
#include "editor/presets/RandomPresetName.h"

#include <gtest/gtest.h>

using velqo::gui::components::RandomPresetName;

namespace
{
TEST (RandomPresetName, NoListGivesTheSameWordTwiceInARowNorItsFirstWordFirst)
{
    // Tagged words tell the lists apart; every name stays three words.
    const juce::StringArray adjectives { "a0", "a1", "a2", "a3" }, verbs { "v0", "v1", "v2" }, nouns { "n0", "n1", "n2", "n3", "n4" };

    for (const juce::int64 seed : { 1, 2, 77, 12345 })
    {
        RandomPresetName names (adjectives, verbs, nouns, seed);
        juce::StringArray previous;

        for (int i = 0; i < 300; ++i)
        {
            // Splitting at spaces puts each list's word at a fixed index, so it can be compared
            // with the same list's word in the previous name.
            const auto words = juce::StringArray::fromTokens (names.makeRandomPresetName(), " ", "");
            ASSERT_EQ (words.size(), 3);

            // The repeat rule applies before anything was drawn: the first entry of each list
            // counts as just used.
            if (i == 0)
            {
                EXPECT_NE (words[0], "a0");
                EXPECT_NE (words[1], "v0");
                EXPECT_NE (words[2], "n0");
            }
            else
            {
                for (int w = 0; w < 3; ++w)
                    EXPECT_NE (words[w], previous[w]) << "seed " << seed << " name " << i;
            }
            previous = words;
        }
    }
}

TEST (RandomPresetName, ANameOverTwentyFiveCodePointsKeepsTwoWords)
{
    struct Case
    {
        const char* adjective;
        const char* verb;
        const char* noun;
        int words;
    };

    // Two words per list, of one length, so that every draw measures the same.
    for (const auto& [adjective, verb, noun, words] :
         { Case { "Aaaaaaaa", "Bbbbbbbb", "Ccccccc", 3 },                              // exactly 25
           Case { "Aaaaaaaa", "Bbbbbbbb", "Cccccccc", 2 },                             // 26
           Case { "\xc3\x9c" "berall", "Gl\xc3\xbc" "hende", "Str\xc3\xb6" "mung", 3 }, // 25 code points in 28 bytes
           Case { "A", "B", "C", 3 } })
    {
        // Decoded from UTF-8 so that length() counts code points: the umlaut case is 7 + 8 + 8
        // plus two spaces, 25, and keeps three words. Counting its 28 bytes would wrongly drop
        // one.
        const auto a = juce::String::fromUTF8 (adjective), v = juce::String::fromUTF8 (verb), n = juce::String::fromUTF8 (noun);
        const auto length = a.length() + v.length() + n.length() + 2;
        const auto expectedWords = length > RandomPresetName::maxNameLength ? 2 : 3;
        // Checks the table against the real limit, so a changed maximum fails here with the
        // measured length and not in the draws below.
        ASSERT_EQ (expectedWords, words) << a << " " << v << " " << n << " is " << length << " code points";

        // Listing the same word twice gives the no-repeat rule two entries to alternate between
        // while the name's length stays fixed.
        RandomPresetName names ({ a, a }, { v, v }, { n, n }, 42);

        for (int i = 0; i < 20; ++i)
        {
            const auto name = names.makeRandomPresetName();
            const auto tokens = juce::StringArray::fromTokens (name, " ", "");
            ASSERT_EQ (tokens.size(), words) << name;

            if (words == 2)
            {
                // Either the adjective or the verb is dropped; the noun stays, and stays last.
                EXPECT_TRUE (tokens[0] == a || tokens[0] == v) << name;
                EXPECT_EQ (tokens[1], n);
            }
        }
    }
}

TEST (RandomPresetName, ThePluginsOwnListsGiveNamesOfTheirWords)
{
    RandomPresetName names;

    for (int i = 0; i < 200; ++i)
    {
        const auto tokens = juce::StringArray::fromTokens (names.makeRandomPresetName(), " ", "");
        // Names over the limit lose a word, so two or three are possible, and the noun is looked
        // up from the end.
        ASSERT_GE (tokens.size(), 2);
        EXPECT_TRUE (velqo::randomNameNouns.contains (tokens[tokens.size() - 1])) << tokens.joinIntoString (" ");
    }
}

TEST (RandomPresetName, EmptyAndSingleWordListsNeverFail)
{
    RandomPresetName single ({ "Only" }, { "Going" }, { "Thing" }, 3);
    // With one word there is nothing else to draw, so the no-repeat rule gives way and the name
    // repeats.
    EXPECT_EQ (single.makeRandomPresetName(), "Only Going Thing");
    EXPECT_EQ (single.makeRandomPresetName(), "Only Going Thing");

    RandomPresetName empty ({}, {}, {}, 3);
    // Three empty words are still joined by two spaces; the name is not empty.
    EXPECT_EQ (empty.makeRandomPresetName(), "  ");
}
} // namespace
