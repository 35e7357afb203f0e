/*
 * Holds four parallel tables for equal-loudness curves, where one index selects the frequency and
 * its three coefficients. The checks at the end run at compile time, so an edit that breaks the
 * frequency order, the 1 kHz position or a guard entry stops the build.
 */
#include "core/tables/Iso226.h"

namespace velqo::utilities
{
constexpr std::array<float, iso226NumEntries> iso226Frequencies {
    0.0f,
    20.0f,    25.0f,    31.5f,    40.0f,    50.0f,    63.0f,    80.0f,    100.0f,   125.0f,   160.0f,
    200.0f,   250.0f,   315.0f,   400.0f,   500.0f,   630.0f,   800.0f,   1000.0f,  1250.0f,  1600.0f,
    2000.0f,  2500.0f,  3150.0f,  4000.0f,  5000.0f,  6300.0f,  8000.0f,  10000.0f, 12500.0f,
    10000000.0f
};

constexpr std::array<float, iso226NumEntries> iso226AlphaF {
    0.532f,
    0.532f, 0.506f, 0.480f, 0.455f, 0.432f, 0.409f, 0.387f, 0.367f, 0.349f, 0.330f,
    0.315f, 0.301f, 0.288f, 0.276f, 0.267f, 0.259f, 0.253f, 0.250f, 0.246f, 0.244f,
    0.243f, 0.243f, 0.243f, 0.242f, 0.242f, 0.245f, 0.254f, 0.271f, 0.301f,
    0.301f
};

constexpr std::array<float, iso226NumEntries> iso226LU {
    -31.6f,
    -31.6f, -27.2f, -23.0f, -19.1f, -15.9f, -13.0f, -10.3f, -8.1f,  -6.2f,  -4.5f,
    -3.1f,  -2.0f,  -1.1f,  -0.4f,  0.0f,   0.3f,   0.5f,   0.0f,   -2.7f,  -4.1f,
    -1.0f,  1.7f,   2.5f,   1.2f,   -2.1f,  -7.1f,  -11.2f, -10.7f, -3.1f,
    -3.1f
};

constexpr std::array<float, iso226NumEntries> iso226TF {
    78.5f,
    78.5f, 68.7f, 59.5f, 51.1f, 44.0f, 37.5f, 31.5f, 26.5f, 22.1f, 17.9f,
    14.4f, 11.4f, 8.6f,  6.2f,  4.4f,  3.0f,  2.2f,  2.4f,  3.5f,  1.7f,
    -1.3f, -4.2f, -6.0f, -5.4f, -1.5f, 6.0f,  12.6f, 13.9f, 12.3f,
    12.3f
};

namespace
{
// Equal neighbours fail as well, because interpolating between them would divide by a zero
// frequency step.
constexpr bool frequenciesAscend()
{
    for (std::size_t i = 1; i < iso226Frequencies.size(); ++i)
        if (! (iso226Frequencies[i - 1] < iso226Frequencies[i]))
            return false;

    return true;
}

static_assert (frequenciesAscend(), "interpolating readers need strictly ascending frequencies");
// An exact comparison works because a float holds 1000 without rounding.
static_assert (iso226Frequencies[18] == 1000.0f);
// Index 29 is the last standard entry, 12500 Hz, and back() is the guard at index 30. A changed
// end value must therefore be changed in its guard too.
static_assert (iso226AlphaF.front() == iso226AlphaF[1] && iso226AlphaF.back() == iso226AlphaF[29]);
static_assert (iso226LU.front() == iso226LU[1] && iso226LU.back() == iso226LU[29]);
static_assert (iso226TF.front() == iso226TF[1] && iso226TF.back() == iso226TF[29]);
} // namespace
} // namespace velqo::utilities
