#pragma once

#include "dsp/phasevocoder/VectorKernels.h"

#include <algorithm>
#include <vector>

namespace velqo::dsp::fd
{
/** The local maxima of the power of a packed spectrum (re^2 + im^2 per bin)
    over a range of bins, found in one pass per frame and then counted in any
    window of bins without looking at the spectrum again.

    prepare allocates; find and the queries are allocation-free. */
class LocalMaxima
{
public:
    /** Room for spectra of up to `maxBins` bins. [message thread] */
    void prepare (int maxBins);

    /** Finds the bins k in [first, end) whose power is above both neighbours'
        (strictly) and at least `floor` (above 0); the spectrum must hold bins
        first - 1 .. end, and 1 <= first. Forgets the last search. [audio thread] */
    void find (const float* packed, int first, int end, float floor) noexcept;

    /** Whether at most one of the first `limit` maxima of bins low .. high
        (in ascending order; bins outside the last search have none) has at
        least `share` (0..1) times the power of the strongest of them: none
        or one maximum, or every other one below that share. [audio thread] */
    bool isSingle (int low, int high, float share, int limit) const noexcept
    {
        low = std::max (low, from);
        high = std::min (high, to - 1);

        if (low > high || limit < 2)
            return true;

        // A short window is counted side by side; it holds at most half as many maxima as bins.
        if (high - low < shortWindow && limit >= shortWindow / 2)
            return kernels::holdsAtMostOne (maxima.data() + low, high - low + 1, share);

        return isSingleInScan (low, high, share, limit);
    }

    /** Whether bin k was found a maximum. */
    bool isMaximum (int bin) const noexcept;

    /** The power of a maximum of the last search, 0 for any other bin. */
    float getPower (int bin) const noexcept { return maxima[static_cast<std::size_t> (bin)]; }

private:
    static constexpr int shortWindow = 16;

    bool isSingleInScan (int low, int high, float share, int limit) const noexcept;

    // The powers of the bins searched and their neighbours; the powers of
    // the maxima, 0 at every other bin, with room for a window read past the
    // last bin.
    std::vector<float> powers, maxima;
    int from = 0, to = 0;
};
} // namespace velqo::dsp::fd
