/*
 * Checks phonToSoundPressureLevel, which turns a loudness in phon and a frequency into a sound
 * pressure level, against the ISO 226 formula evaluated here in double. The table rows feed
 * standardLevel directly, or pass through between first for frequencies that lie between two rows.
 * The remaining tests cover input outside the table: frequencies beyond either end, very low or
 * infinite loudness, and NaN.
 */
#include "dsp/effects/EqualLoudness.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using velqo::dsp::fd::phonToSoundPressureLevel;

/** ISO 226:2003, Table 1, typed in here again so that a slip in the framework's copy shows. */
struct Iso226Row
{
    // The order matters: the table and between() fill the fields by position.
    double frequency, alphaF, lU, tF;
};

// Rows ascend in frequency, since the interpolation test pairs each with the next. The first and
// last, 20 Hz and 12.5 kHz, supply the values held outside the range.
constexpr std::array<Iso226Row, 29> standard { {
    { 20.0, 0.532, -31.6, 78.5 },  { 25.0, 0.506, -27.2, 68.7 },   { 31.5, 0.480, -23.0, 59.5 },  { 40.0, 0.455, -19.1, 51.1 },
    { 50.0, 0.432, -15.9, 44.0 },  { 63.0, 0.409, -13.0, 37.5 },   { 80.0, 0.387, -10.3, 31.5 },  { 100.0, 0.367, -8.1, 26.5 },
    { 125.0, 0.349, -6.2, 22.1 },  { 160.0, 0.330, -4.5, 17.9 },   { 200.0, 0.315, -3.1, 14.4 },  { 250.0, 0.301, -2.0, 11.4 },
    { 315.0, 0.288, -1.1, 8.6 },   { 400.0, 0.276, -0.4, 6.2 },    { 500.0, 0.267, 0.0, 4.4 },    { 630.0, 0.259, 0.3, 3.0 },
    { 800.0, 0.253, 0.5, 2.2 },    { 1000.0, 0.250, 0.0, 2.4 },    { 1250.0, 0.246, -2.7, 3.5 },  { 1600.0, 0.244, -4.1, 1.7 },
    { 2000.0, 0.243, -1.0, -1.3 }, { 2500.0, 0.243, 1.7, -4.2 },   { 3150.0, 0.243, 2.5, -6.0 },  { 4000.0, 0.242, 1.2, -5.4 },
    { 5000.0, 0.242, -2.1, -1.5 }, { 6300.0, 0.245, -7.1, 6.0 },   { 8000.0, 0.254, -11.2, 12.6 }, { 10000.0, 0.271, -10.7, 13.9 },
    { 12500.0, 0.301, -3.1, 12.3 },
} };

/** The standard's formula for L_p from L_N, in double. */
double standardLevel (double phon, const Iso226Row& row)
{
    // At 1 kHz and 40 phon this is 0.0396 + 0.0051 = 0.0447, and the next line gives 40.01 dB. The
    // first term turns negative at low loudness, and the logarithm needs a positive sum, so
    // callers here stay at 0 phon or above.
    const auto aF = 4.47e-3 * (std::pow (10.0, 0.025 * phon) - 1.15) + std::pow (0.4 * std::pow (10.0, (row.tF + row.lU) / 10.0 - 9.0), row.alphaF);
    return 10.0 / row.alphaF * std::log10 (aF) - row.lU + 94.0;
}

/** Linear interpolation of the contour parameters between two neighbouring rows. */
Iso226Row between (const Iso226Row& a, const Iso226Row& b, double t)
{
    const auto mix = [t] (double x, double y) { return x + (y - x) * t; };
    // The parameters are mixed, not the finished levels; the formula is not linear, so the two
    // would differ. Halfway from 1000 to 1250 Hz the row is 1125 Hz, 0.248, -1.35, 2.95.
    return { mix (a.frequency, b.frequency), mix (a.alphaF, b.alphaF), mix (a.lU, b.lU), mix (a.tF, b.tF) };
}

//==============================================================================
TEST (EqualLoudness, MatchesTheStandardAtItsFrequencies)
{
    for (const auto phon : { 0.0, 20.0, 40.0, 60.0, 70.0, 80.0, 90.0 })
        for (const auto& row : standard)
            EXPECT_NEAR (phonToSoundPressureLevel (static_cast<float> (phon), static_cast<float> (row.frequency)), standardLevel (phon, row), 0.01)
                << phon << " phon at " << row.frequency << " Hz";
}

TEST (EqualLoudness, KnownContourValues)
{
    // Values of the standard's formula. 1 kHz is the reference: there the level is the loudness.
    EXPECT_NEAR (phonToSoundPressureLevel (40.0f, 1000.0f), 40.0f, 0.1f);
    // The tolerance is 0.1 because the rounded table constants do not return the loudness exactly,
    // even at 1 kHz.
    EXPECT_NEAR (phonToSoundPressureLevel (70.0f, 1000.0f), 70.0f, 0.1f);
    EXPECT_NEAR (phonToSoundPressureLevel (90.0f, 1000.0f), 90.0f, 0.1f);

    // The 70-phon contour: high in the bass, a dip near 3-4 kHz, rising again towards 10 kHz.
    EXPECT_NEAR (phonToSoundPressureLevel (70.0f, 20.0f), 114.26f, 0.1f);
    EXPECT_NEAR (phonToSoundPressureLevel (70.0f, 100.0f), 85.60f, 0.1f);
    EXPECT_NEAR (phonToSoundPressureLevel (70.0f, 3150.0f), 66.76f, 0.1f);
    EXPECT_NEAR (phonToSoundPressureLevel (70.0f, 10000.0f), 82.46f, 0.1f);

    // The contours flatten as the loudness rises: from 20 to 90 phon the bass needs far less than 70 dB more.
    EXPECT_NEAR (phonToSoundPressureLevel (90.0f, 20.0f) - phonToSoundPressureLevel (20.0f, 20.0f), 34.13f, 0.1f);
}

TEST (EqualLoudness, InterpolatesTheParametersBetweenFrequencies)
{
    // Each of the 28 gaps is tested at three points, one close to the upper row, where picking the
    // wrong neighbour would show.
    for (const auto phon : { 20.0, 70.0 })
        for (size_t i = 0; i + 1 < standard.size(); ++i)
            for (const auto t : { 0.25, 0.5, 0.9 })
            {
                const auto row = between (standard[i], standard[i + 1], t);
                EXPECT_NEAR (phonToSoundPressureLevel (static_cast<float> (phon), static_cast<float> (row.frequency)), standardLevel (phon, row), 0.01)
                    << phon << " phon at " << row.frequency << " Hz";
            }
}

TEST (EqualLoudness, HoldsTheEndValuesOutsideTheStandardRange)
{
    for (const auto phon : { 0.0f, 40.0f, 70.0f, 100.0f })
    {
        const auto at20Hz = phonToSoundPressureLevel (phon, 20.0f);
        const auto at12k5 = phonToSoundPressureLevel (phon, 12500.0f);

        // Zero, negative and infinite frequencies count as below the range; a logarithm of them
        // taken before clamping would not give a usable number.
        for (const auto f : { 0.0f, 1.0e-6f, 5.0f, 19.99f, -1.0f, -1.0e9f, -std::numeric_limits<float>::infinity() })
            EXPECT_NEAR (phonToSoundPressureLevel (phon, f), at20Hz, 1.0e-4f) << phon << " phon at " << f << " Hz";

        for (const auto f : { 12500.01f, 16000.0f, 22050.0f, 1.0e6f, 1.0e7f, 1.0e7f + 1.0f, 1.0e12f, std::numeric_limits<float>::infinity() })
            EXPECT_NEAR (phonToSoundPressureLevel (phon, f), at12k5, 1.0e-4f) << phon << " phon at " << f << " Hz";

        // For a NaN frequency only a finite result is required, not a particular level.
        EXPECT_TRUE (std::isfinite (phonToSoundPressureLevel (phon, std::numeric_limits<float>::quiet_NaN())));
    }
}

TEST (EqualLoudness, FiniteEverywhereFrom0HzTo10MHz)
{
    // Zero is added by hand because a sweep that multiplies can't start from it. The list is
    // filled before the allocation guard begins, as push_back may allocate.
    std::vector<float> frequencies { 0.0f };
    // Steps of one percent give every decade the same share, about 231 points, and some 2,080 in
    // all.
    for (double f = 0.01; f <= 1.0e7; f *= 1.01)
        frequencies.push_back (static_cast<float> (f));
    frequencies.push_back (1.0e7f);

    velqo::test::withoutAllocations ([&] {
        for (int phon = -40; phon <= 140; phon += 2)
            for (const auto f : frequencies)
            {
                const auto level = phonToSoundPressureLevel (static_cast<float> (phon), f);
                ASSERT_TRUE (std::isfinite (level)) << phon << " phon at " << f << " Hz";
                ASSERT_GT (level, -20.0f) << phon << " phon at " << f << " Hz";
                ASSERT_LT (level, 200.0f) << phon << " phon at " << f << " Hz";
            }
    });
}

TEST (EqualLoudness, LoudnessBelowTheThresholdCountsAsZeroPhon)
{
    // Under about -3 phon the formula has no real answer at 50 Hz; the contour stops at 0 phon.
    for (const auto& row : standard)
    {
        const auto f = static_cast<float> (row.frequency);
        // The level at 0 phon is the floor for this frequency. The comparisons below are exact, so
        // lower loudness and NaN must become 0 before the formula runs.
        const auto zero = phonToSoundPressureLevel (0.0f, f);

        for (const auto phon : { -3.5f, -20.0f, -1.0e30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
            EXPECT_EQ (phonToSoundPressureLevel (phon, f), zero) << phon << " phon at " << f << " Hz";

        // Infinite loudness must give a finite level too, so the input needs a limit at the top as
        // well.
        EXPECT_TRUE (std::isfinite (phonToSoundPressureLevel (std::numeric_limits<float>::infinity(), f)));
        EXPECT_LT (zero, phonToSoundPressureLevel (1.0f, f)); // still rising just above the floor
    }
}
} // namespace
