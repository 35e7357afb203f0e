#pragma once

#include <array>
#include <cstddef>

namespace velqo::utilities
{
/** Equal-loudness contour data (ISO 226:2003, Table 1), 31 entries in the same
    index order in every table: a guard entry at 0 Hz, the 29 standard
    frequencies 20 Hz .. 12500 Hz (1000 Hz at index 18), and a guard entry at
    10 MHz. The guards repeat the first and last standard values so that an
    interpolating reader can bracket any frequency from 0 Hz to 10 MHz.

    Constant-initialised; any thread may read them. */
constexpr int iso226NumEntries = 31;

/** Frequencies in Hz. */
extern const std::array<float, iso226NumEntries> iso226Frequencies;
/** Exponent for loudness perception, alpha_f. */
extern const std::array<float, iso226NumEntries> iso226AlphaF;
/** Magnitude of the linear transfer function normalised at 1 kHz, L_U (dB). */
extern const std::array<float, iso226NumEntries> iso226LU;
/** Threshold of hearing, T_f (dB). */
extern const std::array<float, iso226NumEntries> iso226TF;
} // namespace velqo::utilities
