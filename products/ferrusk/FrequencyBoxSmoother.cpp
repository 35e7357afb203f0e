/*
 * Averages neighbouring bins with a running sum that adds the entering bin and subtracts the
 * leaving one. The setters only mark the width as changed, and the next process call derives the
 * half-widths and the blend from it. That call then runs either one set of passes or a lower and
 * an upper set whose results it mixes. Rows go through the SSE2 pass in pairs where the prepared
 * workspace is large enough, otherwise one at a time through a ring buffer. Both buffers are
 * members, so calls on one smoother must not overlap.
 */
#include "FrequencyBoxSmoother.h"

#include "dsp/phasevocoder/SimdMath.h"

#include <cmath>

namespace velqo::dsp::fd::fx
{
namespace
{
#if VELQO_SIMD_SSE2
/** One pass over two rows: the rows' values interleaved in double
    precision, one row per lane, with the edge values repeated halfWidth + 1
    times beyond each end, so that no index needs limiting. */
struct RowPair
{
    // Both pointers may name the same row when the channel count is odd.
    float* rows[2];
    int halfWidth;
    // Points into the smoother's workspace; the pair does not own it.
    double* values;
};

/** Room for a RowPair's values: `bins` pairs and the repeated edges. */
constexpr int pairValuesFor (int bins, int halfWidth) noexcept
{
    // For 8 bins and a half-width of 2 this is 2 x 14 = 28 doubles: three repeated pairs, the
    // eight bins, then three more pairs.
    return 2 * (bins + 2 * halfWidth + 2);
}

/** `count` independent passes of two rows each, of `bins` values, side by
    side: each lane sums exactly as a pass over its row alone would, one
    double addition per bin, so the passes only interleave their latencies. */
template <size_t count>
void boxPassRowPairs (const RowPair* pairs, int bins) noexcept
{
    __m128d sums[count];
    __m128d scales[count];
    const double* centres[count];

    for (size_t p = 0; p < count; ++p)
    {
        const auto& pair = pairs[p];
        const auto n = pair.halfWidth;
        // Bin 0 sits after the n + 1 repeated pairs, so bin k is at centre + 2k and negative k
        // stays inside the buffer.
        auto* const centre = pair.values + 2 * (n + 1);
        const auto* const first = pair.rows[0];
        const auto* const second = pair.rows[1];

        int k = 0;
        for (; k + 4 <= bins; k += 4)
        {
            const auto a = _mm_loadu_ps (first + k);
            const auto b = _mm_loadu_ps (second + k);
            // Unpacking gives a0 b0 a1 b1 and a2 b2 a3 b3. The conversion to double takes only the
            // lower two floats, so movehl first brings the upper pair down.
            const auto low = _mm_unpacklo_ps (a, b);
            const auto high = _mm_unpackhi_ps (a, b);
            _mm_storeu_pd (centre + 2 * k, _mm_cvtps_pd (low));
            _mm_storeu_pd (centre + 2 * k + 2, _mm_cvtps_pd (_mm_movehl_ps (low, low)));
            _mm_storeu_pd (centre + 2 * k + 4, _mm_cvtps_pd (high));
            _mm_storeu_pd (centre + 2 * k + 6, _mm_cvtps_pd (_mm_movehl_ps (high, high)));
        }
        // _mm_set_pd takes the high lane first, hence the second row before the first.
        for (; k < bins; ++k)
            _mm_storeu_pd (centre + 2 * k, _mm_set_pd (static_cast<double> (second[k]), static_cast<double> (first[k])));

        const auto lowEdge = _mm_loadu_pd (centre);
        const auto highEdge = _mm_loadu_pd (centre + 2 * (bins - 1));
        // The sums below read from bin -n to bin bins - 1 + n, which this covers even when the
        // window is wider than the row.
        for (int j = 1; j <= n + 1; ++j)
        {
            _mm_storeu_pd (centre - 2 * j, lowEdge);
            _mm_storeu_pd (centre + 2 * (bins - 1 + j), highEdge);
        }

        auto sum = _mm_setzero_pd();
        // Only bin 0 gets a full summation; later bins update it. For the row 3, 6, 9 with n = 1
        // the sum is 3 + 3 + 6 = 12, an average of 4.
        for (int j = -n; j <= n; ++j)
            sum = _mm_add_pd (sum, _mm_loadu_pd (centre + 2 * j));

        sums[p] = sum;
        scales[p] = _mm_set1_pd (1.0 / static_cast<double> (2 * n + 1));
        centres[p] = centre;
    }

    // The average of bin k, summed up to it.
    const auto next = [&] (size_t p, int k) {
        const auto n = pairs[p].halfWidth;
        // Changes the sum, so it must be called once per bin and in rising order for each pair. In
        // the row 3, 6, 9 with n = 1, bin 1 turns 12 into 12 + 9 - 3 = 18, an average of 6. It
        // reads the double copies, so results may overwrite the rows meanwhile.
        sums[p] = _mm_add_pd (sums[p], _mm_sub_pd (_mm_loadu_pd (centres[p] + 2 * (k + n)), _mm_loadu_pd (centres[p] + 2 * (k - 1 - n))));
        return _mm_cvtpd_ps (_mm_mul_pd (sums[p], scales[p]));
    };

    const auto storeOne = [&] (size_t p, int k, __m128 narrowed) {
        pairs[p].rows[0][k] = _mm_cvtss_f32 (narrowed);
        pairs[p].rows[1][k] = _mm_cvtss_f32 (_mm_shuffle_ps (narrowed, narrowed, 1));
    };

    // Bin 0 is finished already, which is why the loops below start at 1.
    for (size_t p = 0; p < count; ++p)
        storeOne (p, 0, _mm_cvtpd_ps (_mm_mul_pd (sums[p], scales[p])));

    int k = 1;
    for (; k + 4 <= bins; k += 4)
    {
        // Unrolled, so that the sums stay in registers.
        __m128 results[count][4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
#pragma GCC unroll 2
            for (size_t p = 0; p < count; ++p)
                results[p][i] = next (p, k + i);

#pragma GCC unroll 2
        for (size_t p = 0; p < count; ++p)
        {
            // [a0 b0 a1 b1] and [a2 b2 a3 b3] to [a0 a1 a2 a3] and [b0 b1 b2 b3].
            const auto front = _mm_movelh_ps (results[p][0], results[p][1]);
            const auto back = _mm_movelh_ps (results[p][2], results[p][3]);
            _mm_storeu_ps (pairs[p].rows[0] + k, _mm_shuffle_ps (front, back, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (pairs[p].rows[1] + k, _mm_shuffle_ps (front, back, _MM_SHUFFLE (3, 1, 3, 1)));
        }
    }

    // Up to three bins remain after the groups of four and continue from the same sums.
    for (; k < bins; ++k)
        for (size_t p = 0; p < count; ++p)
            storeOne (p, k, next (p, k));
}
#endif
} // namespace

// The window is sized from the capacity member, which is declared before it and therefore
// initialised first.
FrequencyBoxSmoother::FrequencyBoxSmoother (const SpectralProcessingSetup& setupToUse, int windowCapacity)
    : setup (setupToUse),
      capacity (juce::jmax (1, windowCapacity)),
      window (static_cast<size_t> (capacity), 0.0f)
{
}

void FrequencyBoxSmoother::prepare (int channels)
{
    numChannels = juce::jmax (0, channels);
    // Reserves two slots at the largest half-width and bin count, so no later width needs an
    // allocation.
    pairValues.assign (static_cast<size_t> (2 * pairValuesFor (juce::jmax (0, setup.maxFftBins), (capacity - 1) / 2)), 0.0);

    if (scratch.getNumChannels() != numChannels || scratch.getNumSamples() != setup.maxFftBins)
        scratch.setSize (numChannels, setup.maxFftBins);

    scratch.clear();
}

void FrequencyBoxSmoother::setWidth (float newWidth) noexcept
{
    // The comparison also turns a NaN width into 0.
    width = newWidth > 0.0f ? newWidth : 0.0f;
    changed = true;
}

void FrequencyBoxSmoother::setTwoPass (bool shouldUseTwoPasses) noexcept
{
    twoPass = shouldUseTwoPasses;
    changed = true;
}

void FrequencyBoxSmoother::updateHalfWidths() noexcept
{
    // A width of 5 in two-pass mode gives h = 2.5, so half-widths 2 and 3 with a blend of 0.5.
    const auto h = twoPass ? width * 0.5f : width;
    const auto lower = std::floor (h);

    // The window holds 2n + 1 values.
    const auto largest = (capacity - 1) / 2;
    // Both half-widths are limited alike. With a capacity of 9 and h = 5.5 both become 4, and
    // process then ignores the blend because they are equal.
    lowerHalfWidth = juce::jmin (largest, static_cast<int> (lower));
    upperHalfWidth = juce::jmin (largest, static_cast<int> (std::ceil (h)));
    blend = h - lower;
    changed = false;
}

void FrequencyBoxSmoother::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (changed)
        updateHalfWidths();

    const auto bins = juce::jlimit (0, static_cast<int> (block.getNumSamples()), setup.fftBins);
    const auto channels = juce::jmin (static_cast<int> (block.getNumChannels()), scratch.getNumChannels());

    // Rounding up makes the upper half-width at least 1 for any width above 0, so it is below 1
    // only for width 0 or a capacity under 3. The block then stays as it is.
    if (bins == 0 || channels == 0 || upperHalfWidth < 1)
        return;

    auto target = block.getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (bins));
    const auto passes = twoPass ? 2 : 1;

    // A whole half-width needs no second set of passes.
    if (blend <= 0.0f || lowerHalfWidth == upperHalfWidth)
    {
        for (int pass = 0; pass < passes; ++pass)
            boxPass (target, upperHalfWidth);
        return;
    }

    auto upper = juce::dsp::AudioBlock<float> (scratch).getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (bins));
    // The copy has to precede the passes, which overwrite the target, as both sets start from the
    // unsmoothed values.
    upper.copyFrom (target);

    // Each second pass works on its own first result. A lower half-width of 0 leaves the target
    // unsmoothed, so h = 0.25 mixes three quarters of the original with one quarter of the
    // three-bin result.
    for (int pass = 0; pass < passes; ++pass)
        boxPasses (target, lowerHalfWidth, &upper, upperHalfWidth);

    target.multiplyBy (1.0f - blend);
    upper.multiplyBy (blend);
    target.add (upper);
}

void FrequencyBoxSmoother::boxPass (juce::dsp::AudioBlock<float> block, int halfWidth) noexcept
{
    boxPasses (block, halfWidth, nullptr, 0);
}

void FrequencyBoxSmoother::boxPasses (juce::dsp::AudioBlock<float> block, int halfWidth,
                                      juce::dsp::AudioBlock<float>* other, int otherHalfWidth) noexcept
{
#if VELQO_SIMD_SSE2
    const auto bins = static_cast<int> (block.getNumSamples());
    const auto largest = (capacity - 1) / 2;
    // boxPass can be called with any half-width, so the limit is applied here again.
    const auto n = juce::jmin (halfWidth, largest);
    const auto otherN = juce::jmin (otherHalfWidth, largest);

    // Two rows per lane pair, the other block's rows beside this one's.
    if (bins > 0 && 2 * static_cast<size_t> (pairValuesFor (bins, largest)) <= pairValues.size()
        && (other == nullptr || static_cast<int> (other->getNumSamples()) == bins))
    {
        // Slots are spaced for the largest half-width, so the second pair's values begin beyond
        // anything the first can write. A block too long for the workspace, or one used before
        // prepare, goes to the row-by-row path instead.
        const auto pairOf = [this, bins, largest] (juce::dsp::AudioBlock<float>& rows, size_t channel, int rowsHalfWidth, int slot) {
            auto* const first = rows.getChannelPointer (channel);
            // A last row without a partner fills both lanes. With three channels the third is
            // computed twice and stored twice with equal results.
            auto* const second = channel + 1 < rows.getNumChannels() ? rows.getChannelPointer (channel + 1) : first;
            return RowPair { { first, second }, rowsHalfWidth, pairValues.data() + slot * pairValuesFor (bins, largest) };
        };

        const auto channels = juce::jmax (block.getNumChannels(), other != nullptr ? other->getNumChannels() : size_t { 0 });

        for (size_t channel = 0; channel < channels; channel += 2)
        {
            RowPair pairs[2];
            int count = 0;

            // A half-width of 0 adds no pair, which leaves those rows untouched.
            if (n >= 1 && channel < block.getNumChannels())
            {
                pairs[count] = pairOf (block, channel, n, count);
                ++count;
            }

            if (other != nullptr && otherN >= 1 && channel < other->getNumChannels())
            {
                pairs[count] = pairOf (*other, channel, otherN, count);
                ++count;
            }

            if (count == 2)
                boxPassRowPairs<2> (pairs, bins);
            else if (count == 1)
                boxPassRowPairs<1> (pairs, bins);
        }

        return;
    }
#endif

    // The two blocks run one after the other because they share the ring.
    if (other != nullptr)
        boxPassOfRows (*other, otherHalfWidth);

    boxPassOfRows (block, halfWidth);
}

void FrequencyBoxSmoother::boxPassOfRows (juce::dsp::AudioBlock<float> block, int halfWidth) noexcept
{
    const auto n = juce::jmin (halfWidth, (capacity - 1) / 2);
    const auto bins = static_cast<int> (block.getNumSamples());

    if (n < 1 || bins == 0)
        return;

    // At most the capacity, since n is limited above, so the ring fits in the window.
    const auto length = 2 * n + 1;
    const auto scale = 1.0 / static_cast<double> (length);
    auto* const ring = window.data();

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* const values = block.getChannelPointer (channel);
        const auto at = [values, bins] (int index) { return values[juce::jlimit (0, bins - 1, index)]; };

        // The ring keeps the inputs the output has overwritten; a double sum
        // keeps the running total from drifting over thousands of bins.
        double sum = 0.0;
        for (int j = -n; j <= n; ++j)
        {
            const auto v = at (j);
            ring[j + n] = v;
            sum += v;
        }

        values[0] = static_cast<float> (sum * scale);
        int oldest = 0;

        for (int k = 1; k < bins; ++k)
        {
            // This bin has not been overwritten yet: it lies ahead of k, or is k itself at the
            // last bin, which is written only further down.
            const auto entering = values[juce::jmin (k + n, bins - 1)];
            sum += static_cast<double> (entering) - static_cast<double> (ring[oldest]);
            ring[oldest] = entering;
            // The slot just filled is now the newest, so the next one holds the oldest input. With
            // a length of 3 the index runs 1, 2, 0, 1.
            oldest = oldest + 1 == length ? 0 : oldest + 1;
            values[k] = static_cast<float> (sum * scale);
        }
    }
}
} // namespace velqo::dsp::fd::fx
