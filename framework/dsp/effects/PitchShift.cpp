/*
 * Shifts the pitch and frequency of a spectral frame held by a PhaseVocoder. Partials are moved
 * forward through a target map, while the residual is resampled by reading from a source map.
 * prepare() allocates the rows and tabulates the loudness contour, then reset() fits them to the
 * current frame size with neutral maps. update() or setSemitones() writes both maps and then calls
 * computeLoudnessGains() and prepareStretch(), which turn the maps into gains and read positions.
 * process() applies these to the store, fading the loudness correction in or out by a small step
 * per call.
 */
#include "dsp/effects/PitchShift.h"

#include "dsp/effects/EqualLoudness.h"
#include "dsp/phasevocoder/SimdMath.h"
#include "dsp/phasevocoder/VectorKernels.h"

#include <bit>
#include <cmath>

namespace velqo::dsp::fd::fx
{
namespace
{
using Vector = juce::FloatVectorOperations;

// 40^|c| is computed as 2^(|c| x log2 (40)). It runs from 1 to 40, so subtracting 1 and dividing
// by 39 gives a curved 0..1 response that is fine near the centre.
constexpr float log2Of40 = 5.32192809488736235f;
/** dB to a power of two: 10^(v / 20) = 2^(v x log2 (10) / 20). */
constexpr float log2Of10Over20 = 0.166096404744368118f;
/** At or below this difference a component is silenced. */
constexpr float silenceDb = -100.0f;
/** The exponent that marks a silenced component; its gain is flushed to 0. */
constexpr float silenceExponent = -126.0f;
/** Every gain above silenceDb is at least 1e-5; the silence marker is far below this. */
constexpr float smallestGain = 1.0e-6f;

/** x limited to [low, high]; NaN gives low. */
float limit (float x, float low, float high) noexcept
{
    // A comparison with NaN is false, so testing x > low first sends NaN to low. lookUp relies on
    // this before it converts to an integer index.
    return x > low ? (high < x ? high : x) : low;
}

/** A curve value limited to -1..1; NaN gives 0 (no shift). */
float curveValue (float x) noexcept
{
    // NaN has to become 0 here rather than the low end, because -1 would mean a full downward
    // shift.
    return std::isnan (x) ? 0.0f : juce::jlimit (-1.0f, 1.0f, x);
}

// -20 dB gives 2^-3.32, a gain of 0.1. A NaN difference fails the comparison and counts as
// silence.
float exponentFor (float differenceDb) noexcept
{
    return differenceDb > silenceDb ? differenceDb * log2Of10Over20 : silenceExponent;
}

/** A table of points + 1 values over [0, 1] (the last repeated) read by linear
    interpolation at x (limited to [0, 1]), as juce::dsp::LookupTableTransform
    reads it. */
float lookUp (const float* values, float scaler, float x) noexcept
{
    // With scaler 3 and x 0.5 the index is 1.5, halfway between points 1 and 2. At x = 1 the index
    // is the last point and values[i + 1] is the repeated one, so the guard point must exist.
    const auto index = scaler * limit (x, 0.0f, 1.0f);
    const auto i = static_cast<int> (index);
    const auto f = index - static_cast<float> (i);
    return values[i] + f * (values[i + 1] - values[i]);
}

#if VELQO_SIMD_SSE2
inline __m128 limit4 (__m128 x, __m128 low, __m128 high) noexcept
{
    // As limit: NaN gives low.
    return simd::blend (_mm_cmpgt_ps (x, low), simd::blend (_mm_cmplt_ps (high, x), high, x), low);
}

// Four lookUp calls at once, with the same need for a guard point after the last value.
inline __m128 lookUp4 (const float* values, __m128 scaler, __m128 x) noexcept
{
    const auto index = _mm_mul_ps (scaler, limit4 (x, _mm_setzero_ps(), _mm_set1_ps (1.0f)));
    // The limited index is never negative, so truncating equals rounding down and f stays in 0..1.
    const auto whole = _mm_cvttps_epi32 (index);
    const auto f = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));

    // Each lane's two neighbouring points in one 64-bit load.
    const auto pair = [values] (int i) { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (values + i))); };
    // _mm_cvtsi128_si32 reads the lowest lane, so each of the other lanes is first shuffled down
    // to it.
    const auto p0 = pair (_mm_cvtsi128_si32 (whole));
    const auto p1 = pair (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 1)));
    const auto p2 = pair (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 2)));
    const auto p3 = pair (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 3)));
    const auto a = _mm_movelh_ps (p0, p1); // l0 u0 l1 u1
    const auto b = _mm_movelh_ps (p2, p3); // l2 u2 l3 u3
    // The even elements are the lower points and the odd ones the upper points, back in lane
    // order.
    const auto lower = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
    const auto upper = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (lower, _mm_mul_ps (f, _mm_sub_ps (upper, lower)));
}

// Clears the lanes whose gain is below smallestGain and leaves the others bit for bit as they are.
inline __m128 flushSilence4 (__m128 gain) noexcept
{
    return _mm_andnot_ps (_mm_cmplt_ps (gain, _mm_set1_ps (smallestGain)), gain);
}
#endif
} // namespace

// Stores just the address: the set-up must outlive this object, and prepare() and reset() read
// whatever it holds when they run. The rows get their size in prepare().
PitchShift::PitchShift (const SpectralProcessingSetup& setupToUse) noexcept
    : setup (&setupToUse)
{
}

// Gives 0 dB until prepare() has filled the table.
float PitchShift::getLoudnessAt (float position) const noexcept
{
    return loudnessPoints.empty() ? 0.0f : lookUp (loudnessPoints.data(), static_cast<float> (loudnessTableSize - 1), position);
}

// Does the allocating for the later calls. The rows and loudness points must be ready before the
// closing reset(), which limits frameBins to the row length and reads the points.
void PitchShift::prepare (int newNumChannels)
{
    // The per-channel identity flags have two entries, so more channels than that cannot be
    // mapped.
    numChannels = juce::jlimit (1, 2, newNumChannels);
    const auto bins = juce::jmax (1, setup->maxFrameBins);

    for (auto& buffer : rows)
    {
        if (buffer.getNumChannels() != numChannels || buffer.getNumSamples() != bins)
            buffer.setSize (numChannels, bins);

        // Past frameBins too: a later, longer set-up starts from 0.
        buffer.clear();
    }

    // The contour is tabulated for this nyquist. reset() does not rebuild it, so a new nyquist
    // needs prepare() again.
    const auto nyquist = setup->nyquist;
    const auto contour = [nyquist] (float x) { return contourRelativeToReference (x, nyquist); };

    // The contour's points over [0, 1] and a guard point.
    loudnessPoints.resize (static_cast<size_t> (loudnessTableSize + 1));
    // Point i stands at i / (loudnessTableSize - 1). The limit keeps rounding in the mapping from
    // leaving 0..1.
    for (int i = 0; i < loudnessTableSize; ++i)
        loudnessPoints[static_cast<size_t> (i)]
            = contour (juce::jlimit (0.0f, 1.0f, juce::jmap (static_cast<float> (i), 0.0f, static_cast<float> (loudnessTableSize - 1), 0.0f, 1.0f)));
    loudnessPoints.back() = loudnessPoints[static_cast<size_t> (loudnessTableSize - 1)];

    // Laid out with the row length as stride, which update() uses to find a channel's curve.
    lastCurves.assign (static_cast<size_t> (numChannels * bins), 0.0f);

    stretchStride = bins;
    const auto stretchSize = static_cast<size_t> (numChannels * bins);
    stretchLower.assign (stretchSize, 0);
    stretchUpper.assign (stretchSize, 0);
    stretchLowerWeight.assign (stretchSize, 0.0f);
    stretchUpperWeight.assign (stretchSize, 0.0f);

    reset();
}

// Adapts to the current set-up without resizing the rows, and puts neutral maps in place until
// update() or setSemitones() runs. The running loudness amount is left as it is, so a fade carries
// on.
void PitchShift::reset() noexcept
{
    // The largest change of the loudness amount per process() call. A frameRate of 400 gives 0.05,
    // so going from 0 to 1 takes 20 calls.
    loudnessStep = setup->frameRate > 0.0f ? 20.0f / setup->frameRate : 1.0f;
    // A set-up longer than the one prepared for is cut to the allocated length.
    frameBins = juce::jlimit (0, rows[0].getNumSamples(), setup->frameBins);

    for (size_t r = 0; r < rows.size(); ++r)
        views[r] = frameBins > 0 ? juce::dsp::AudioBlock<float> (rows[r]).getSubBlock (0, static_cast<size_t> (frameBins))
                                 : juce::dsp::AudioBlock<float>();

    // With these flags process() skips the warp, so the read tables of prepareStretch() are not
    // needed yet. Clearing mapsFromUpdate forces the next update() to rebuild even when its
    // settings match the last ones.
    isIdentity = { true, true };
    gainsAreUnity = true;
    mapsFromUpdate = false;

    if (frameBins < 1)
        return;

    // At least 1, so a single bin does not divide by 0. Five bins get the positions 0, 0.25, 0.5,
    // 0.75 and 1.
    const auto last = static_cast<float> (juce::jmax (1, frameBins - 1));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* const bin = row (binPositionRow, channel);

        for (int k = 0; k < frameBins; ++k)
            bin[k] = static_cast<float> (k) / last;

        for (auto copy : { targetPositionRow, sourcePositionRow, frequencyShiftRow })
            Vector::copy (row (copy, channel), bin, frameBins);

        // The contour at the unshifted bins depends on the frame size alone, so it is worked out
        // once here and reused by each computeLoudnessGains().
        auto* const loudness = row (loudnessAtBinRow, channel);

        for (int k = 0; k < frameBins; ++k)
            loudness[k] = lookUp (loudnessPoints.data(), static_cast<float> (loudnessTableSize - 1), bin[k]);

        for (auto unity : { gainsRow, loudnessGainRow, residualGainRow })
            Vector::fill (row (unity, channel), 1.0f, frameBins);
    }
}

//==============================================================================
void PitchShift::update (const juce::dsp::AudioBlock<const float>& curveTable, float pitchRange, float pitchOffset,
                         float frequencyRange, float frequencyOffset, float balance, float fx) noexcept
{
    if (frameBins < 1)
        return;

    // A setting that is not a number means no shift of that kind.
    for (auto* setting : { &pitchRange, &pitchOffset, &frequencyRange, &frequencyOffset, &balance, &fx })
        if (! std::isfinite (*setting))
            *setting = 0.0f;

    balance = juce::jlimit (-1.0f, 1.0f, balance);
    fx = juce::jlimit (0.0f, 1.0f, fx);

    // Balance fades out one part and leaves the other whole: 0.5 halves the pitch part, -1 removes
    // the frequency part, and 0 keeps both. fx then scales the two together.
    const auto pitchWeight = (balance > 0.0f ? 1.0f - balance : 1.0f) * fx;
    const auto frequencyWeight = (balance < 0.0f ? 1.0f + balance : 1.0f) * fx;
    // The exponent multiplies by octaveScale again, so pitchRange counts in octaves and
    // pitchOffset in semitones. At full weight, a curve value of 0.5 with a range of 2 and no
    // offset gives 2^1, twice the frequency.
    const auto rangePerQuarter = pitchRange / octaveScale;
    const auto offsetPerQuarter = pitchOffset / (octaveScale * 12.0f);
    const auto nyquist = setup->nyquist > 0.0 ? setup->nyquist : 1.0;
    // Hertz become a fraction of nyquist, the unit of the bin positions: 2400 Hz at a nyquist of
    // 24000 is 0.1.
    const auto hertzScale = static_cast<float> (static_cast<double> (frequencyRange) / nyquist);
    const auto hertzOffset = static_cast<float> (static_cast<double> (frequencyOffset) / nyquist);

    const auto tableLength = static_cast<int> (curveTable.getNumSamples());
    const auto tableChannels = static_cast<int> (curveTable.getNumChannels());
    // A table of 1024 values for 512 bins is read at every second value. A table shorter than the
    // frame has factor 1, and the bins past its end hold its last value.
    const auto factor = juce::jmax (1, tableLength / frameBins);

    // The curve at every bin (a plain copy when the table has one value per bin).
    auto changed = ! mapsFromUpdate;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* const curve = lastCurves.data() + channel * rows[0].getNumSamples();

        // Without a table the curve is 0 throughout, and the offsets still apply.
        if (tableLength < 1 || tableChannels < 1)
        {
            for (int k = 0; k < frameBins; ++k)
            {
                changed = changed || curve[k] != 0.0f;
                curve[k] = 0.0f;
            }

            continue;
        }

        const auto* const values = curveTable.getChannelPointer (static_cast<size_t> (juce::jmin (channel, tableChannels - 1)));

        for (int k = 0; k < frameBins; ++k)
        {
            // curveValue has removed NaN, which matters for the comparison below: a stored NaN
            // would differ from itself and rebuild the maps on each call.
            const auto value = curveValue (values[juce::jmin (k * factor, tableLength - 1)]);
            changed = changed || curve[k] != value;
            curve[k] = value;
        }
    }

    // Taken after the settings were made finite and limited, so two inputs that limit to the same
    // values count as equal.
    const std::array<float, 7> settings { pitchRange, pitchOffset, frequencyRange, frequencyOffset, balance, fx, static_cast<float> (frameBins) };

    // Settings and curves as last time: the maps and gains stand.
    if (! changed && settings == lastSettings)
        return;

    lastSettings = settings;
    mapsFromUpdate = true;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const bin = row (binPositionRow, channel);
        auto* const target = row (targetPositionRow, channel);
        auto* const source = row (sourcePositionRow, channel);
        // This row first receives the curve and is then overwritten in place by the resulting
        // shift, so a bin's curve value must be read before its shift is stored.
        auto* const shift = row (frequencyShiftRow, channel);
        Vector::copy (shift, lastCurves.data() + channel * rows[0].getNumSamples(), frameBins);

        auto identity = true;
        int k = 0;

#if VELQO_SIMD_SSE2
        {
            const auto one = _mm_set1_ps (1.0f);
            // Starts with all bits set and loses a lane's bits once a ratio other than 1 or a
            // shift other than 0 turns up. With fewer than four bins it stays set and the scalar
            // loop decides.
            auto allIdentity = _mm_castsi128_ps (_mm_set1_epi32 (-1));

            for (; k + 4 <= frameBins; k += 4)
            {
                const auto c = _mm_loadu_ps (shift + k);
                const auto b = _mm_loadu_ps (bin + k);

                // Pitch part: ratio = 16^p, p in quarters of the range.
                auto p = _mm_add_ps (_mm_mul_ps (c, _mm_set1_ps (rangePerQuarter)), _mm_set1_ps (offsetPerQuarter));

                if (pitchWeight != 1.0f)
                    p = _mm_mul_ps (p, _mm_set1_ps (pitchWeight));

                const auto ratio = simd::exp24 (_mm_mul_ps (_mm_set1_ps (octaveScale), p));

                // Frequency part: a curve value of +-1 gives the whole range, 0.5 about 0.137 of it.
                // Without a range the curve's part is a signed 0, which needs no power.
                const auto sign = _mm_sub_ps (_mm_and_ps (_mm_cmpgt_ps (c, _mm_setzero_ps()), one),
                                              _mm_and_ps (_mm_cmplt_ps (c, _mm_setzero_ps()), one));
                auto d = sign;

                if (hertzScale != 0.0f)
                {
                    const auto power = simd::exp24 (_mm_mul_ps (_mm_andnot_ps (simd::signMask(), c), _mm_set1_ps (log2Of40)));
                    d = _mm_mul_ps (sign, _mm_div_ps (_mm_sub_ps (power, one), _mm_set1_ps (39.0f)));
                }

                d = _mm_mul_ps (d, _mm_set1_ps (hertzScale));

                if (frequencyOffset != 0.0f)
                    d = _mm_add_ps (d, _mm_set1_ps (hertzOffset));

                if (frequencyWeight != 1.0f)
                    d = _mm_mul_ps (d, _mm_set1_ps (frequencyWeight));

                _mm_storeu_ps (shift + k, d);
                // The target is limited to the spectrum, so partials pushed past the top end up at
                // 1. The source below is left unlimited, so that prepareStretch() can tell
                // positions outside the frame and silence them. With ratio 2 and no shift, bin 0.3
                // goes to 0.6, and bin 0.6 reads from 0.3.
                _mm_storeu_ps (target + k, limit4 (_mm_add_ps (_mm_mul_ps (b, ratio), d), _mm_setzero_ps(), one));
                _mm_storeu_ps (source + k, _mm_sub_ps (_mm_div_ps (b, ratio), d));

                allIdentity = _mm_and_ps (allIdentity, _mm_and_ps (_mm_cmpeq_ps (ratio, one), _mm_cmpeq_ps (d, _mm_setzero_ps())));
            }

            identity = _mm_movemask_ps (allIdentity) == 0xf;
        }
#endif

        if (k < frameBins)
        {
            // The rest one at a time (and every bin where there is no SSE2).
            auto* const ratio = row (loudnessGainRow, channel);
            // The two gain rows serve as scratch space here. computeLoudnessGains() overwrites
            // them afterwards, so it must not run before this block is done.
            auto* const power = row (residualGainRow, channel);
            const auto count = frameBins - k;

            for (int j = k; j < frameBins; ++j)
            {
                auto p = shift[j] * rangePerQuarter + offsetPerQuarter;

                if (pitchWeight != 1.0f)
                    p *= pitchWeight;

                ratio[j] = octaveScale * p;
                power[j] = std::abs (shift[j]) * log2Of40;
            }

            // Both exponent runs are converted in place in one go, which is why the loop is split
            // in two.
            kernels::exp2InPlace (ratio + k, count);
            kernels::exp2InPlace (power + k, count);

            for (; k < frameBins; ++k)
            {
                const auto c = shift[k];
                // The sign is put back on the curved magnitude: c = -1 has power 40 and gives -1,
                // and c = 0 gives 0.
                auto d = (c > 0.0f ? 1.0f : (c < 0.0f ? -1.0f : 0.0f)) * ((power[k] - 1.0f) / 39.0f);
                d *= hertzScale;

                if (frequencyOffset != 0.0f)
                    d += hertzOffset;

                if (frequencyWeight != 1.0f)
                    d *= frequencyWeight;

                shift[k] = d;
                target[k] = limit (bin[k] * ratio[k] + d, 0.0f, 1.0f);
                source[k] = bin[k] / ratio[k] - d;
                identity = identity && ratio[k] == 1.0f && d == 0.0f;
            }
        }

        // The gains and read tables are derived from the maps just written, so both calls belong
        // after the loops.
        isIdentity[static_cast<size_t> (channel)] = identity;
        computeLoudnessGains (channel);
        prepareStretch (channel);
    }
}

// Gives all bins one ratio: 12 semitones double the positions, and -12 halve them. Clearing
// mapsFromUpdate makes a later update() replace these maps even if its own input is unchanged.
void PitchShift::setSemitones (float semitones) noexcept
{
    if (frameBins < 1)
        return;

    mapsFromUpdate = false;
    auto ratio = std::isfinite (semitones) ? std::exp2 (semitones / 12.0f) : 1.0f;

    // A finite but extreme setting can still overflow to infinity or underflow to 0, and the
    // source map divides by the ratio. Such a setting means no shift.
    if (! std::isfinite (ratio) || ratio <= 0.0f)
        ratio = 1.0f;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* const bin = row (binPositionRow, channel);
        auto* const target = row (targetPositionRow, channel);
        auto* const source = row (sourcePositionRow, channel);

        for (int k = 0; k < frameBins; ++k)
        {
            target[k] = limit (bin[k] * ratio, 0.0f, 1.0f);
            source[k] = bin[k] / ratio;
        }

        Vector::clear (row (frequencyShiftRow, channel), frameBins);
        isIdentity[static_cast<size_t> (channel)] = ratio == 1.0f;
        computeLoudnessGains (channel);
        prepareStretch (channel);
    }
}

// Turns the maps into linear gains. If the contour is 3 dB at bin k and 9 dB at its target, the
// partial gains 6 dB, a factor of about 2.
void PitchShift::computeLoudnessGains (int channel) noexcept
{
    const auto* const target = row (targetPositionRow, channel);
    const auto* const source = row (sourcePositionRow, channel);
    const auto* const atBin = row (loudnessAtBinRow, channel);
    auto* const partialGain = row (loudnessGainRow, channel);
    auto* const residualGain = row (residualGainRow, channel);
    const auto* const points = loudnessPoints.data();
    const auto scaler = static_cast<float> (loudnessTableSize - 1);
    int k = 0;

    // A partial leaving bin k for target[k] changes by the contour's difference
    // between the two. The residual arriving at bin k from source[k] changes by
    // the same difference seen from where it arrives (the partials' gain at bin
    // k, inverted, would correct the wrong way).
#if VELQO_SIMD_SSE2
    const auto vScaler = _mm_set1_ps (scaler);

    // The differences first, then the gains: short independent iterations overlap well.
    for (; k + 4 <= frameBins; k += 4)
    {
        const auto here = _mm_loadu_ps (atBin + k);
        // The gain rows hold dB differences until the next loop converts them in place.
        _mm_storeu_ps (partialGain + k, _mm_sub_ps (lookUp4 (points, vScaler, _mm_loadu_ps (target + k)), here));
        _mm_storeu_ps (residualGain + k, _mm_sub_ps (here, lookUp4 (points, vScaler, _mm_loadu_ps (source + k))));
    }

    for (int j = 0; j < k; j += 4)
    {
        _mm_storeu_ps (partialGain + j, flushSilence4 (simd::exp24 (simd::decibelsToExponent (_mm_loadu_ps (partialGain + j)))));
        _mm_storeu_ps (residualGain + j, flushSilence4 (simd::exp24 (simd::decibelsToExponent (_mm_loadu_ps (residualGain + j)))));
    }
#endif

    if (k < frameBins)
    {
        const auto first = k;

        for (; k < frameBins; ++k)
        {
            partialGain[k] = exponentFor (lookUp (points, scaler, target[k]) - atBin[k]);
            residualGain[k] = exponentFor (atBin[k] - lookUp (points, scaler, source[k]));
        }

        kernels::exp2InPlace (partialGain + first, frameBins - first);
        kernels::exp2InPlace (residualGain + first, frameBins - first);

        // The silence marker comes out of the power as a tiny positive number, and here it becomes
        // an exact 0.
        for (k = first; k < frameBins; ++k)
        {
            partialGain[k] = partialGain[k] < smallestGain ? 0.0f : partialGain[k];
            residualGain[k] = residualGain[k] < smallestGain ? 0.0f : residualGain[k];
        }
    }
}

// Works out, for each bin from firstBin up, the two residual bins to read and their weights. With
// 513 bins, a source of 0.2 is position 102.4: bins 102 and 103 with weights 0.6 and 0.4.
void PitchShift::prepareStretch (int channel) noexcept
{
    const auto* const source = row (sourcePositionRow, channel);
    const auto offset = static_cast<size_t> (channel * stretchStride);
    auto* const lower = stretchLower.data() + offset;
    auto* const upper = stretchUpper.data() + offset;
    auto* const lowerWeight = stretchLowerWeight.data() + offset;
    auto* const upperWeight = stretchUpperWeight.data() + offset;

    const auto firstBin = juce::jlimit (0, frameBins, setup->frameBin20);
    const auto last = static_cast<float> (frameBins - 1);
    // Depends on the set-up alone, so the channels can share it. stretchResidual() clears the bins
    // below it.
    stretchFirstBin = firstBin;
    auto k = firstBin;

#if VELQO_SIMD_SSE2
    {
        const auto vLast = _mm_set1_ps (last);
        const auto first = _mm_set1_ps (static_cast<float> (firstBin));
        const auto end = _mm_set1_ps (static_cast<float> (frameBins));
        const auto lastBin = _mm_set1_epi32 (frameBins - 1);

        for (; k + 4 <= frameBins; k += 4)
        {
            const auto p = _mm_mul_ps (vLast, _mm_loadu_ps (source + k));

            // Also keeps NaN and huge positions away from the integer conversion's result.
            const auto inside = _mm_and_ps (_mm_cmpge_ps (p, first), _mm_cmplt_ps (p, end));
            // Lanes outside the range get index 0, which is a valid bin to read, and their weights
            // are masked to 0 below.
            const auto insideBits = _mm_castps_si128 (inside);
            const auto i = _mm_and_si128 (_mm_cvttps_epi32 (p), insideBits);
            const auto t = _mm_sub_ps (p, _mm_cvtepi32_ps (i));
            const auto belowLast = _mm_cmplt_epi32 (i, lastBin);
            // Steps to the next bin except at the last one, where the index stays put.
            const auto next = _mm_add_epi32 (i, _mm_and_si128 (belowLast, _mm_set1_epi32 (1)));

            _mm_storeu_si128 (reinterpret_cast<__m128i*> (lower + k), i);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (upper + k), _mm_and_si128 (next, insideBits));
            // The mask works on bits, so it gives 0 even where t is NaN or huge. A multiplication
            // by 0 would let NaN through.
            _mm_storeu_ps (lowerWeight + k, _mm_and_ps (inside, _mm_sub_ps (_mm_set1_ps (1.0f), t)));
            _mm_storeu_ps (upperWeight + k, _mm_and_ps (_mm_and_ps (inside, _mm_castsi128_ps (belowLast)), t));
        }
    }
#endif

    for (; k < frameBins; ++k)
    {
        const auto p = last * source[k];

        // Also keeps NaN and huge positions away from the integer conversion.
        if (! (p >= static_cast<float> (firstBin) && p < static_cast<float> (frameBins)))
        {
            lower[k] = upper[k] = 0;
            lowerWeight[k] = upperWeight[k] = 0.0f;
            continue;
        }

        const auto i = static_cast<int> (p);
        const auto t = p - static_cast<float> (i);
        lower[k] = i;
        upper[k] = juce::jmin (i + 1, frameBins - 1);
        lowerWeight[k] = 1.0f - t;
        // Between the last bin and frameBins there is no upper neighbour, so the sound fades out:
        // position 512.25 of 513 bins takes 0.75 of bin 512.
        upperWeight[k] = i < frameBins - 1 ? t : 0.0f;
    }
}

// Sets the goal alone. process() moves towards it step by step, so the gains do not jump.
void PitchShift::setEqualLoudness (float amount) noexcept
{
    loudnessTarget = std::isnan (amount) ? 0.0f : juce::jlimit (0.0f, 1.0f, amount);
}

//==============================================================================
void PitchShift::process (PhaseVocoder& store) noexcept
{
    if (frameBins < 1 || numChannels < 1)
        return;

    // The last step is the exact remaining difference, so a fade to 0 does reach 0 and the test
    // below can hold.
    loudnessAmount += juce::jlimit (-loudnessStep, loudnessStep, loudnessTarget - loudnessAmount);
    const auto amount = loudnessAmount;

    // The gains row is refilled with 1 just once after a fade-out, not on each call.
    if (amount == 0.0f)
    {
        if (! gainsAreUnity)
            for (int channel = 0; channel < numChannels; ++channel)
                Vector::fill (row (gainsRow, channel), 1.0f, frameBins);

        gainsAreUnity = true;
    }
    else
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* const gains = row (gainsRow, channel);
            const auto* const full = row (loudnessGainRow, channel);

            // Blends between no correction and the full one: a full gain of 0.5 at amount 0.4
            // gives 0.2 + 0.6 = 0.8.
            for (int k = 0; k < frameBins; ++k)
                gains[k] = full[k] * amount + (1.0f - amount);
        }

        gainsAreUnity = false;
    }

    const auto firstBin = juce::jmax (0, setup->frameBin20);
    // The frame's bin rows all have the residual's length and channels.
    const auto bins = juce::jmin (frameBins, static_cast<int> (store.getMagnitudes().getNumSamples()));

    const auto storeChannels = juce::jmin (PhaseVocoder::numChannels, static_cast<int> (store.getMagnitudes().getNumChannels()));

    for (int channel = 0; channel < storeChannels; ++channel)
    {
        // When the store has more channels than the maps, the last map channel serves the rest.
        const auto mapChannel = juce::jmin (channel, numChannels - 1);

        if (isIdentity[static_cast<size_t> (mapChannel)])
        {
            // Nothing moves and every gain is 1; only the residual below 20 Hz
            // goes, as a warp would drop it. The frame stays as analysed.
            store.clearResidualBelow (channel, juce::jmin (firstBin, bins));
            continue;
        }

        movePartials (store, channel, row (targetPositionRow, mapChannel));
        stretchResidual (store, channel, mapChannel);
    }
}

// Rewrites the partials' frequencies and amplitudes and leaves them in their slots. The new
// frequency is interpolated between the targets of the two nearest bins: with five bins, 0.3 is
// position 1.2, so targets[1] counts 0.8 and targets[2] 0.2.
void PitchShift::movePartials (PhaseVocoder& store, int channel, const float* targets) noexcept
{
    auto* const amplitudes = store.getPartialAmplitudes (channel);
    auto* const frequencies = store.getPartialFrequencies (channel);
    const auto last = frameBins - 1;
    const auto lastFloat = static_cast<float> (last);

    // Empty slots are silent whatever their frequency, so only the partials are mapped.
    int numOccupiedSlots = 0;
    const auto* const occupiedSlots = store.getPartialSlots (channel, numOccupiedSlots);

    // The loudness gains are applied in the same pass: a partial takes the gain
    // of the bin it came from, and its slot is its analysed frequency.
    const auto* const gains = loudnessAmount != 0.0f ? row (gainsRow, juce::jmin (channel, numChannels - 1)) : nullptr;
    const auto slotsPerBin = juce::jmax (1, store.getNumPeakSlots() / frameBins);
    // With four slots per bin the shift is 2, and slot 11 belongs to bin 2. A count that is not a
    // power of two gives -1 and is divided instead.
    const auto slotShift = juce::isPowerOfTwo (slotsPerBin) ? std::countr_zero (static_cast<unsigned> (slotsPerBin)) : -1;

    for (int n = 0; n < numOccupiedSlots; ++n)
    {
        const auto s = occupiedSlots[n];

        if (amplitudes[s] > 0.0f)
        {
            const auto p = limit (lastFloat * frequencies[s], 0.0f, lastFloat);
            const auto i = static_cast<int> (p);
            const auto j = juce::jmin (i + 1, last);
            frequencies[s] = targets[i] + (targets[j] - targets[i]) * (p - static_cast<float> (i));
        }

        if (gains != nullptr)
        {
            const auto bin = slotShift >= 0 ? s >> slotShift : s / slotsPerBin;
            // The limit covers slots beyond the last whole bin, which occur when the slot count is
            // not a multiple of frameBins.
            amplitudes[s] *= gains[juce::jmin (bin, last)];
        }
    }
}

// Warps into the scratch buffer because a bin may read residual bins on either side of it; writing
// in place would destroy values that are still needed.
void PitchShift::stretchResidual (PhaseVocoder& store, int channel, int mapChannel) noexcept
{
    const auto index = static_cast<size_t> (channel);
    auto* const residual = store.getResidual().getChannelPointer (index);
    auto* const scratch = store.getScratch().getChannelPointer (index);
    const auto bins = juce::jmin (frameBins, static_cast<int> (store.getResidual().getNumSamples()));
    const auto firstBin = juce::jmin (stretchFirstBin, bins);

    Vector::clear (scratch, firstBin);

    // The prepared indices and weights fit a frame of exactly frameBins bins.
    if (bins == frameBins)
    {
        // The bins and weights were worked out with the map.
        const auto offset = static_cast<size_t> (mapChannel * stretchStride);
        const auto* const lower = stretchLower.data() + offset;
        const auto* const upper = stretchUpper.data() + offset;
        const auto* const lowerWeight = stretchLowerWeight.data() + offset;
        const auto* const upperWeight = stretchUpperWeight.data() + offset;

        kernels::weightedGather (scratch, residual, lower, upper, lowerWeight, upperWeight, firstBin, bins);
    }
    else
    {
        // A frame store of another size than the map (not reset with it): warped directly.
        const auto* const sources = row (sourcePositionRow, mapChannel);
        const auto last = static_cast<float> (bins - 1);
        // Bins whose source lies outside the frame are skipped below and must stay silent, so the
        // scratch is cleared first.
        Vector::clear (scratch + firstBin, bins - firstBin);

        for (int k = firstBin; k < bins; ++k)
        {
            const auto p = last * sources[k];

            if (! (p >= static_cast<float> (firstBin) && p < static_cast<float> (bins)))
                continue;

            const auto i = static_cast<int> (p);
            const auto t = p - static_cast<float> (i);
            // At the last bin the neighbour is not read, since it would lie past the end of the
            // residual.
            scratch[k] = (1.0f - t) * residual[i] + (i < bins - 1 ? t * residual[i + 1] : 0.0f);
        }
    }

    // The warped residual replaces the old one, with its loudness correction
    // (the reciprocal view: the gain of what arrives at each bin) on the way.
    const auto amount = loudnessAmount;

    if (amount == 0.0f)
    {
        Vector::copy (residual, scratch, bins);
        return;
    }

    const auto* const residualGain = row (residualGainRow, mapChannel);
    const auto keep = 1.0f - amount;

    // The gain belongs to the bin where the sound arrives, so it is applied after the warp. It
    // fades with the same amount as the partials' gains, which keeps the two in step.
    for (int k = 0; k < bins; ++k)
        residual[k] = scratch[k] * (residualGain[k] * amount + keep);
}

} // namespace velqo::dsp::fd::fx
