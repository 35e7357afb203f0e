#include "dsp/effects/EqualLoudness.h"

#include "core/tables/Iso226.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velqo::dsp::fd
{
float phonToSoundPressureLevel (float phon, float frequencyHz) noexcept
{
    using namespace velqo::utilities;

    // The guard entries at 0 Hz and 10 MHz bracket every frequency; the last one also ends the search.
    constexpr int lastEntry = iso226NumEntries - 1;
    const auto index = [] (int i) { return static_cast<std::size_t> (i); };

    int upper = 0;
    while (upper < lastEntry && ! (frequencyHz <= iso226Frequencies[index (upper)]))
        ++upper;

    const auto lower = std::max (upper - 1, 0);
    const auto span = static_cast<double> (iso226Frequencies[index (upper)]) - iso226Frequencies[index (lower)];

    // At or below 0 Hz both ends are the first entry (span 0); beyond the last one the position is held at 1.
    auto t = span > 0.0 ? (static_cast<double> (frequencyHz) - iso226Frequencies[index (lower)]) / span : 0.0;
    t = t > 0.0 ? std::min (t, 1.0) : 0.0;

    const auto interpolate = [&] (const std::array<float, iso226NumEntries>& table)
    {
        const double from = table[index (lower)];
        return from + (static_cast<double> (table[index (upper)]) - from) * t;
    };

    const auto alphaF = interpolate (iso226AlphaF);
    const auto lU = interpolate (iso226LU);
    const auto tF = interpolate (iso226TF);

    const auto loudness = phon > minimumPhon ? std::min (static_cast<double> (phon), static_cast<double> (maximumPhon))
                                             : static_cast<double> (minimumPhon);

    auto aF = 4.47e-3 * (std::pow (10.0, 0.025 * loudness) - 1.15)
            + std::pow (0.4 * std::pow (10.0, (tF + lU) / 10.0 - 9.0), alphaF);

    // From 0 phon up aF stays well above 0; the floor only keeps the logarithm finite whatever happens.
    aF = std::max (aF, std::numeric_limits<double>::min());

    return static_cast<float> ((10.0 / alphaF) * std::log10 (aF) - lU + 94.0);
}

float contourRelativeToReference (float position, double nyquist) noexcept
{
    const auto f = std::max (120.0f, static_cast<float> (nyquist * static_cast<double> (position)));
    auto level = phonToSoundPressureLevel (referencePhon, f);

    // The standard ends at 12.5 kHz: from there the contour fades to flat by 16 kHz.
    if (f > 12500.0f)
        level += (std::min (f, 16000.0f) - 12500.0f) * (referencePhon - level) / 3500.0f;

    return level - referencePhon;
}
} // namespace velqo::dsp::fd
