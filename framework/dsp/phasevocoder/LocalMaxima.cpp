#include "dsp/phasevocoder/LocalMaxima.h"

#include "dsp/phasevocoder/VectorKernels.h"

#include <algorithm>

namespace velqo::dsp::fd
{
void LocalMaxima::prepare (int maxBins)
{
    const auto bins = static_cast<std::size_t> (std::max (1, maxBins));
    powers.assign (bins + 1, 0.0f);
    maxima.assign (bins + static_cast<std::size_t> (shortWindow), 0.0f);
    from = to = 0;
}

void LocalMaxima::find (const float* packed, int first, int end, float floor) noexcept
{
    first = std::max (1, first);
    end = std::min (end, static_cast<int> (powers.size()) - 1);

    // Every search of a set-up covers the same bins: only another range leaves stale ones.
    if (first != from || end != to)
        std::fill (maxima.begin(), maxima.end(), 0.0f);

    from = to = 0;

    if (first >= end)
        return;

    kernels::binPowers (packed, powers.data(), first - 1, end + 1);
    kernels::keepLocalMaxima (powers.data(), maxima.data(), first, end, floor);
    from = first;
    to = end;
}

bool LocalMaxima::isMaximum (int bin) const noexcept
{
    return bin >= from && bin < to && maxima[static_cast<std::size_t> (bin)] > 0.0f;
}

bool LocalMaxima::isSingleInScan (int low, int high, float share, int limit) const noexcept
{
    // The strongest and the second strongest of the first `limit` maxima, in
    // ascending order of their bins; at most one counts when the second is
    // below the share of the strongest (the strongest always counts).
    auto strongest = 0.0f, second = 0.0f;
    int count = 0;

    for (auto bin = low; bin <= high && count < limit; ++bin)
    {
        const auto power = maxima[static_cast<std::size_t> (bin)];

        if (power > 0.0f)
        {
            second = std::max (second, std::min (strongest, power));
            strongest = std::max (strongest, power);
            ++count;
        }
    }

    return count < 2 || ! (second >= share * strongest);
}
} // namespace velqo::dsp::fd
