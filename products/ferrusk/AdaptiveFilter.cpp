/*
 * Shapes an input spectrum by the level difference between it and a side chain. process smooths
 * the side chain over time, shifts its formants, takes the difference in dB per bin, smooths that
 * across bins and scales it by the curve amounts into gains that multiply the input; both blocks
 * passed in are overwritten. prepare sizes the rows and ends in reset, which fills the frequency
 * and loudness rows for the current bin count. reset also drops the curve amounts and the formant
 * shift, so setCurveAmounts, setFormantShift and setDetail belong after it.
 */
#include "AdaptiveFilter.h"

#include "dsp/effects/EqualLoudness.h"
#include "dsp/phasevocoder/SimdMath.h"
#include "dsp/phasevocoder/VectorKernels.h"

#include <cmath>

namespace velqo::dsp::fd::fx
{
namespace
{
using Vector = juce::FloatVectorOperations;

/** Every level measurement stops at twice the threshold. */
constexpr float levelFloor = 2.0f * AdaptiveFilter::threshold;

// A silent or NaN magnitude gets the floor instead of minus infinity, so two silent spectra differ
// by 0 dB rather than NaN.
inline float toDecibels (float magnitude) noexcept
{
    return magnitude > 0.0f ? juce::jmax (20.0f * std::log10 (magnitude), levelFloor) : levelFloor;
}

/** d[k] = toDecibels (sideChain[k]) - toDecibels (input[k]) for k = 1 .. length - 1,
    four bins at a time by a vector logarithm (within 1e-5 dB of the scalar
    one); magnitudes below -140 dB count as that, which the floor hides. */
void levelDifferences (const float* sideChain, const float* input, float* d, int length) noexcept
{
    // Bin 0 is left out because process fills it from bin 1; with a start at 1 the vector loads
    // must be the unaligned kind.
    int k = 1;

#if VELQO_SIMD_SSE2
    using namespace simd;
    const auto smallest = _mm_set1_ps (1.0e-7f);
    const auto decibelsPerNeper = _mm_set1_ps (8.68588963806503655f);
    const auto floor = _mm_set1_ps (levelFloor);

    // max (NaN, smallest) is the smallest, as the scalar form's floor.
    const auto decibels = [&] (__m128 magnitude) {
        return _mm_max_ps (_mm_mul_ps (log4 (_mm_max_ps (magnitude, smallest)), decibelsPerNeper), floor);
    };

    // With length 10 this handles bins 1 to 8 and leaves bin 9 to the scalar loop, so nothing past
    // the end is read or written.
    for (; k + 4 <= length; k += 4)
        _mm_storeu_ps (d + k, _mm_sub_ps (decibels (_mm_loadu_ps (sideChain + k)), decibels (_mm_loadu_ps (input + k))));
#endif

    for (; k < length; ++k)
        d[k] = toDecibels (sideChain[k]) - toDecibels (input[k]);
}

/** g[k] = 10^(v / 20) of v = the difference x the curve amount limited to
    -60..60 dB, 0 at -60 dB, for k = 1 .. length - 1; four bins at a time by
    a vector exponential (within 3e-7 relative of the scalar one). */
void gainsOfDifferences (float* g, const float* amounts, int length) noexcept
{
    int k = 1;

#if VELQO_SIMD_SSE2
    using namespace simd;
    const auto lowest = _mm_set1_ps (AdaptiveFilter::gainMin);
    const auto highest = _mm_set1_ps (AdaptiveFilter::gainMax);
    const auto threshold = _mm_set1_ps (AdaptiveFilter::threshold);
    // This is log2 (10) / 20, so that 2^(v x 0.1661) equals 10^(v / 20).
    const auto exponentPerDecibel = _mm_set1_ps (0.166096404744368118f);

    for (; k + 4 <= length; k += 4)
    {
        const auto v = _mm_max_ps (_mm_min_ps (_mm_mul_ps (_mm_loadu_ps (g + k), _mm_loadu_ps (amounts + k)), highest), lowest);
        const auto gain = exp24 (_mm_mul_ps (v, exponentPerDecibel));
        // The mask clears the gain where v is at or below the threshold, giving an exact 0 like
        // the scalar loop.
        _mm_storeu_ps (g + k, _mm_andnot_ps (_mm_cmple_ps (v, threshold), gain));
    }
#endif

    for (; k < length; ++k)
    {
        // A difference of -12 dB with an amount of 0.5 gives -6 dB, a gain of about 0.5; an amount
        // of 0 gives 0 dB and leaves the bin alone.
        const auto v = juce::jlimit (AdaptiveFilter::gainMin, AdaptiveFilter::gainMax, g[k] * amounts[k]);
        g[k] = v <= AdaptiveFilter::threshold ? 0.0f : std::pow (10.0f, v * 0.05f);
    }
}

void fillRows (juce::AudioBuffer<float>& buffer, float value) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        Vector::fill (buffer.getWritePointer (channel), value, buffer.getNumSamples());
}

void resizeRows (juce::AudioBuffer<float>& buffer, int channels, int length)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != length)
        buffer.setSize (channels, length);
    buffer.clear();
}
} // namespace

AdaptiveFilter::AdaptiveFilter (const SpectralProcessingSetup& setupToUse)
    : setup (setupToUse),
      timeSmoother (setupToUse),
      frequencySmoother (setupToUse, 2 * setupToUse.maxFftBins + 1)
{
    timeSmoother.setRate (0.0f);
    frequencySmoother.setTwoPass (true);
    frequencySmoother.setWidth (0.0f);
}

void AdaptiveFilter::prepare (int channels)
{
    channels = juce::jmax (0, channels);
    // Rows have room for the largest transform, so reset can take up another bin count within it
    // without resizing them.
    const auto capacity = setup.maxFftBins;

    if (channels != numChannels || gains.getNumSamples() != capacity)
    {
        numChannels = channels;

        for (auto* buffer : { &gains, &curveAmounts, &ramp, &loudnessAtBin, &formantCompensation, &formantPosition, &scratch,
                              &warpLowerWeight, &warpUpperWeight })
            resizeRows (*buffer, numChannels, capacity);

        warpStride = capacity;
        warpLower.assign (static_cast<size_t> (numChannels * capacity), 0);
        warpUpper.assign (static_cast<size_t> (numChannels * capacity), 0);

        timeSmoother.prepare (numChannels);
        frequencySmoother.prepare (numChannels);
    }

    // The loudness offsets depend on the sample rate, not only on the channels.
    if (loudnessTable == nullptr || tableNyquist != setup.nyquist)
    {
        const auto nyquist = setup.nyquist;
        loudnessTable = std::make_unique<juce::dsp::LookupTableTransform<float>> (
            [nyquist] (float x) { return loudnessOffset (x, nyquist); }, 0.0f, 1.0f, static_cast<size_t> (capacity));
        tableNyquist = nyquist;
    }

    // Comes last, because it reads the loudness table and writes into the rows set up above.
    reset();
}

float AdaptiveFilter::loudnessOffset (float x, double nyquist) noexcept
{
    return contourRelativeToReference (x, nyquist);
}

// Falls from base at 0 to base / 4 at 0.5, where the second formula takes over at the same value
// and falls to 0 at 1; detail 0.75 gives about 0.073 x base. detail must stay in 0..1, as larger
// values give a negative width.
float AdaptiveFilter::widthForDetail (float detail, float base) noexcept
{
    if (detail <= 0.5f)
        return base * (1.0f - 1.5f * detail);

    return 0.25f * base * (1.0f - std::sqrt (2.0f * (detail - 0.5f)));
}

float AdaptiveFilter::lookUpLoudness (float x) const noexcept
{
    return loudnessTable != nullptr ? loudnessTable->processSample (x) : 0.0f;
}

juce::dsp::AudioBlock<float> AdaptiveFilter::view (juce::AudioBuffer<float>& buffer) noexcept
{
    return juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, static_cast<size_t> (juce::jmin (bins, buffer.getNumSamples())));
}

void AdaptiveFilter::reset() noexcept
{
    bins = juce::jlimit (0, gains.getNumSamples(), setup.fftBins);
    // Spreads the bins over 0..1 with the last one on 1: 5 bins give 0, 0.25, 0.5, 0.75 and 1. A
    // single bin would otherwise divide by 0.
    const auto step = bins > 1 ? 1.0f / static_cast<float> (bins - 1) : 0.0f;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* const frequencies = ramp.getWritePointer (channel);
        auto* const loudness = loudnessAtBin.getWritePointer (channel);

        for (int k = 0; k < bins; ++k)
        {
            frequencies[k] = static_cast<float> (k) * step;
            loudness[k] = lookUpLoudness (frequencies[k]);
        }

        // These two rows are the tables of an unshifted spectrum and must match formantOctaves = 0
        // below, since setFormantShift skips its work when the value is unchanged.
        Vector::fill (formantCompensation.getWritePointer (channel), 1.0f, bins);
        Vector::copy (formantPosition.getWritePointer (channel), frequencies, bins);
    }

    formantOctaves = 0.0f;
    warpLength = -1;
    timeSmoother.reset();
    // The frequency smoother keeps its earlier width until setDetail is called again with this new
    // base.
    detailBase = 0.35f * static_cast<float> (bins);
    clearState();
}

void AdaptiveFilter::clearState() noexcept
{
    fillRows (gains, 1.0f);
    // Amounts of 0 turn each difference into 0 dB, so the input passes unchanged until
    // setCurveAmounts is called.
    curveAmounts.clear();
    timeSmoother.fill (1.0f);
}

void AdaptiveFilter::setSmoothing (float seconds) noexcept
{
    timeSmoother.setTime (seconds);
}

void AdaptiveFilter::setDetail (float detail) noexcept
{
    frequencySmoother.setWidth (widthForDetail (detail, detailBase));
}

void AdaptiveFilter::setFormantShift (float octaves) noexcept
{
    // Unchanged (reset leaves the tables of no shift): nothing to rebuild.
    if (octaves == formantOctaves)
        return;

    formantOctaves = octaves;
    // The source bins depend on the block length too, so they are built later, in warpSideChain.
    warpLength = -1;
    const auto ratio = std::pow (2.0f, octaves);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const frequencies = ramp.getReadPointer (channel);
        const auto* const loudness = loudnessAtBin.getReadPointer (channel);
        auto* const position = formantPosition.getWritePointer (channel);
        auto* const compensation = formantCompensation.getWritePointer (channel);

        for (int k = 0; k < bins; ++k)
        {
            // One octave up gives ratio 2, so the bin at 0.5 reads the side chain at 0.25. A
            // downward shift can yield positions above 1, which buildWarp gives no weight.
            position[k] = frequencies[k] / ratio;

            const auto offset = lookUpLoudness (juce::jlimit (0.0f, 1.0f, frequencies[k] * ratio)) - loudness[k];
            compensation[k] = offset <= -100.0f ? 0.0f : std::pow (10.0f, offset * 0.05f);
        }
    }
}

void AdaptiveFilter::setCurveAmounts (const juce::dsp::AudioBlock<float>& table) noexcept
{
    const auto tableLength = static_cast<int> (table.getNumSamples());
    const auto tableChannels = static_cast<int> (table.getNumChannels());

    if (tableChannels == 0 || tableLength == 0 || bins == 0)
    {
        curveAmounts.clear();
        return;
    }

    // A longer table is thinned by whole steps: 8 values for 4 bins give stride 2 and read entries
    // 0, 2, 4 and 6.
    const auto stride = juce::jmax (1, tableLength / bins);
    const auto count = juce::jmin (bins, (tableLength + stride - 1) / stride);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const source = table.getChannelPointer (static_cast<size_t> (juce::jmin (channel, tableChannels - 1)));
        auto* const amounts = curveAmounts.getWritePointer (channel);

        if (stride == 1)
            Vector::copy (amounts, source, count);
        else
            for (int k = 0; k < count; ++k)
                amounts[k] = source[k * stride];

        // A table shorter than the bins holds its last value.
        if (count < bins)
            Vector::fill (amounts + count, source[tableLength - 1], bins - count);
    }
}

void AdaptiveFilter::buildWarp (int length) noexcept
{
    // Only the bins in use: reading the whole capacity would fetch stale
    // bins of an earlier, larger set-up.
    const auto last = length - 1;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const position = formantPosition.getReadPointer (channel);
        auto* const lower = warpLower.data() + channel * warpStride;
        auto* const upper = warpUpper.data() + channel * warpStride;
        auto* const lowerWeight = warpLowerWeight.getWritePointer (channel);
        auto* const upperWeight = warpUpperWeight.getWritePointer (channel);

        for (int k = 0; k < length; ++k)
        {
            // With 5 bins a position of 0.375 lands at 1.5, so bins 1 and 2 count half each.
            const auto at = static_cast<float> (last) * position[k];
            const auto floor = std::floor (at);
            const auto i = static_cast<int> (floor);
            const auto fraction = at - floor;

            // Outside the bins nothing; the last bin has no upper neighbour
            // (a weight of 0 adds exactly nothing).
            const auto inside = i >= 0 && i < length;
            // Index 0 is used where the weight is 0, so the gather never reads outside the row.
            lower[k] = inside ? i : 0;
            upper[k] = inside && i < last ? i + 1 : 0;
            lowerWeight[k] = inside ? 1.0f - fraction : 0.0f;
            upperWeight[k] = inside && i < last ? fraction : 0.0f;
        }
    }

    warpLength = length;
}

void AdaptiveFilter::warpSideChain (juce::dsp::AudioBlock<float>& sideChain, int channels, int length) noexcept
{
    if (length != warpLength)
        buildWarp (length);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto row = juce::jmin (channel, numChannels - 1);
        auto* const magnitudes = sideChain.getChannelPointer (static_cast<size_t> (channel));
        // An upward shift reads from lower bins, which writing in place would already have
        // replaced, so the result is gathered in scratch first.
        auto* const warped = scratch.getWritePointer (channel);

        kernels::weightedGather (warped, magnitudes, warpLower.data() + row * warpStride, warpUpper.data() + row * warpStride,
                                 warpLowerWeight.getReadPointer (row), warpUpperWeight.getReadPointer (row), 0, length);
        Vector::copy (magnitudes, warped, length);
    }
}

void AdaptiveFilter::process (juce::dsp::AudioBlock<float> inputMagnitudes, juce::dsp::AudioBlock<float> sideChainMagnitudes) noexcept
{
    const auto channels = juce::jmin (numChannels, static_cast<int> (juce::jmin (inputMagnitudes.getNumChannels(), sideChainMagnitudes.getNumChannels())));
    // Only the bins that both blocks and the last reset have in common are processed; input beyond
    // them is left as it is.
    const auto length = juce::jmin (bins, static_cast<int> (juce::jmin (inputMagnitudes.getNumSamples(), sideChainMagnitudes.getNumSamples())));

    if (channels <= 0 || length <= 0)
        return;

    const auto used = [channels, length] (juce::dsp::AudioBlock<float> block) {
        return block.getSubsetChannelBlock (0, static_cast<size_t> (channels)).getSubBlock (0, static_cast<size_t> (length));
    };

    auto input = used (inputMagnitudes);
    auto sideChain = used (sideChainMagnitudes);
    // A view of gains, not a copy: it holds dB differences first and linear gains at the end.
    auto differences = used (gains);

    // Comes before the warp, so the smoother's history stays tied to unshifted bins when the shift
    // changes.
    timeSmoother.process (sideChain);

    if (formantOctaves != 0.0f)
        warpSideChain (sideChain, channels, length);

    sideChain.multiplyBy (used (formantCompensation));

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* const in = input.getChannelPointer (static_cast<size_t> (channel));
        const auto* const sc = sideChain.getChannelPointer (static_cast<size_t> (channel));
        auto* const d = differences.getChannelPointer (static_cast<size_t> (channel));

        levelDifferences (sc, in, d, length);
        // Bin 0 may still hold the gain of the last block; the neighbour's value keeps that out of
        // the smoothing across bins.
        d[0] = length > 1 ? d[1] : 0.0f;
    }

    // Runs in decibels and before the curve amounts, so the curve's own steps are not blurred.
    frequencySmoother.process (differences);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* const g = differences.getChannelPointer (static_cast<size_t> (channel));
        gainsOfDifferences (g, curveAmounts.getReadPointer (channel), length);
        // The lowest bin passes through whatever the curve says.
        g[0] = 1.0f;
    }

    input.multiplyBy (differences);
}
} // namespace velqo::dsp::fd::fx
