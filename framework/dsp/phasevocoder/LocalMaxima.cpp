#include "dsp/phasevocoder/LocalMaxima.h"

#include "dsp/phasevocoder/VectorKernels.h"

#include <algorithm>
#include <bit>

namespace velqo::dsp::fd
{
namespace
{
constexpr int wordBits = 64;
/** Windows up to this long are counted side by side; they hold at most half as many maxima. */
constexpr int shortWindow = 16;

std::size_t wordOf (int bin) noexcept
{
    return static_cast<std::size_t> (bin / wordBits);
}
} // namespace

void LocalMaxima::prepare (int maxBins)
{
    // A window of sixteen from any bin stays inside both.
    const auto bins = std::max (1, maxBins);
    powers.assign (static_cast<std::size_t> (bins + shortWindow + 1), 0.0f);
    bits.assign (static_cast<std::size_t> (bins / wordBits + 2), 0);
    from = to = 0;
}

void LocalMaxima::find (const float* packed, int first, int end, float floor) noexcept
{
    // Only the words the last search wrote need clearing.
    if (from < to)
        std::fill (bits.begin() + static_cast<std::ptrdiff_t> (wordOf (from)), bits.begin() + static_cast<std::ptrdiff_t> (wordOf (to - 1)) + 1, 0);

    first = std::max (1, first);
    end = std::min (end, static_cast<int> (powers.size()) - shortWindow - 2);
    from = to = 0;

    if (first >= end)
        return;

    kernels::binPowers (packed, powers.data(), first - 1, end + 1);
    kernels::markLocalMaxima (powers.data(), first, end, floor, bits.data());
    from = first;
    to = end;
}

bool LocalMaxima::isMaximum (int bin) const noexcept
{
    return bin >= from && bin < to && ((bits[wordOf (bin)] >> (bin % wordBits)) & 1u) != 0;
}

bool LocalMaxima::isSingle (int low, int high, float share, int limit) const noexcept
{
    low = std::max (low, from);
    high = std::min (high, to - 1);

    if (low > high || limit < 2)
        return true;

    if (high - low < shortWindow && limit >= shortWindow / 2)
    {
        const auto word = wordOf (low);
        const auto shift = low % wordBits;
        auto set = bits[word] >> shift;

        if (shift > wordBits - shortWindow)
            set |= bits[word + 1] << (wordBits - shift);

        const auto mask = static_cast<unsigned> (set) & ((1u << (high - low + 1)) - 1u);
        return kernels::countNearLargest (powers.data() + low, mask, share) <= 1;
    }

    // The strongest and the second strongest of the first `limit` maxima, in
    // ascending order of their bins; at most one counts when the second is
    // below the share of the strongest (the strongest always counts).
    auto strongest = 0.0f, second = 0.0f;
    int count = 0;

    for (auto word = wordOf (low); word <= wordOf (high) && count < limit; ++word)
    {
        auto set = bits[word];
        const auto start = static_cast<int> (word) * wordBits;

        if (low > start)
            set &= ~std::uint64_t { 0 } << (low - start);

        if (high - start < wordBits - 1)
            set &= ~(~std::uint64_t { 0 } << (high - start + 1));

        for (; set != 0 && count < limit; set &= set - 1, ++count)
        {
            const auto power = powers[static_cast<std::size_t> (start + std::countr_zero (set))];

            if (strongest < power)
            {
                second = strongest;
                strongest = power;
            }
            else if (second < power)
            {
                second = power;
            }
        }
    }

    return count < 2 || ! (second >= share * strongest);
}
} // namespace velqo::dsp::fd
