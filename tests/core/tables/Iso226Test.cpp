/*
 * Verifies the ISO 226 loudness tables, first entry by entry and then by calculating with them.
 * Each table has 31 entries: 29 standard frequencies at indexes 1 to 29, with a guard at either
 * end. The contour tests put the three coefficient tables into the standard's equation, so a wrong
 * coefficient shows up as a wrong sound pressure level. Index 18 is 1 kHz, where phon and dB
 * agree.
 */
#include "core/tables/Iso226.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velqo::utilities
{
namespace
{
TEST (Iso226Tables, HaveGuardedStandardFrequencies)
{
    // Checked at compile time, so a table of another length stops the build before any fixed index
    // below is used.
    static_assert (iso226Frequencies.size() == 31 && iso226AlphaF.size() == 31
                   && iso226LU.size() == 31 && iso226TF.size() == 31);

    // The guards 0 Hz and 10 MHz lie far outside the standard's 20 Hz to 12.5 kHz, so audio
    // frequencies in between always have a table entry on both sides.
    EXPECT_EQ (iso226Frequencies.front(), 0.0f);
    EXPECT_EQ (iso226Frequencies[1], 20.0f);
    EXPECT_EQ (iso226Frequencies[18], 1000.0f);
    EXPECT_EQ (iso226Frequencies[29], 12500.0f);
    EXPECT_EQ (iso226Frequencies.back(), 10000000.0f);

    // Third-octave steps between the guards: neighbours differ by about 2^(1/3).
    for (size_t i = 2; i < 30; ++i)
        EXPECT_NEAR (std::log2 (iso226Frequencies[i] / iso226Frequencies[i - 1]), 1.0 / 3.0, 0.03) << "index " << i;
}

TEST (Iso226Tables, EndsAndGuardsMatchTheStandard)
{
    struct Ends { const std::array<float, 31>& table; float first, second, secondLast, last; };
    const Ends ends[] {
        { iso226AlphaF, 0.532f, 0.506f, 0.271f, 0.301f },
        { iso226LU, -31.6f, -27.2f, -10.7f, -3.1f },
        { iso226TF, 78.5f, 68.7f, 13.9f, 12.3f },
    };

    for (const auto& e : ends)
    {
        // The guards repeat their neighbours: entry 0 equals entry 1, and entry 30 equals entry
        // 29. Beyond the standard's range the coefficients therefore stay constant.
        EXPECT_EQ (e.table[0], e.first);
        EXPECT_EQ (e.table[1], e.first);
        EXPECT_EQ (e.table[2], e.second);
        EXPECT_EQ (e.table[28], e.secondLast);
        EXPECT_EQ (e.table[29], e.last);
        EXPECT_EQ (e.table[30], e.last);
    }
}

TEST (Iso226Tables, ValuesAt1kHz)
{
    EXPECT_FLOAT_EQ (iso226AlphaF[18], 0.25f);
    EXPECT_FLOAT_EQ (iso226LU[18], 0.0f);
    EXPECT_FLOAT_EQ (iso226TF[18], 2.4f);
}

/** Sound pressure level of a loudness level (phon) by the standard's equation (1). */
double soundPressureLevel (size_t index, double phon)
{
    const auto alpha = static_cast<double> (iso226AlphaF[index]);
    const auto lu = static_cast<double> (iso226LU[index]);
    const auto tf = static_cast<double> (iso226TF[index]);
    // For 40 phon at index 18 the first term is 0.00447 * (10 - 1.15), about 0.0396. The second is
    // (0.4 * 10^-8.76)^0.25, about 0.0051, so af is about 0.0447.
    const auto af = 4.47e-3 * (std::pow (10.0, 0.025 * phon) - 1.15)
                  + std::pow (0.4 * std::pow (10.0, (tf + lu) / 10.0 - 9.0), alpha);
    // Continuing that example, 40 * log10 (0.0447) is about -54, and adding 94 gives about 40 dB.
    return 10.0 / alpha * std::log10 (af) - lu + 94.0;
}

TEST (Iso226Tables, ContoursPassThroughTheirPhonAt1kHz)
{
    // A contour of N phon has N dB at 1 kHz by definition; the three columns must agree.
    for (const auto phon : { 20.0, 40.0, 60.0, 80.0, 90.0 })
        EXPECT_NEAR (soundPressureLevel (18, phon), phon, 0.2) << phon << " phon";
}

TEST (Iso226Tables, ReproduceThePublishedFortyPhonContour)
{
    // The 40-phon contour of ISO 226:2003, 20 Hz .. 12500 Hz, in dB SPL.
    static constexpr double contour[] {
        // Entry 0 belongs to 20 Hz, which is table index 1 because of the guard. The 40.01 at
        // entry 17 is therefore the 1 kHz value at table index 18.
        99.85, 93.94, 88.17, 82.63, 77.78, 73.08, 68.48, 64.37, 60.59, 56.70,
        53.41, 50.40, 47.58, 44.98, 43.05, 41.34, 40.06, 40.01, 41.82, 42.51,
        39.23, 36.51, 35.61, 36.65, 40.01, 45.83, 51.80, 54.28, 51.49
    };

    for (size_t i = 0; i < std::size (contour); ++i)
        EXPECT_NEAR (soundPressureLevel (i + 1, 40.0), contour[i], 0.05) << iso226Frequencies[i + 1] << " Hz";
}
} // namespace
} // namespace velqo::utilities
