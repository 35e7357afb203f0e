#include "dsp/phasevocoder/LocalMaxima.h"

#include "dsp/phasevocoder/SimdMath.h"
#include "dsp/phasevocoder/VectorKernels.h"

#include <algorithm>

namespace velqo::dsp::fd
{
namespace
{
/** Windows up to this long are counted side by side; they hold at most half as many maxima. */
constexpr int shortWindow = 16;
} // namespace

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

bool LocalMaxima::isSingle (int low, int high, float share, int limit) const noexcept
{
    low = std::max (low, from);
    high = std::min (high, to - 1);

    if (low > high || limit < 2)
        return true;

#if VELQO_SIMD_SSE2
    // Sixteen bins, four at a time, without a branch on the powers: bins past
    // the window and bins without a maximum count as 0.
    if (high - low < shortWindow && limit >= shortWindow / 2)
    {
        const auto* const values = maxima.data() + low;
        const auto length = _mm_set1_epi32 (high - low + 1);
        const auto lanes = _mm_setr_epi32 (0, 1, 2, 3);
        const auto four = _mm_set1_epi32 (4);
        const auto inWindow = [length] (__m128i lane) { return _mm_castsi128_ps (_mm_cmplt_epi32 (lane, length)); };

        const auto a = _mm_and_ps (inWindow (lanes), _mm_loadu_ps (values));
        const auto b = _mm_and_ps (inWindow (_mm_add_epi32 (lanes, four)), _mm_loadu_ps (values + 4));
        const auto c = _mm_and_ps (inWindow (_mm_add_epi32 (lanes, _mm_add_epi32 (four, four))), _mm_loadu_ps (values + 8));
        const auto d = _mm_and_ps (inWindow (_mm_add_epi32 (lanes, _mm_set1_epi32 (12))), _mm_loadu_ps (values + 12));

        auto strongest = _mm_max_ps (_mm_max_ps (a, b), _mm_max_ps (c, d));
        strongest = _mm_max_ps (strongest, _mm_shuffle_ps (strongest, strongest, _MM_SHUFFLE (1, 0, 3, 2)));
        strongest = _mm_max_ps (strongest, _mm_shuffle_ps (strongest, strongest, _MM_SHUFFLE (2, 3, 0, 1)));

        const auto level = _mm_set1_ps (share * _mm_cvtss_f32 (strongest));
        const auto zero = _mm_setzero_ps();
        const auto counted = [level, zero] (__m128 x) {
            return static_cast<unsigned> (_mm_movemask_ps (_mm_and_ps (_mm_cmpge_ps (x, level), _mm_cmpgt_ps (x, zero))));
        };
        const auto near = counted (a) | (counted (b) << 4) | (counted (c) << 8) | (counted (d) << 12);

        // No bit or one bit set.
        return (near & (near - 1)) == 0;
    }
#endif

    return isSingleInScan (low, high, share, limit);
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
