/*
 * Checks three steps that build on each other: the bytes a delay of a given length takes at a
 * sample rate, the bytes a machine's physical memory allows for the delays of all instances
 * together, and the lengths still on offer beside what the other instances hold. The last step
 * runs as a table of cases, each checked for its four choices and for the longest length that
 * fits.
 */
#include "quillot/DelayMemoryBudget.h"
#include "quillot/SpectralDelay.h"

#include <gtest/gtest.h>

#include <string>

using velqo::getDelayMemoryBudgetBytes;
using velqo::getMaxDelayBudget;
using velqo::dsp::fd::fx::SpectralDelay;

namespace
{
constexpr double mebibyte = 1024.0 * 1024.0;

TEST (DelayMemorySize, IsWhatTheRowsForTheSmallestHopTake)
{
    // 48 kHz: hop 64, 1501 rows for 2 s; per row and channel room for 4096
    // records of 12 bytes, a bit and a count per 64 slots; per band the
    // residual's magnitude and complex value.
    EXPECT_NEAR (static_cast<double> (SpectralDelay::getBytesFor (48000.0, 2.0f)) / mebibyte, 147.08, 0.01);
    EXPECT_NEAR (static_cast<double> (SpectralDelay::getBytesFor (48000.0, 1.0f)) / mebibyte, 73.65, 0.01);
    EXPECT_NEAR (static_cast<double> (SpectralDelay::getBytesFor (44100.0, 2.0f)) / mebibyte, 135.24, 0.01);

    // Above 48 kHz the smallest frame doubles, so 96 kHz needs no more rows than
    // 48 kHz; only its largest band count over ring length grows.
    EXPECT_NEAR (static_cast<double> (SpectralDelay::getBytesFor (96000.0, 2.0f)) / mebibyte, 151.46, 0.01);
    EXPECT_LE (SpectralDelay::getBytesFor (48000.0, 2.0f), static_cast<std::size_t> (160.0 * mebibyte));

    // Length 0 takes nothing, and a length above 2 s is sized as 2 s.
    EXPECT_EQ (SpectralDelay::getBytesFor (48000.0, 0.0f), 0u);
    EXPECT_EQ (SpectralDelay::getBytesFor (48000.0, 5.0f), SpectralDelay::getBytesFor (48000.0, 2.0f));
}

TEST (DelayMemoryBudget, TiersHoldWhatTheirLengthsOnceTook)
{
    // The bounds grow as 1 : 1.5 : 2.5, since 344.65 x 1.5 = 516.98 and 344.65 x 2.5 = 861.63.
    EXPECT_NEAR (static_cast<double> (getDelayMemoryBudgetBytes (1024)) / mebibyte, 344.65, 0.01);
    EXPECT_NEAR (static_cast<double> (getDelayMemoryBudgetBytes (2047)) / mebibyte, 344.65, 0.01);
    EXPECT_NEAR (static_cast<double> (getDelayMemoryBudgetBytes (2048)) / mebibyte, 516.98, 0.01);
    EXPECT_NEAR (static_cast<double> (getDelayMemoryBudgetBytes (3071)) / mebibyte, 516.98, 0.01);
    EXPECT_NEAR (static_cast<double> (getDelayMemoryBudgetBytes (3072)) / mebibyte, 861.63, 0.01);
    // 0 means unlimited here, not empty, so a caller has to test for it before comparing sizes.
    EXPECT_EQ (getDelayMemoryBudgetBytes (4096), 0u) << "no bound across instances";
    EXPECT_EQ (getDelayMemoryBudgetBytes (0), getDelayMemoryBudgetBytes (1024)) << "unknown memory: the smallest tier";
}

struct BudgetCase
{
    const char* name;
    int physicalMegabytes;
    int othersAtTwoSeconds;
    int othersAtOneSecond;
    double sampleRate;
    // From the shortest choice to the longest, the last being 2 s.
    std::array<bool, 4> enabled;
};

void PrintTo (const BudgetCase& c, std::ostream* os) { *os << c.name; }

class MaxDelayChoices : public ::testing::TestWithParam<BudgetCase>
{
};

TEST_P (MaxDelayChoices, AreTheLengthsWhoseMemoryFits)
{
    const auto& param = GetParam();
    const auto others = static_cast<std::size_t> (param.othersAtTwoSeconds) * SpectralDelay::getBytesFor (param.sampleRate, 2.0f)
                        + static_cast<std::size_t> (param.othersAtOneSecond) * SpectralDelay::getBytesFor (param.sampleRate, 1.0f);
    const auto budget = getMaxDelayBudget (param.physicalMegabytes, others, param.sampleRate);

    EXPECT_EQ (budget.enabled, param.enabled);
    // The shortest choice needs the least memory, so there is something on offer exactly when that
    // one fits.
    EXPECT_EQ (budget.any(), param.enabled[0]);

    // The budget's length is the longest that fits.
    const auto tier = getDelayMemoryBudgetBytes (param.physicalMegabytes);
    if (tier == 0 || param.enabled[3])
    {
        EXPECT_EQ (budget.seconds, 2.0f);
    }
    else if (others >= tier)
    {
        // Three others at 2 s hold 441 MiB against a tier of 344.65, so the room left must come
        // out as none and not wrap around, as an unsigned difference would.
        EXPECT_EQ (budget.seconds, 0.0f);
    }
    else
    {
        EXPECT_LE (others + SpectralDelay::getBytesFor (param.sampleRate, budget.seconds), tier);
        // At 48 kHz 2 ms is more than a hop of 64 / 48000 s = 1.33 ms, so the step costs at least
        // one more row. The length is not tied to the four choices: two others at 2 s on 1536 MB
        // leave 344.65 - 294.16 = 50.49 MiB, about 0.68 s.
        EXPECT_GT (others + SpectralDelay::getBytesFor (param.sampleRate, budget.seconds + 0.002f), tier);
    }
}

// The situations the dialog was written for: what was one choice at 345 MiB
// per second is every choice at 74 MiB.
INSTANTIATE_TEST_SUITE_P (
    DelayMemoryBudget, MaxDelayChoices,
    ::testing::Values (BudgetCase { "EightGigabytesNeverSubtract", 8192, 6, 0, 48000.0, { true, true, true, true } },
                       BudgetCase { "ThreeAndAHalfGigabytesTwoOthersAtOneSecond", 3584, 0, 2, 48000.0, { true, true, true, true } },
                       BudgetCase { "OneAndAHalfGigabytesAlone", 1536, 0, 0, 48000.0, { true, true, true, true } },
                       BudgetCase { "OneAndAHalfGigabytesTwoOthersAtTwoSeconds", 1536, 2, 0, 48000.0, { true, false, false, false } },
                       BudgetCase { "OneAndAHalfGigabytesFull", 1536, 3, 0, 48000.0, { false, false, false, false } },
                       BudgetCase { "TwoAndAHalfGigabytesThreeOthers", 2500, 3, 0, 48000.0, { true, true, false, false } },
                       BudgetCase { "ThreeGigabytesFiveOthers", 3080, 5, 0, 48000.0, { true, true, true, false } },
                       BudgetCase { "TheRateCounts", 1536, 1, 0, 192000.0, { false, false, false, false } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
