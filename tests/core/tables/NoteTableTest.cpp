/*
 * Checks a map from note names to frequencies, and the lookup that returns the entry closest to a
 * given frequency. The table tests pin size, spelling, tuning and iteration order. The lookup
 * tests build on them: expected frequencies are read from the same table, and a frequency exactly
 * midway between two notes goes to the entry that iterates first, which is why the order of the
 * names matters.
 */
#include "core/tables/NoteTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <limits>
#include <set>

namespace velqo::utilities
{
namespace
{
TEST (NoteTable, HoldsTwelveSharpNamedNotesInElevenOctaves)
{
    ASSERT_EQ (noteFrequencies.size(), 132u);

    static constexpr const char* pitchClasses[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    std::set<juce::String> expected;

    for (int octave = 0; octave <= 10; ++octave)
        for (auto* pitchClass : pitchClasses)
            expected.insert (juce::String (pitchClass) + juce::String (octave));

    // Map keys are unique, so 132 entries that are all found among the 12 * 11 = 132 expected
    // names must be exactly that set, with no note missing.
    for (const auto& [name, frequency] : noteFrequencies)
    {
        EXPECT_TRUE (expected.count (name) == 1) << name;
        // The search is case-sensitive: a flat such as "Bb4" fails, while the natural "B4" passes.
        EXPECT_FALSE (name.containsChar ('b')) << name;
        EXPECT_FALSE (name.containsChar (' ')) << name;
    }
}

TEST (NoteTable, FrequenciesAreEqualTemperedFromA440)
{
    EXPECT_NEAR (noteFrequencies.at ("C0"), 16.3516f, 1.0e-4f);
    EXPECT_FLOAT_EQ (noteFrequencies.at ("A0"), 27.5f);
    EXPECT_FLOAT_EQ (noteFrequencies.at ("A4"), 440.0f);
    // Neighbouring floats near 31608 are about 0.002 apart, so a tolerance of 0.001 accepts one
    // float value only.
    EXPECT_NEAR (noteFrequencies.at ("B10"), 31608.531f, 1.0e-3f);

    // Every semitone up multiplies by 2^(1/12), across octave boundaries too.
    const auto semitone = std::pow (2.0, 1.0 / 12.0);
    static constexpr const char* ascending[] { "B3", "C4", "C#4", "D4", "D#4", "E4", "F4", "F#4", "G4", "G#4", "A4", "A#4", "B4", "C5" };

    for (size_t i = 1; i < std::size (ascending); ++i)
    {
        const auto ratio = static_cast<double> (noteFrequencies.at (ascending[i])) / static_cast<double> (noteFrequencies.at (ascending[i - 1]));
        EXPECT_NEAR (ratio, semitone, 1.0e-6) << ascending[i];
    }
}

TEST (NoteTable, IsOrderedByPlainCharacterComparison)
{
    for (auto it = std::next (noteFrequencies.begin()); it != noteFrequencies.end(); ++it)
        EXPECT_LT (std::strcmp (std::prev (it)->first.toRawUTF8(), it->first.toRawUTF8()), 0)
            << std::prev (it)->first << " before " << it->first;

    const auto position = [] (const char* name)
    {
        return std::distance (noteFrequencies.begin(), noteFrequencies.find (name));
    };

    // '#' sorts before the digits, which puts "A#9" ahead of "A0". A name also precedes its own
    // extensions, and '1' precedes '2', giving A#1, A#10, A#2 rather than numeric octave order.
    EXPECT_LT (position ("A#0"), position ("A#1"));
    EXPECT_LT (position ("A#1"), position ("A#10"));
    EXPECT_LT (position ("A#10"), position ("A#2"));
    EXPECT_LT (position ("A#9"), position ("A0"));
    EXPECT_EQ (noteFrequencies.begin()->first, "A#0");
    EXPECT_EQ (noteFrequencies.rbegin()->first, "G9");
}

struct NearestCase
{
    float frequency;
    const char* expected;
};

void PrintTo (const NearestCase& c, std::ostream* os)
{
    *os << c.frequency << " Hz -> " << c.expected;
}

class FindNearestNote : public ::testing::TestWithParam<NearestCase>
{
};

TEST_P (FindNearestNote, GivesTheClosestEntry)
{
    const auto& [frequency, expected] = GetParam();
    const auto& entry = findNearestNote (frequency);

    EXPECT_EQ (entry.first, expected) << "for " << frequency << " Hz";
    EXPECT_EQ (entry.second, noteFrequencies.at (expected));
}

// The 453 Hz case shows that distance is measured in Hz: by pitch ratio the border between A4 and
// A#4 lies near 452.9, which would give A#4. Inputs outside the table end at its lowest or highest
// note, and NaN ends at the lowest.
INSTANTIATE_TEST_SUITE_P (NoteTable,
                          FindNearestNote,
                          ::testing::Values (NearestCase { 440.0f, "A4" },
                                             NearestCase { 453.0f, "A4" }, // 13.0 below vs 13.16 above
                                             NearestCase { 455.0f, "A#4" },
                                             NearestCase { 0.0f, "C0" },
                                             NearestCase { -50.0f, "C0" },
                                             NearestCase { 16.3516f, "C0" },
                                             NearestCase { 31608.531f, "B10" },
                                             NearestCase { 100000.0f, "B10" },
                                             NearestCase { std::numeric_limits<float>::max(), "B10" },
                                             NearestCase { std::numeric_limits<float>::infinity(), "B10" },
                                             NearestCase { -std::numeric_limits<float>::infinity(), "C0" },
                                             NearestCase { std::numeric_limits<float>::quiet_NaN(), "C0" }),
                          [] (const ::testing::TestParamInfo<NearestCase>& param)
                          {
                              // GoogleTest accepts only letters, digits and underscores here, and
                              // the suffixes must differ. The index separates cases that expect
                              // the same note, such as "0_A4" and "1_A4".
                              return std::to_string (param.index) + "_" + juce::String (param.param.expected).replace ("#", "sharp").toStdString();
                          });

TEST (FindNearestNoteTies, FirstInMapOrderWins)
{
    // Exact midpoints between neighbouring notes that a float can hold are true ties.
    std::vector<std::map<juce::String, float>::const_iterator> byFrequency;

    for (auto it = noteFrequencies.begin(); it != noteFrequencies.end(); ++it)
        byFrequency.push_back (it);

    std::sort (byFrequency.begin(), byFrequency.end(), [] (auto a, auto b) { return a->second < b->second; });

    int ties = 0;

    for (size_t i = 1; i < byFrequency.size(); ++i)
    {
        const auto lower = byFrequency[i - 1];
        const auto upper = byFrequency[i];
        const auto midpoint = (static_cast<double> (lower->second) + static_cast<double> (upper->second)) / 2.0;

        // A midpoint that changes when rounded to float would reach the lookup slightly nearer to
        // one note, so it is no tie and is skipped.
        if (static_cast<double> (static_cast<float> (midpoint)) != midpoint)
            continue;

        ++ties;
        // The winner may be the higher note: between A4 and A#4 it is A#4, since that name sorts
        // first.
        const auto firstInMapOrder = std::strcmp (lower->first.toRawUTF8(), upper->first.toRawUTF8()) < 0 ? lower : upper;
        EXPECT_EQ (findNearestNote (static_cast<float> (midpoint)).first, firstInMapOrder->first)
            << "between " << lower->first << " and " << upper->first;
    }

    // Guards against a loop that skips its pairs and passes without having compared anything.
    EXPECT_GT (ties, 10);
}
} // namespace
} // namespace velqo::utilities
