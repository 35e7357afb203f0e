/*
 * Runs the inner loops of a phase vocoder: windowing and summing samples, turning packed spectra
 * into magnitudes, phases and frequencies, finding peaks, drawing partials back into a spectrum
 * and filling arrays with random phases. Where several forms of a kernel exist, the widest goes
 * first and hands the index it reached to the next narrower loop, down to single values. The
 * lookup tables and the AVX2 flag are built during static initialisation and only read afterwards,
 * so the kernels must not run before that. Packed spectra hold real and imaginary parts in turn,
 * with DC in element 0 and Nyquist in element 1, which is why bin 0 is often treated apart.
 */
#include "dsp/phasevocoder/VectorKernels.h"

#include "dsp/functions/ShapingFunctions.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralFunctions.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dsp/phasevocoder/SimdMath.h"

// If VELQO_SIMD_SSE2 is undefined here, #if counts it as 0 and the vector paths drop out without
// an error.
#define VELQO_KERNELS_SSE2 VELQO_SIMD_SSE2

// With GCC and Clang on x86 the per-bin kernels also have an AVX2 form, chosen
// at run time on machines that have it. It uses the same operations in the
// same order (no fused multiply-add), so both forms give the same bits.
#if VELQO_KERNELS_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #define VELQO_KERNELS_AVX2 1
 #include <immintrin.h>
 // Lets single functions use AVX2 while the rest of the file keeps the baseline instruction set.
 // Call such a function only behind a test of hasAvx2: on a processor without AVX2 it would end in
 // an illegal instruction.
 #define VELQO_AVX2_FUNCTION __attribute__ ((target ("avx2")))
#else
 #define VELQO_KERNELS_AVX2 0
#endif

namespace velqo::dsp::fd::kernels
{
namespace
{
#if VELQO_KERNELS_SSE2
using namespace simd;

/** Lanes of bins k..k+3 that are peaks: at least the threshold, above both
    neighbours, and with a frequency within 0..1. */
inline __m128 peakMask4 (const float* magnitudes, int k, __m128 m, __m128 f, __m128 limit) noexcept
{
    // Reads magnitudes from k - 1 to k + 4, so k has to be at least 1 and bin k + 4 readable. Both
    // neighbour tests are strict: the plateau 1, 3, 3, 1 yields no peak. A NaN in the magnitude, a
    // neighbour or the frequency fails its comparison and clears the lane.
    return _mm_and_ps (_mm_and_ps (_mm_cmpge_ps (m, limit),
                                   _mm_and_ps (_mm_cmpgt_ps (m, _mm_loadu_ps (magnitudes + k - 1)),
                                               _mm_cmpgt_ps (m, _mm_loadu_ps (magnitudes + k + 1)))),
                       _mm_and_ps (_mm_cmpge_ps (f, _mm_setzero_ps()), _mm_cmple_ps (f, _mm_set1_ps (1.0f))));
}
#endif

constexpr auto pi = juce::MathConstants<float>::pi;
// The scalar and vector loops share this rounded reciprocal. Dividing by pi in just one of them
// could change the last bit, and a result would then depend on which loop handled its bin.
constexpr auto inversePi = 1.0f / juce::MathConstants<float>::pi;

//==============================================================================
// The five kernel taps of a partial, tabulated over its offset from the centre
// bin, e = position - centre in [-0.5, 0.5]: row m holds, for e_m = m / steps
// - 0.5, the taps t = 0 .. 4 (bins centre - 2 .. centre + 2) as
// (-1)^t K (t - 2 - e_m), then three zeros. 512 steps keep the table in the
// first-level cache and the interpolation within 3e-6 of the kernel.
constexpr int tapSteps = 512;
// Eight floats make two aligned groups of four, and the same tap of the next row lies exactly this
// many floats further on, which the interpolation in drawOnePartial relies on.
constexpr int tapRowLength = 8;

// drawOnePartial blends row m with row m + 1 for m up to 511, so rows 0 to 512 carry the
// interpolation. The array has one more row, 513, which repeats row 512.
struct TapTable
{
    TapTable() noexcept
    {
        for (int m = 0; m <= tapSteps + 1; ++m)
        {
            // Row 0 stands for e = -0.5, row 256 for e = 0 and row 512 for e = 0.5; the jmin holds
            // the extra row at 0.5 as well.
            const auto e = static_cast<double> (juce::jmin (m, tapSteps)) / tapSteps - 0.5;
            auto* const row = values.data() + m * tapRowLength;

            for (int t = 0; t < 5; ++t)
            {
                // Tap t belongs to bin centre - 2 + t, so t and the bin's distance from the centre
                // are odd together. This is the same sign rule that drawPartialScalar applies per
                // bin.
                const auto sign = (t & 1) != 0 ? -1.0f : 1.0f;
                row[t] = sign * utilities::functions::hannKernel (static_cast<float> (t - 2 - e));
            }

            // For an even centre drawOnePartial spreads row[5] over bin centre + 3. Anything but
            // zero here would leak into a bin outside the five taps.
            row[5] = row[6] = row[7] = 0.0f;
        }
    }

    alignas (16) std::array<float, (tapSteps + 2) * tapRowLength> values {};
};

// Until its constructor has run, this static holds zeros, and a partial drawn from another
// static's constructor could come out silent.
const TapTable tapTable;

//==============================================================================
// A copy of functions::hannKernelTable, made the same way (the same points,
// scaler and offset), so that peaks found four at a time get the same values
// as lookupHannKernel gives one at a time.
struct KernelTable
{
    static constexpr int points = utilities::functions::tableSize;

    KernelTable() noexcept
    {
        // Point 0 maps to -3 and the last point to 3. The jlimit catches rounding in jmap that
        // would step just outside that range.
        for (int i = 0; i < points; ++i)
            values[static_cast<size_t> (i)] = utilities::functions::hannKernel (
                juce::jlimit (-3.0f, 3.0f, juce::jmap (static_cast<float> (i), 0.0f, static_cast<float> (points - 1), -3.0f, 3.0f)));

        // At x = 3 the index is points - 1 and operator() still reads the entry after it. The
        // repeated value keeps that read inside the array and makes the interpolation flat there.
        values[points] = values[points - 1];
    }

    /** lookupHannKernel (x) for |x| <= 3. */
    float operator() (float x) const noexcept
    {
        // x = -3 lands on index 0 and x = 3 on points - 1. The cast below truncates and is
        // undefined for negative values, so x has to be limited beforehand, as findPeaks and
        // describePeaks do with -0.5 .. 0.5.
        const auto index = scaler * x + offset;
        const auto i = static_cast<unsigned> (index);
        const auto f = index - static_cast<float> (i);
        const auto x0 = values[i];
        return x0 + f * (values[i + 1] - x0);
    }

    const float scaler = static_cast<float> (points - 1) / (3.0f - -3.0f);
    // Computed from scaler, so it has to stay declared after it: members are initialised in order
    // of declaration.
    const float offset = -(-3.0f) * scaler;
    alignas (16) std::array<float, points + 1> values {};
};

const KernelTable kernelTable;

// Adds one partial to the bins centre - 2 .. centre + 2 that lie inside the spectrum; with centre
// = 1 that is bins 0 to 3. drawOnePartial falls back to it near the edges, where whole vector
// groups would reach outside the array, and for all partials when SSE2 is absent.
void drawPartialScalar (float* spectrum, int numBins, float amplitude, float position, int centre, float cosine, float sine) noexcept
{
    for (int j = juce::jmax (centre - 2, 0); j < juce::jmin (numBins, centre + 3); ++j)
    {
        // The parity test also holds left of the centre, because -1 & 1 is 1: the centre and its
        // second neighbours are added, the direct neighbours subtracted.
        const auto sign = ((j - centre) & 1) != 0 ? -1.0f : 1.0f;
        const auto value = sign * amplitude * utilities::functions::lookupHannKernel (static_cast<float> (j) - position);
        spectrum[2 * j] += value * cosine;
        spectrum[2 * j + 1] += value * sine;
    }
}

// Both comparisons are false for -0.0f and for NaN, so these come back as they went in. The vector
// forms compare in the same way, and the peak tests reject a NaN frequency later.
float limitToUnit (float x) noexcept
{
    return x < 0.0f ? 0.0f : (1.0f < x ? 1.0f : x);
}

// Brings a phase into -pi .. pi, up to rounding, by removing an even number of half turns. For x =
// 4 the quotient 1.27 truncates to 1, is odd and becomes 2, which leaves 4 - 2 pi = -2.28. For x =
// 7 the quotient truncates to 2 and leaves 0.72. The quotient has to fit an int.
float wrapWithReciprocal (float x) noexcept
{
    auto n = static_cast<int> (x * inversePi);

    // An odd n moves away from zero: 1 becomes 2 and -1 becomes -2. Moving it towards zero would
    // leave a remainder larger than pi. The test works for negative n, since -3 & 1 is 1.
    if ((n & 1) != 0)
        n += n > 0 ? 1 : -1;

    return x - static_cast<float> (n) * pi;
}

#if ! VELQO_KERNELS_SSE2
// Splits x into the nearest whole number and a rest f within -0.5 .. 0.5, gets 2^f - 1 from a
// polynomial and scales by the whole power of two. For x = 3.25 the whole is 3, f is 0.25, 1 + p
// is about 1.189 and the result about 9.51.
float exp2Scalar (float x) noexcept
{
    // NaN fails the comparison and becomes -126, so it never reaches the conversion to int below.
    // The limits keep the result a normal, finite float.
    x = x > -126.0f ? juce::jmin (x, 127.0f) : -126.0f;
    const auto whole = std::nearbyint (x);
    const auto f = x - whole;
    const auto p = ((((((1.535336188319500e-4f * f + 1.339887440266574e-3f) * f + 9.618437357674640e-3f) * f
                        + 5.550332471162809e-2f)
                           * f
                       + 2.402264791363012e-1f)
                          * f
                      + 6.931472028550421e-1f)
                     * f);
    return std::ldexp (1.0f + p, static_cast<int> (whole));
}

#endif

#if VELQO_KERNELS_SSE2
//==============================================================================
/** wrapPhase with x / pi taken as x times 1 / pi. */
inline __m128 wrap4 (__m128 x) noexcept
{
    // Truncates towards zero like the int cast in wrapWithReciprocal; a rounding conversion would
    // choose other multiples of pi.
    auto n = _mm_cvttps_epi32 (_mm_mul_ps (x, _mm_set1_ps (inversePi)));
    // All bits are set in lanes where n is odd. The shift below gives -1 for negative n and 0
    // otherwise, and or-ing in 1 turns that into a step of -1 or 1. For n = -3 the step is -1 and
    // n becomes -4; an even n gets a step of 0.
    const auto odd = _mm_sub_epi32 (_mm_setzero_si128(), _mm_and_si128 (n, _mm_set1_epi32 (1)));
    const auto awayFromZero = _mm_or_si128 (_mm_srai_epi32 (n, 31), _mm_set1_epi32 (1));
    n = _mm_add_epi32 (n, _mm_and_si128 (odd, awayFromZero));
    return _mm_sub_ps (x, _mm_mul_ps (_mm_cvtepi32_ps (n), _mm_set1_ps (pi)));
}

inline __m128 limitToUnit4 (__m128 x) noexcept
{
    // As limitToUnit: comparisons with NaN fail, so NaN passes unchanged.
    x = blend (_mm_cmplt_ps (x, _mm_setzero_ps()), _mm_setzero_ps(), x);
    return blend (_mm_cmplt_ps (_mm_set1_ps (1.0f), x), _mm_set1_ps (1.0f), x);
}
#endif

#if VELQO_KERNELS_AVX2
//==============================================================================
bool detectAvx2() noexcept
{
    // This runs from a static initialiser, possibly before the compiler's runtime has filled in
    // its processor data, so the data is set up explicitly before it is queried.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

// Read on the audio thread only, after static initialisation.
const bool hasAvx2 = detectAvx2();

// A bitwise choice: each mask lane has to be all ones or all zeros, as comparisons produce. A mask
// with only the sign bit set would mix bits of both inputs.
VELQO_AVX2_FUNCTION inline __m256 blend8 (__m256 mask, __m256 ifTrue, __m256 ifFalse) noexcept
{
    return _mm256_or_ps (_mm256_and_ps (mask, ifTrue), _mm256_andnot_ps (mask, ifFalse));
}

/** Lanes of bins k..k+7 that are peaks: at least the threshold, above both
    neighbours, and with a frequency within 0..1. */
VELQO_AVX2_FUNCTION inline __m256 peakMask8 (const float* magnitudes, int k, __m256 m, __m256 f, __m256 limit) noexcept
{
    // The ordered predicates (_OQ) are false for NaN, which matches the SSE2 comparisons in
    // peakMask4. Magnitudes from k - 1 to k + 8 are read.
    return _mm256_and_ps (_mm256_and_ps (_mm256_cmp_ps (m, limit, _CMP_GE_OQ),
                                         _mm256_and_ps (_mm256_cmp_ps (m, _mm256_loadu_ps (magnitudes + k - 1), _CMP_GT_OQ),
                                                        _mm256_cmp_ps (m, _mm256_loadu_ps (magnitudes + k + 1), _CMP_GT_OQ))),
                          _mm256_and_ps (_mm256_cmp_ps (f, _mm256_setzero_ps(), _CMP_GE_OQ), _mm256_cmp_ps (f, _mm256_set1_ps (1.0f), _CMP_LE_OQ)));
}

/** Pairs of lanes 0, 2, 1, 3: the order of eight bins deinterleaved by a shuffle within halves. */
VELQO_AVX2_FUNCTION inline __m256 inOrder (__m256 x) noexcept
{
    return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (x), _MM_SHUFFLE (3, 1, 2, 0)));
}

/** sinCos4, eight at a time: the same operations in the same order. */
VELQO_AVX2_FUNCTION inline void sinCos8 (__m256 x, __m256& sines, __m256& cosines) noexcept
{
    // Sine is odd and cosine even, so the work is done on |x|. The sign of x is kept aside and
    // applied to the sine alone at the end.
    const auto signBits = _mm256_castsi256_ps (_mm256_set1_epi32 (static_cast<int> (0x80000000u)));
    auto signOfSine = _mm256_and_ps (x, signBits);
    x = _mm256_andnot_ps (signBits, x);

    auto j = _mm256_cvttps_epi32 (_mm256_mul_ps (x, _mm256_set1_ps (1.27323954473516f)));
    // Adding 1 and clearing the lowest bit moves an odd octant up to the next even one, which
    // leaves a remainder of at most about pi / 4 either side. For x = 2 the product 2.55 truncates
    // to 2, becomes 3 and then 2 again, and the remainder is 2 - pi / 2 = 0.43.
    j = _mm256_and_si256 (_mm256_add_epi32 (j, _mm256_set1_epi32 (1)), _mm256_set1_epi32 (~1));
    const auto y = _mm256_cvtepi32_ps (j);

    // The bit of value 4 in j marks the second half of a turn; shifting it left by 29 puts it on
    // the sign bit.
    const auto swapSignOfSine = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_and_si256 (j, _mm256_set1_epi32 (4)), 29));
    // Set where the bit of value 2 in j is clear. There the blends at the end take s for the sine
    // and c for the cosine, and the other way round elsewhere. For x = 2, j is 2, so the sine
    // comes from c: cos 0.43 = 0.91.
    const auto useCosinePolynomialForSine = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (j, _mm256_set1_epi32 (2)), _mm256_setzero_si256()));
    // The cosine is negative when j modulo 8 is 2 or 4. With j = 2 the difference is 0, its
    // complement keeps the bit of value 4, and the sign gets set: cos 2 = -0.42.
    const auto signOfCosine = _mm256_castsi256_ps (
        _mm256_slli_epi32 (_mm256_andnot_si256 (_mm256_sub_epi32 (j, _mm256_set1_epi32 (2)), _mm256_set1_epi32 (4)), 29));

    // The three constants add up to -pi / 4. The first has so few significant bits that its
    // product with a moderate y is exact, and the smaller two then correct the remainder. Folding
    // them into one constant would lose low bits of x.
    x = _mm256_add_ps (x, _mm256_mul_ps (y, _mm256_set1_ps (-0.78515625f)));
    x = _mm256_add_ps (x, _mm256_mul_ps (y, _mm256_set1_ps (-2.4187564849853515625e-4f)));
    x = _mm256_add_ps (x, _mm256_mul_ps (y, _mm256_set1_ps (-3.77489497744594108e-8f)));
    signOfSine = _mm256_xor_ps (signOfSine, swapSignOfSine);

    const auto z = _mm256_mul_ps (x, x);

    // Forms 1 - z / 2 + z^2 P(z) for the cosine and, further down, x + x z Q(z) for the sine.
    // Regrouping these products and sums changes the rounding, and the eight-lane results would
    // then differ from those of sinCos4.
    auto c = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (2.443315711809948e-5f), z), _mm256_set1_ps (-1.388731625493765e-3f));
    c = _mm256_add_ps (_mm256_mul_ps (c, z), _mm256_set1_ps (4.166664568298827e-2f));
    c = _mm256_mul_ps (_mm256_mul_ps (c, z), z);
    c = _mm256_add_ps (_mm256_sub_ps (c, _mm256_mul_ps (z, _mm256_set1_ps (0.5f))), _mm256_set1_ps (1.0f));

    auto s = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (-1.9515295891e-4f), z), _mm256_set1_ps (8.3321608736e-3f));
    s = _mm256_add_ps (_mm256_mul_ps (s, z), _mm256_set1_ps (-1.6666654611e-1f));
    s = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (s, z), x), x);

    sines = _mm256_xor_ps (blend8 (useCosinePolynomialForSine, s, c), signOfSine);
    cosines = _mm256_xor_ps (blend8 (useCosinePolynomialForSine, c, s), signOfCosine);
}

/** sinCos for i, i + 8, ... while eight fit; returns the next index. */
VELQO_AVX2_FUNCTION int sinCosAvx2 (const float* x, float* sines, float* cosines, int i, int count) noexcept
{
    // With count = 21 and i = 0 this handles 0 to 15 and returns 16; the caller's narrower loop
    // takes over from there.
    for (; i + 8 <= count; i += 8)
    {
        __m256 s, c;
        sinCos8 (_mm256_loadu_ps (x + i), s, c);
        _mm256_storeu_ps (sines + i, s);
        _mm256_storeu_ps (cosines + i, c);
    }

    return i;
}

/** magnitudesAndPhases for bins k, k + 8, ... while eight fit; returns the next bin. */
VELQO_AVX2_FUNCTION int magnitudesAndPhasesAvx2 (const float* packed, float* magnitudes, float* phases, int k, int numBins) noexcept
{
    const auto signBits = _mm256_castsi256_ps (_mm256_set1_epi32 (static_cast<int> (0x80000000u)));
    const auto absMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    // Keeps the denominator above zero for a silent bin. With re = im = 0, r becomes -1 and the
    // angle about pi / 2: a finite phase instead of NaN.
    const auto guard = _mm256_set1_ps (1.0e-10f);
    const auto quarterPi = _mm256_set1_ps (juce::MathConstants<float>::pi * 0.25f);
    const auto threeQuarterPi = _mm256_set1_ps (juce::MathConstants<float>::pi * 0.75f);
    const auto zero = _mm256_setzero_ps();

    for (; k + 8 <= numBins; k += 8)
    {
        const auto a = _mm256_loadu_ps (packed + 2 * k);
        const auto b = _mm256_loadu_ps (packed + 2 * k + 8);

        // Within each half the shuffle gives bins 0 1 4 5 | 2 3 6 7; the permute puts them in order.
        const auto re = inOrder (_mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        const auto im = inOrder (_mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));

        _mm256_storeu_ps (magnitudes + k, _mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (re, re), _mm256_mul_ps (im, im))));

        if (phases == nullptr)
            continue;

        // Works in the upper half plane with |im|; the sign of im is put back on the finished
        // angle.
        const auto y = _mm256_add_ps (_mm256_and_ps (im, absMask), guard);
        const auto negative = _mm256_cmp_ps (re, zero, _CMP_LT_OQ);
        const auto numerator = blend8 (negative, _mm256_add_ps (re, y), _mm256_sub_ps (re, y));
        const auto denominator = blend8 (negative, _mm256_sub_ps (y, re), _mm256_add_ps (re, y));
        const auto r = _mm256_div_ps (numerator, denominator);

        auto angle = blend8 (negative, threeQuarterPi, quarterPi);
        const auto correction = _mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (_mm256_mul_ps (_mm256_set1_ps (0.1963f), r), r), _mm256_set1_ps (0.9817f)), r);
        angle = _mm256_add_ps (angle, correction);
        // Only im < 0 flips the sign, so an im of -0.0 counts as positive. On the negative real
        // axis the angle is then about pi, not -pi.
        angle = _mm256_xor_ps (angle, _mm256_and_ps (_mm256_cmp_ps (im, zero, _CMP_LT_OQ), signBits));
        _mm256_storeu_ps (phases + k, angle);
    }

    return k;
}

/** instantaneousFrequencies for k, k + 8, ... while eight fit; returns the next bin. */
VELQO_AVX2_FUNCTION int instantaneousFrequenciesAvx2 (const float* phases, float* previousPhases, const float* omega, const float* omegaHop,
                                                     float* frequencies, float inverseHop, int k, int count) noexcept
{
    const auto vInverseHop = _mm256_set1_ps (inverseHop);
    const auto vInversePi = _mm256_set1_ps (inversePi);
    const auto vPi = _mm256_set1_ps (pi);
    const auto zero = _mm256_setzero_ps();
    const auto one = _mm256_set1_ps (1.0f);

    for (; k + 8 <= count; k += 8)
    {
        const auto phase = _mm256_loadu_ps (phases + k);
        const auto delta = _mm256_sub_ps (phase, _mm256_loadu_ps (previousPhases + k));
        // The old phase already went into delta. Storing before that load would make the
        // difference 0 in each lane.
        _mm256_storeu_ps (previousPhases + k, phase);

        // wrap4, eight at a time.
        const auto x = _mm256_sub_ps (delta, _mm256_loadu_ps (omegaHop + k));
        auto n = _mm256_cvttps_epi32 (_mm256_mul_ps (x, vInversePi));
        const auto odd = _mm256_sub_epi32 (_mm256_setzero_si256(), _mm256_and_si256 (n, _mm256_set1_epi32 (1)));
        const auto awayFromZero = _mm256_or_si256 (_mm256_srai_epi32 (n, 31), _mm256_set1_epi32 (1));
        n = _mm256_add_epi32 (n, _mm256_and_si256 (odd, awayFromZero));
        const auto deviation = _mm256_sub_ps (x, _mm256_mul_ps (_mm256_cvtepi32_ps (n), vPi));

        // The steps are those of the scalar loop in instantaneousFrequencies: deviation per
        // sample, plus the bin's own omega, over pi.
        auto frequency = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (deviation, vInverseHop), _mm256_loadu_ps (omega + k)), vInversePi);
        frequency = blend8 (_mm256_cmp_ps (frequency, zero, _CMP_LT_OQ), zero, frequency);
        frequency = blend8 (_mm256_cmp_ps (one, frequency, _CMP_LT_OQ), one, frequency);
        _mm256_storeu_ps (frequencies + k, frequency);
    }

    return k;
}

/** binPowers for bins k, k + 8, ... while eight fit; returns the next bin. */
VELQO_AVX2_FUNCTION int binPowersAvx2 (const float* packed, float* powers, int k, int end) noexcept
{
    for (; k + 8 <= end; k += 8)
    {
        const auto a = _mm256_loadu_ps (packed + 2 * k);
        const auto b = _mm256_loadu_ps (packed + 2 * k + 8);
        const auto re = inOrder (_mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        const auto im = inOrder (_mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
        _mm256_storeu_ps (powers + k, _mm256_add_ps (_mm256_mul_ps (re, re), _mm256_mul_ps (im, im)));
    }

    return k;
}

/** keepLocalMaxima for k, k + 8, ... while eight fit; returns the next bin. */
VELQO_AVX2_FUNCTION int keepLocalMaximaAvx2 (const float* values, float* maxima, int k, int end, float floor) noexcept
{
    const auto vFloor = _mm256_set1_ps (floor);

    for (; k + 8 <= end; k += 8)
    {
        const auto v = _mm256_loadu_ps (values + k);
        const auto above = _mm256_and_ps (_mm256_cmp_ps (v, _mm256_loadu_ps (values + k - 1), _CMP_GT_OQ),
                                          _mm256_cmp_ps (v, _mm256_loadu_ps (values + k + 1), _CMP_GT_OQ));
        // And-ing the mask with v keeps the bits of v at a maximum and leaves 0.0f elsewhere, so
        // no separate select is needed.
        _mm256_storeu_ps (maxima + k, _mm256_and_ps (_mm256_and_ps (above, _mm256_cmp_ps (v, vFloor, _CMP_GE_OQ)), v));
    }

    return k;
}
#endif
} // namespace

//==============================================================================
void sinCos (const float* x, float* sines, float* cosines, int count) noexcept
{
    int i = 0;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        i = sinCosAvx2 (x, sines, cosines, i, count);
#endif

#if VELQO_KERNELS_SSE2
    for (; i + 4 <= count; i += 4)
    {
        __m128 s, c;
        sinCos4 (_mm_loadu_ps (x + i), s, c);
        _mm_storeu_ps (sines + i, s);
        _mm_storeu_ps (cosines + i, c);
    }

    if (i < count)
    {
        // The tail through the same polynomials, so a value does not depend on its position.
        alignas (16) float in[4] {}, s[4], c[4];
        // Copies just the count - i remaining values; the other lanes stay 0 and their results are
        // dropped. Nothing at or past count is read or written.
        std::copy (x + i, x + count, in);
        __m128 vs, vc;
        sinCos4 (_mm_load_ps (in), vs, vc);
        _mm_store_ps (s, vs);
        _mm_store_ps (c, vc);
        std::copy (s, s + (count - i), sines + i);
        std::copy (c, c + (count - i), cosines + i);
    }
#else
    for (; i < count; ++i)
    {
        sines[i] = std::sin (x[i]);
        cosines[i] = std::cos (x[i]);
    }
#endif
}

// Replaces each x by 2^x. With SSE2 the tail also goes through exp24, in a group padded with
// zeros, so the rounding of a value does not depend on where it stands in the array.
void exp2InPlace (float* values, int count) noexcept
{
    int i = 0;

#if VELQO_KERNELS_SSE2
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (values + i, exp24 (_mm_loadu_ps (values + i)));

    if (i < count)
    {
        alignas (16) float tail[4] {};
        std::copy (values + i, values + count, tail);
        _mm_store_ps (tail, exp24 (_mm_load_ps (tail)));
        std::copy (tail, tail + (count - i), values + i);
    }
#else
    for (; i < count; ++i)
        values[i] = exp2Scalar (values[i]);
#endif
}

// Writes the positions of values above 0 in ascending order and returns how many there are. Zero,
// negative values and NaN are passed over. All values may be positive, so indices needs room for
// count entries.
int findPositive (const float* values, int count, int* indices) noexcept
{
    int found = 0;
    int i = 0;

#if VELQO_KERNELS_SSE2
    const auto zero = _mm_setzero_ps();

    for (; i + 16 <= count; i += 16)
    {
        const auto a = _mm_cmpgt_ps (_mm_loadu_ps (values + i), zero);
        const auto b = _mm_cmpgt_ps (_mm_loadu_ps (values + i + 4), zero);
        const auto c = _mm_cmpgt_ps (_mm_loadu_ps (values + i + 8), zero);
        const auto d = _mm_cmpgt_ps (_mm_loadu_ps (values + i + 12), zero);

        // Most of a peak table is empty: sixteen slots at a time are passed over.
        if (_mm_movemask_ps (_mm_or_ps (_mm_or_ps (a, b), _mm_or_ps (c, d))) == 0)
            continue;

        // Bit n of the combined mask stands for values[i + n], each group of four being shifted to
        // its place.
        auto bits = static_cast<unsigned> (_mm_movemask_ps (a)) | (static_cast<unsigned> (_mm_movemask_ps (b)) << 4)
                    | (static_cast<unsigned> (_mm_movemask_ps (c)) << 8) | (static_cast<unsigned> (_mm_movemask_ps (d)) << 12);

        while (bits != 0)
        {
            // Takes the lowest set bit, then clears it: bits = 100100 in binary gives i + 2, then
            // i + 5, and the loop ends. The work therefore grows with the hits, not with the
            // sixteen slots.
            indices[found++] = i + std::countr_zero (bits);
            bits &= bits - 1;
        }
    }
#endif

    for (; i < count; ++i)
        if (values[i] > 0.0f)
            indices[found++] = i;

    return found;
}

// Phases may be null, in which case only magnitudes are written. The angle is an approximation, so
// exact results of atan2 must not be expected from it.
void magnitudesAndPhases (const float* packed, float* magnitudes, float* phases, int numBins) noexcept
{
    // Starts at 1 because packed[0] and packed[1] are DC and Nyquist, not one complex value.
    // magnitudes[0] and phases[0] are left as they were, for the caller to set.
    int k = 1;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        k = magnitudesAndPhasesAvx2 (packed, magnitudes, phases, k, numBins);
#endif

#if VELQO_KERNELS_SSE2
    const auto absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto guard = _mm_set1_ps (1.0e-10f);
    const auto quarterPi = _mm_set1_ps (juce::MathConstants<float>::pi * 0.25f);
    const auto threeQuarterPi = _mm_set1_ps (juce::MathConstants<float>::pi * 0.75f);

    for (; k + 4 <= numBins; k += 4)
    {
        const auto a = _mm_loadu_ps (packed + 2 * k);
        const auto b = _mm_loadu_ps (packed + 2 * k + 4);
        // a holds re0 im0 re1 im1 and b holds re2 im2 re3 im3. Taking elements 0 and 2 of each
        // gives four real parts in bin order, and elements 1 and 3 the imaginary parts.
        const auto re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        const auto im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));

        _mm_storeu_ps (magnitudes + k, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im))));

        if (phases == nullptr)
            continue;

        // fastArctangent, both branches computed and the right one kept.
        const auto y = _mm_add_ps (_mm_and_ps (im, absMask), guard);
        const auto negative = _mm_cmplt_ps (re, _mm_setzero_ps());
        // The quotient r stays within -1 .. 1 on either side. For re = im = 1 it is 0 and the
        // angle pi / 4; for re = -1, im = 1 it is 0 as well, but the base is 3 pi / 4. For re = 1,
        // im = 0 it is 1, and the correction of -0.785 takes the angle back to about 0.
        const auto numerator = blend (negative, _mm_add_ps (re, y), _mm_sub_ps (re, y));
        const auto denominator = blend (negative, _mm_sub_ps (y, re), _mm_add_ps (re, y));
        const auto r = _mm_div_ps (numerator, denominator);

        auto angle = blend (negative, threeQuarterPi, quarterPi);
        const auto correction = _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.1963f), r), r), _mm_set1_ps (0.9817f)), r);
        angle = _mm_add_ps (angle, correction);
        angle = _mm_xor_ps (angle, _mm_and_ps (_mm_cmplt_ps (im, _mm_setzero_ps()), signMask()));
        _mm_storeu_ps (phases + k, angle);
    }
#endif

    for (; k < numBins; ++k)
    {
        const auto re = packed[2 * k];
        const auto im = packed[2 * k + 1];
        magnitudes[k] = std::sqrt (re * re + im * im);

        if (phases != nullptr)
            phases[k] = fastArctangent (im, re);
    }
}

// Writes re^2 + im^2 for bins first .. end - 1 at their own index, so powers is not packed from 0.
// Starting at bin 0 would add the squares of DC and Nyquist into one value.
void binPowers (const float* packed, float* powers, int first, int end) noexcept
{
    auto k = first;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        k = binPowersAvx2 (packed, powers, k, end);
#endif

#if VELQO_KERNELS_SSE2
    for (; k + 4 <= end; k += 4)
    {
        const auto a = _mm_loadu_ps (packed + 2 * k);
        const auto b = _mm_loadu_ps (packed + 2 * k + 4);
        const auto re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        const auto im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
        _mm_storeu_ps (powers + k, _mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im)));
    }
#endif

    for (; k < end; ++k)
    {
        const auto re = packed[2 * k], im = packed[2 * k + 1];
        powers[k] = re * re + im * im;
    }
}

// Keeps a value that is above both neighbours and at least floor, and writes 0 in the other
// places. With floor 3 the run 1, 4, 2, 5, 5, 1 keeps only the 4, since the two 5s block each
// other. One value on either side of the range is read, so first has to be at least 1 and
// values[end] readable. maxima must be a separate array: a later step still reads the value before
// its own start.
void keepLocalMaxima (const float* values, float* maxima, int first, int end, float floor) noexcept
{
    auto k = first;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        k = keepLocalMaximaAvx2 (values, maxima, k, end, floor);
#endif

#if VELQO_KERNELS_SSE2
    const auto vFloor = _mm_set1_ps (floor);

    for (; k + 4 <= end; k += 4)
    {
        const auto v = _mm_loadu_ps (values + k);
        const auto above = _mm_and_ps (_mm_cmpgt_ps (v, _mm_loadu_ps (values + k - 1)), _mm_cmpgt_ps (v, _mm_loadu_ps (values + k + 1)));
        _mm_storeu_ps (maxima + k, _mm_and_ps (_mm_and_ps (above, _mm_cmpge_ps (v, vFloor)), v));
    }
#endif

    for (; k < end; ++k)
    {
        const auto v = values[k];
        maxima[k] = v > values[k - 1] && v > values[k + 1] && v >= floor ? v : 0.0f;
    }
}

// Compares each bin's phase advance with the advance omegaHop predicts, and turns the wrapped
// difference into a frequency where 1 means pi radians per sample. This holds only if omegaHop[k]
// is omega[k] times hopSize, and hopSize must not be 0. Each call also replaces previousPhases, so
// a second call with the same phases would see an advance of 0.
void instantaneousFrequencies (const float* phases, float* previousPhases, const float* omega, const float* omegaHop,
                               float* frequencies, float hopSize, int count) noexcept
{
    // A power-of-two hop (every set-up the products use) makes the reciprocal exact.
    const auto inverseHop = 1.0f / hopSize;
    int k = 0;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        k = instantaneousFrequenciesAvx2 (phases, previousPhases, omega, omegaHop, frequencies, inverseHop, k, count);
#endif

#if VELQO_KERNELS_SSE2
    const auto vInverseHop = _mm_set1_ps (inverseHop);
    const auto vInversePi = _mm_set1_ps (inversePi);

    for (; k + 4 <= count; k += 4)
    {
        const auto phase = _mm_loadu_ps (phases + k);
        const auto delta = _mm_sub_ps (phase, _mm_loadu_ps (previousPhases + k));
        _mm_storeu_ps (previousPhases + k, phase);

        // Only the deviation is wrapped, not the phase advance itself: removing the predicted
        // advance first is what makes the remaining whole turns irrelevant.
        const auto deviation = wrap4 (_mm_sub_ps (delta, _mm_loadu_ps (omegaHop + k)));
        const auto frequency = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (deviation, vInverseHop), _mm_loadu_ps (omega + k)), vInversePi);
        _mm_storeu_ps (frequencies + k, limitToUnit4 (frequency));
    }
#endif

    for (; k < count; ++k)
    {
        const auto delta = phases[k] - previousPhases[k];
        previousPhases[k] = phases[k];

        // With hop 256, omega = pi / 4 and an advance of 0.1, the argument is 0.1 - 64 pi.
        // Wrapping returns 0.1, and (0.1 / 256 + pi / 4) / pi gives 0.2501, just above the bin's
        // own 0.25.
        const auto deviation = wrapWithReciprocal (delta - omegaHop[k]);
        frequencies[k] = limitToUnit ((deviation * inverseHop + omega[k]) * inversePi);
    }
}

#if VELQO_KERNELS_AVX2
namespace
{
/** For each 8-bit mask, the lanes that are set, packed to the front (one byte each). */
struct CompressTable
{
    CompressTable() noexcept
    {
        for (unsigned mask = 0; mask < 256; ++mask)
        {
            // For mask 100101 in binary the set lanes are 0, 2 and 5, so the bytes from the lowest
            // up are 0, 2, 5. The bytes left over stay 0 and repeat lane 0; the entries they
            // produce lie past the peaks counted.
            std::uint64_t packed = 0;
            unsigned n = 0;

            for (unsigned lane = 0; lane < 8; ++lane)
                if ((mask >> lane) & 1u)
                    packed |= static_cast<std::uint64_t> (lane) << (8 * n++);

            lanes[mask] = packed;
        }
    }

    // One 64-bit word per mask: the AVX2 code loads it and widens its eight bytes to eight lane
    // numbers.
    std::array<std::uint64_t, 256> lanes {};
};

const CompressTable compressTable;

/** findPeaks eight bins at a time, the peaks packed to the front of the
    arrays by a permutation (each store may write up to seven values past
    the peaks found); the same arithmetic lane by lane. Returns the next bin. */
VELQO_AVX2_FUNCTION int findPeaksAvx2 (const float* magnitudes, const float* frequencies, int k, int end, float threshold, float binsFloat,
                                       float lastSlot, int* slots, float* amplitudes, float* peakFrequencies, int& found) noexcept
{
    const auto limit = _mm256_set1_ps (threshold);
    const auto vBins = _mm256_set1_ps (binsFloat);
    const auto vLastSlot = _mm256_set1_ps (lastSlot);
    const auto vScaler = _mm256_set1_ps (kernelTable.scaler);
    const auto vOffset = _mm256_set1_ps (kernelTable.offset);
    const auto half = _mm256_set1_ps (0.5f);
    const auto minusHalf = _mm256_set1_ps (-0.5f);
    const auto* const values = kernelTable.values.data();

    for (; k + 8 <= end; k += 8)
    {
        const auto m = _mm256_loadu_ps (magnitudes + k);
        const auto f = _mm256_loadu_ps (frequencies + k);
        const auto isPeak = peakMask8 (magnitudes, k, m, f, limit);
        const auto bits = static_cast<unsigned> (_mm256_movemask_ps (isPeak));

        // Skips the gathers and the division for groups without a peak.
        if (bits == 0)
            continue;

        // NaN or huge frequencies end up at an offset of -0.5: every index stays inside the table.
        const auto position = _mm256_mul_ps (f, vBins);
        // The order of the operands matters: max returns its second operand when the first is NaN,
        // so minusHalf has to stand second. With the two swapped, NaN would reach the table index.
        const auto offset = _mm256_min_ps (_mm256_max_ps (_mm256_sub_ps (_mm256_cvtepi32_ps (_mm256_cvtps_epi32 (position)), position), minusHalf), half);
        const auto index = _mm256_add_ps (_mm256_mul_ps (vScaler, offset), vOffset);
        const auto whole = _mm256_cvttps_epi32 (index);
        const auto fraction = _mm256_sub_ps (index, _mm256_cvtepi32_ps (whole));
        // The scale of 4 is the size of a float in bytes. The second gather starts one value later
        // and so fetches the upper neighbour for the interpolation.
        const auto x0 = _mm256_i32gather_ps (values, whole, 4);
        const auto x1 = _mm256_i32gather_ps (values + 1, whole, 4);
        const auto kernel = _mm256_add_ps (x0, _mm256_mul_ps (fraction, _mm256_sub_ps (x1, x0)));

        const auto order = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (compressTable.lanes.data() + bits)));
        // Stores all eight lanes, peaks first, and moves on by the number of peaks only, so the
        // next group overwrites the surplus. Lanes that are not peaks may have gone through
        // meaningless arithmetic, which does no harm for that reason.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (slots + found),
                             _mm256_permutevar8x32_epi32 (_mm256_cvtps_epi32 (_mm256_mul_ps (vLastSlot, f)), order));
        _mm256_storeu_ps (amplitudes + found, _mm256_permutevar8x32_ps (_mm256_div_ps (m, kernel), order));
        _mm256_storeu_ps (peakFrequencies + found, _mm256_permutevar8x32_ps (f, order));
        found += std::popcount (bits);
    }

    return k;
}
} // namespace
#endif

// Lists the peaks of bins first .. end - 1 in ascending order: the slot nearest lastSlot x f, the
// amplitude corrected for the kernel, and the frequency. first has to be at least 1 and
// magnitudes[end] readable. Each output needs room for end - first entries even if few peaks are
// expected, because the vector loops write lanes they do not count. They stay within that room,
// since found cannot exceed the number of bins already passed.
int findPeaks (const float* magnitudes, const float* frequencies, int first, int end, float threshold, float binsFloat,
               float lastSlot, int* slots, float* amplitudes, float* peakFrequencies) noexcept
{
    int found = 0;
    auto k = first;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        k = findPeaksAvx2 (magnitudes, frequencies, k, end, threshold, binsFloat, lastSlot, slots, amplitudes, peakFrequencies, found);
#endif

#if VELQO_KERNELS_SSE2
    // Every lane is worked out and the peaks among them packed to the front
    // without a branch per bin (whether a bin is a peak is random on noise).
    const auto limit = _mm_set1_ps (threshold);
    const auto vBins = _mm_set1_ps (binsFloat);
    const auto vLastSlot = _mm_set1_ps (lastSlot);
    const auto vScaler = _mm_set1_ps (kernelTable.scaler);
    const auto vOffset = _mm_set1_ps (kernelTable.offset);
    const auto half = _mm_set1_ps (0.5f);
    const auto* const values = kernelTable.values.data();

    for (; k + 4 <= end; k += 4)
    {
        const auto m = _mm_loadu_ps (magnitudes + k);
        const auto f = _mm_loadu_ps (frequencies + k);
        const auto isPeak = peakMask4 (magnitudes, k, m, f, limit);
        const auto bits = _mm_movemask_ps (isPeak);

        if (bits == 0)
            continue;

        // The distance to the nearest bin is at most half a bin, where the
        // kernel is still about 0.85: the amplitude stays finite whatever the frequency says.
        const auto position = _mm_mul_ps (f, vBins);
        // Again the limit -0.5 is the second operand of max, so that a NaN difference is replaced
        // by it.
        const auto offset = _mm_min_ps (_mm_max_ps (_mm_sub_ps (_mm_cvtepi32_ps (_mm_cvtps_epi32 (position)), position),
                                                    _mm_sub_ps (_mm_setzero_ps(), half)),
                                        half);
        const auto index = _mm_add_ps (_mm_mul_ps (vScaler, offset), vOffset);
        const auto whole = _mm_cvttps_epi32 (index);
        const auto fraction = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));

        // SSE2 has no gather instruction, so the indices pass through memory and the eight table
        // values are fetched one by one.
        alignas (16) std::int32_t i[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (i), whole);
        const auto x0 = _mm_setr_ps (values[i[0]], values[i[1]], values[i[2]], values[i[3]]);
        const auto x1 = _mm_setr_ps (values[i[0] + 1], values[i[1] + 1], values[i[2] + 1], values[i[3] + 1]);
        const auto kernel = _mm_add_ps (x0, _mm_mul_ps (fraction, _mm_sub_ps (x1, x0)));

        alignas (16) float amplitude[4], frequency[4];
        alignas (16) std::int32_t slot[4];
        _mm_store_ps (amplitude, _mm_div_ps (m, kernel));
        _mm_store_ps (frequency, f);
        _mm_store_si128 (reinterpret_cast<__m128i*> (slot), _mm_cvtps_epi32 (_mm_mul_ps (vLastSlot, f)));

        // Each lane is written at found, but found advances only past a peak. With bits = 0101 in
        // binary, lane 0 goes to entry 0, lane 1 to entry 1, lane 2 replaces it there, and lane 3
        // lands in entry 2 without being counted.
        for (int lane = 0; lane < 4; ++lane)
        {
            slots[found] = slot[lane];
            amplitudes[found] = amplitude[lane];
            peakFrequencies[found] = frequency[lane];
            found += (bits >> lane) & 1;
        }
    }
#endif

    for (; k < end; ++k)
    {
        const auto m = magnitudes[k];
        const auto f = frequencies[k];

        // Written as a negated conjunction so that NaN in any of the values rejects the bin; the
        // opposite comparisons joined by "or" would let it through.
        if (! (m >= threshold && m > magnitudes[k - 1] && m > magnitudes[k + 1] && f >= 0.0f && f <= 1.0f))
            continue;

        const auto position = f * binsFloat;
        // With binsFloat = 1024 and f = 0.01 the position is 10.24, the nearest bin 10 and the
        // offset -0.24. The measured magnitude is then divided by the kernel at -0.24. The offset
        // is taken from the frequency alone, not from k.
        const auto offset = juce::jlimit (-0.5f, 0.5f, static_cast<float> (nearestBin (position)) - position);
        slots[found] = nearestBin (lastSlot * f);
        amplitudes[found] = m / kernelTable (offset);
        peakFrequencies[found] = f;
        ++found;
    }

    return found;
}

#if VELQO_KERNELS_AVX2
namespace
{
/** findPeakBins eight bins at a time, packed as findPeaksAvx2 packs its peaks. Returns the next bin. */
VELQO_AVX2_FUNCTION int findPeakBinsAvx2 (const float* magnitudes, const float* frequencies, int k, int end, float threshold,
                                          int* bins, int& found) noexcept
{
    const auto limit = _mm256_set1_ps (threshold);
    const auto lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);

    for (; k + 8 <= end; k += 8)
    {
        const auto m = _mm256_loadu_ps (magnitudes + k);
        const auto f = _mm256_loadu_ps (frequencies + k);
        const auto isPeak = peakMask8 (magnitudes, k, m, f, limit);
        const auto bits = static_cast<unsigned> (_mm256_movemask_ps (isPeak));

        // Stored whether or not a lane is a peak: on noise most groups hold one.
        const auto order = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (compressTable.lanes.data() + bits)));
        // A group without a peak writes eight copies of k and leaves found as it is. As in
        // findPeaks, the output needs room for end - first entries.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (bins + found),
                             _mm256_permutevar8x32_epi32 (_mm256_add_epi32 (_mm256_set1_epi32 (k), lanes), order));
        found += std::popcount (bits);
    }

    return k;
}

VELQO_AVX2_FUNCTION bool holdsAtMostOneAvx2 (const float* values, int length, float share) noexcept
{
    const auto lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    // Lanes numbered below length are kept and the others become 0, so stray data after the window
    // cannot count. The sixteen values are loaded all the same and have to be readable.
    const auto n = _mm256_set1_epi32 (length);
    const auto a = _mm256_and_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (n, lanes)), _mm256_loadu_ps (values));
    const auto b = _mm256_and_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (n, _mm256_add_epi32 (lanes, _mm256_set1_epi32 (8)))),
                                  _mm256_loadu_ps (values + 8));

    auto strongest = _mm256_max_ps (a, b);
    // Folds the maximum down by swapping halves, then pairs, then single lanes, until all eight
    // lanes hold the largest of the sixteen values.
    strongest = _mm256_max_ps (strongest, _mm256_permute2f128_ps (strongest, strongest, 1));
    strongest = _mm256_max_ps (strongest, _mm256_shuffle_ps (strongest, strongest, _MM_SHUFFLE (1, 0, 3, 2)));
    strongest = _mm256_max_ps (strongest, _mm256_shuffle_ps (strongest, strongest, _MM_SHUFFLE (2, 3, 0, 1)));

    const auto level = _mm256_mul_ps (_mm256_set1_ps (share), strongest);
    const auto zero = _mm256_setzero_ps();
    // The test against 0 matters for an empty window: there the level is 0 too, and all sixteen
    // lanes would pass the first comparison.
    const auto nearA = static_cast<unsigned> (_mm256_movemask_ps (_mm256_and_ps (_mm256_cmp_ps (a, level, _CMP_GE_OQ), _mm256_cmp_ps (a, zero, _CMP_GT_OQ))));
    const auto nearB = static_cast<unsigned> (_mm256_movemask_ps (_mm256_and_ps (_mm256_cmp_ps (b, level, _CMP_GE_OQ), _mm256_cmp_ps (b, zero, _CMP_GT_OQ))));
    const auto near = nearA | (nearB << 8);
    return (near & (near - 1)) == 0;
}
} // namespace
#endif

// Applies the same peak test as findPeaks but reports only bin numbers, which leaves the division
// and table lookups to describePeaks for the bins that are still wanted. first has to be at least
// 1, magnitudes[end] readable, and bins needs room for end - first entries.
int findPeakBins (const float* magnitudes, const float* frequencies, int first, int end, float threshold, int* bins) noexcept
{
    int found = 0;
    auto k = first;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        k = findPeakBinsAvx2 (magnitudes, frequencies, k, end, threshold, bins, found);
#endif

#if VELQO_KERNELS_SSE2
    const auto limit = _mm_set1_ps (threshold);

    for (; k + 4 <= end; k += 4)
    {
        const auto m = _mm_loadu_ps (magnitudes + k);
        const auto f = _mm_loadu_ps (frequencies + k);
        const auto isPeak = peakMask4 (magnitudes, k, m, f, limit);
        const auto bits = _mm_movemask_ps (isPeak);

        for (int lane = 0; lane < 4; ++lane)
        {
            // The bin number is stored without asking whether the lane is a peak; the next lane
            // overwrites it when found did not advance.
            bins[found] = k + lane;
            found += (bits >> lane) & 1;
        }
    }
#endif

    for (; k < end; ++k)
    {
        const auto m = magnitudes[k];
        const auto f = frequencies[k];

        if (m >= threshold && m > magnitudes[k - 1] && m > magnitudes[k + 1] && f >= 0.0f && f <= 1.0f)
            bins[found++] = k;
    }

    return found;
}

// Works out slot, amplitude and frequency for chosen bins with the formulas of findPeaks. Entry i
// of the outputs belongs to bins[i], and nothing is filtered out. The frequency is not tested
// again, so the bins should have passed the 0 .. 1 test of findPeakBins.
void describePeaks (const float* magnitudes, const float* frequencies, const int* bins, int count, float binsFloat,
                    float lastSlot, int* slots, float* amplitudes, float* peakFrequencies) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto m = magnitudes[bins[i]];
        const auto f = frequencies[bins[i]];
        const auto position = f * binsFloat;
        const auto offset = juce::jlimit (-0.5f, 0.5f, static_cast<float> (nearestBin (position)) - position);
        slots[i] = nearestBin (lastSlot * f);
        amplitudes[i] = m / kernelTable (offset);
        peakFrequencies[i] = f;
    }
}

// Tells whether at most one of the first length values is positive and reaches share times the
// largest. For 1.0, 0.2, 0.9 and a share of 0.5 the level is 0.5, two values reach it and the
// answer is false; with a share of 0.95 it is true. A window of zeros gives true. length may be at
// most 16, and sixteen values have to be readable whatever the length.
bool holdsAtMostOne (const float* values, int length, float share) noexcept
{
#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        return holdsAtMostOneAvx2 (values, length, share);
#endif

#if VELQO_KERNELS_SSE2
    // Sixteen values, four at a time, without a branch on them: values past
    // the length count as 0.
    const auto n = _mm_set1_epi32 (length);
    const auto lanes = _mm_setr_epi32 (0, 1, 2, 3);
    const auto four = _mm_set1_epi32 (4);
    // Gives all ones in lanes below length. And-ing with the loaded values turns the rest into
    // 0.0f.
    const auto inWindow = [n] (__m128i lane) { return _mm_castsi128_ps (_mm_cmplt_epi32 (lane, n)); };

    const auto a = _mm_and_ps (inWindow (lanes), _mm_loadu_ps (values));
    const auto b = _mm_and_ps (inWindow (_mm_add_epi32 (lanes, four)), _mm_loadu_ps (values + 4));
    const auto c = _mm_and_ps (inWindow (_mm_add_epi32 (lanes, _mm_add_epi32 (four, four))), _mm_loadu_ps (values + 8));
    const auto d = _mm_and_ps (inWindow (_mm_add_epi32 (lanes, _mm_set1_epi32 (12))), _mm_loadu_ps (values + 12));

    auto strongest = _mm_max_ps (_mm_max_ps (a, b), _mm_max_ps (c, d));
    // First the upper pair is folded onto the lower, then neighbours onto each other, so that all
    // lanes end up with the overall maximum.
    strongest = _mm_max_ps (strongest, _mm_shuffle_ps (strongest, strongest, _MM_SHUFFLE (1, 0, 3, 2)));
    strongest = _mm_max_ps (strongest, _mm_shuffle_ps (strongest, strongest, _MM_SHUFFLE (2, 3, 0, 1)));

    const auto level = _mm_mul_ps (_mm_set1_ps (share), strongest);
    const auto zero = _mm_setzero_ps();
    const auto counted = [level, zero] (__m128 x) {
        return static_cast<unsigned> (_mm_movemask_ps (_mm_and_ps (_mm_cmpge_ps (x, level), _mm_cmpgt_ps (x, zero))));
    };
    // One bit per value, value 0 in the lowest. Clearing the lowest set bit, as near & (near - 1)
    // does, leaves 0 exactly when no more than one was set: 101 in binary leaves 100, so two
    // values were near.
    const auto near = counted (a) | (counted (b) << 4) | (counted (c) << 8) | (counted (d) << 12);
#else
    auto strongest = 0.0f;
    for (int i = 0; i < length; ++i)
        strongest = std::max (strongest, values[i]);

    unsigned near = 0;
    for (int i = 0; i < length; ++i)
        near |= (values[i] >= share * strongest && values[i] > 0.0f ? 1u : 0u) << i;
#endif

    // No bit or one bit set.
    return (near & (near - 1)) == 0;
}

namespace
{
// Draws through the interpolated tap table where there is room and through drawPartialScalar near
// the ends. The vector path touches six bins: centre - 2 .. centre + 3 for an even centre and
// centre - 3 .. centre + 2 for an odd one. Hence the need for centre >= 3 and centre + 4 <=
// numBins; loosening either would read and write outside the spectrum.
inline void drawOnePartial (float* spectrum, int numBins, float amplitude, float position, int centre, float cosine, float sine) noexcept
{
#if VELQO_KERNELS_SSE2
    // Two bins inside the frame on both sides (with the window's padding), the offset within half a bin.
    if (centre >= 3 && centre + 4 <= numBins)
    {
        // Turns the offset into a row number plus a fraction. Position 100.3 with centre 100 gives
        // 0.8 x 512 = 409.6, so rows 409 and 410 are blended with a fraction of 0.6.
        const auto u = (position - static_cast<float> (centre) + 0.5f) * static_cast<float> (tapSteps);
        // An offset of exactly 0.5 gives u = 512; the limit holds m at 511 with a fraction of 1,
        // which reproduces row 512.
        const auto m = juce::jlimit (0, tapSteps - 1, static_cast<int> (u));
        const auto fraction = _mm_set1_ps (u - static_cast<float> (m));

        const auto* const row = tapTable.values.data() + m * tapRowLength;
        const auto lowTaps = _mm_load_ps (row);
        const auto highTaps = _mm_load_ps (row + 4);
        const auto taps = _mm_add_ps (lowTaps, _mm_mul_ps (fraction, _mm_sub_ps (_mm_load_ps (row + tapRowLength), lowTaps)));          // K0 K1 K2 K3
        const auto last = _mm_add_ps (highTaps, _mm_mul_ps (fraction, _mm_sub_ps (_mm_load_ps (row + tapRowLength + 4), highTaps))); // K4 0 0 0

        // Every partial adds into whole groups of four elements from an element
        // index divisible by four, so the additions of neighbouring partials
        // meet on the same groups (and the processor forwards them) instead of
        // overlapping by halves. An odd centre starts one bin earlier, with a zero bin in front.
        const auto odd = _mm_castsi128_ps (_mm_set1_epi32 (-(centre & 1)));
        const auto pairs = _mm_unpacklo_ps (taps, taps);                                                   // K0 K0 K1 K1
        const auto v0 = blend (odd, _mm_movelh_ps (_mm_setzero_ps(), pairs), pairs);                          // 0 0 K0 K0 | K0 K0 K1 K1
        const auto v1 = blend (odd, _mm_shuffle_ps (taps, taps, _MM_SHUFFLE (2, 2, 1, 1)), _mm_unpackhi_ps (taps, taps)); // K1 K1 K2 K2 | K2 K2 K3 K3
        const auto v2 = blend (odd, _mm_shuffle_ps (taps, last, _MM_SHUFFLE (0, 0, 3, 3)), _mm_unpacklo_ps (last, last)); // K3 K3 K4 K4 | K4 K4 0 0

        // The taps were doubled in pairs, so this pattern puts K x cosine on the real element and
        // K x sine on the imaginary one of each bin.
        const auto weight = _mm_mul_ps (_mm_set1_ps (amplitude), _mm_setr_ps (cosine, sine, cosine, sine));
        // Centre 6 starts at element 8 (bin 4), centre 5 at element 4 (bin 2). Both are divisible
        // by four, and for centre 5 the leading zero pair falls on bin 2, in front of its first
        // tap at bin 3.
        auto* const target = spectrum + 2 * (centre - 2) - 2 * (centre & 1);

        _mm_storeu_ps (target, _mm_add_ps (_mm_loadu_ps (target), _mm_mul_ps (v0, weight)));
        _mm_storeu_ps (target + 4, _mm_add_ps (_mm_loadu_ps (target + 4), _mm_mul_ps (v1, weight)));
        _mm_storeu_ps (target + 8, _mm_add_ps (_mm_loadu_ps (target + 8), _mm_mul_ps (v2, weight)));
        return;
    }
#endif

    drawPartialScalar (spectrum, numBins, amplitude, position, centre, cosine, sine);
}
} // namespace

void drawPartial (float* spectrum, int numBins, float amplitude, float position, int centre, float cosine, float sine) noexcept
{
    drawOnePartial (spectrum, numBins, amplitude, position, centre, cosine, sine);
}

// For count = 5 the order is 0, 2, 4, 1, 3. Since float addition depends on its order, changing
// this changes the last bits of bins shared by several partials. The cosines and sines are taken
// as given, and centreBin picks the centre for each position.
void drawPartialsAt (float* spectrum, int numBins, const float* amplitudes, const float* positions,
                     const float* cosines, const float* sines, int count) noexcept
{
    // Every other partial, then the rest: neighbouring partials share bins, and
    // one drawn right after the other would wait for its neighbour's additions.
    for (int start = 0; start < 2; ++start)
        for (int i = start; i < count; i += 2)
            drawOnePartial (spectrum, numBins, amplitudes[i], positions[i], centreBin (positions[i], numBins), cosines[i], sines[i]);
}

// sines and cosines are working space for count values each and hold the sines and cosines of the
// phases afterwards.
void drawPartialsWithPhases (float* spectrum, int numBins, const float* amplitudes, const float* positions,
                             const float* phases, float* sines, float* cosines, int count) noexcept
{
    sinCos (phases, sines, cosines, count);

    // Bin 0 writes onto the DC and the packed Nyquist element.
    drawPartialsAt (spectrum, numBins, amplitudes, positions, cosines, sines, count);
    // Doubles the whole of element 0, including what was there before the call. Drawing two
    // batches into one spectrum through this function would therefore double the DC part of the
    // first batch twice.
    spectrum[0] *= 2.0f;
}

// Adds magnitude x (cosine + i sine) to bins first .. end - 1. All arrays are indexed by the bin
// itself, not from first. Starting at bin 0 would put its sine part on the Nyquist element.
void addPolar (float* spectrum, const float* magnitudes, const float* cosines, const float* sines, int first, int end) noexcept
{
    int k = first;

#if VELQO_KERNELS_SSE2
    for (; k + 4 <= end; k += 4)
    {
        const auto m = _mm_loadu_ps (magnitudes + k);
        const auto re = _mm_mul_ps (m, _mm_loadu_ps (cosines + k));
        const auto im = _mm_mul_ps (m, _mm_loadu_ps (sines + k));
        auto* const target = spectrum + 2 * k;
        // Interleaves the separate rows again: the low unpack gives re0 im0 re1 im1, the high one
        // re2 im2 re3 im3.
        _mm_storeu_ps (target, _mm_add_ps (_mm_loadu_ps (target), _mm_unpacklo_ps (re, im)));
        _mm_storeu_ps (target + 4, _mm_add_ps (_mm_loadu_ps (target + 4), _mm_unpackhi_ps (re, im)));
    }
#endif

    for (; k < end; ++k)
    {
        spectrum[2 * k] += magnitudes[k] * cosines[k];
        spectrum[2 * k + 1] += magnitudes[k] * sines[k];
    }
}

// Adds gain x (real + i imag) onto a packed spectrum. It takes the split layout that
// complexDifference produces, including its entry 0, where real holds DC and imag holds Nyquist.
void addComplex (float* spectrum, const float* real, const float* imag, float gain, int bins) noexcept
{
    if (bins < 1)
        return;

    spectrum[0] += gain * real[0];
    spectrum[1] += gain * imag[0];
    int k = 1;

#if VELQO_KERNELS_SSE2
    const auto g = _mm_set1_ps (gain);

    for (; k + 4 <= bins; k += 4)
    {
        const auto re = _mm_mul_ps (g, _mm_loadu_ps (real + k));
        const auto im = _mm_mul_ps (g, _mm_loadu_ps (imag + k));
        auto* const target = spectrum + 2 * k;
        _mm_storeu_ps (target, _mm_add_ps (_mm_loadu_ps (target), _mm_unpacklo_ps (re, im)));
        _mm_storeu_ps (target + 4, _mm_add_ps (_mm_loadu_ps (target + 4), _mm_unpackhi_ps (re, im)));
    }
#endif

    for (; k < bins; ++k)
    {
        spectrum[2 * k] += gain * real[k];
        spectrum[2 * k + 1] += gain * imag[k];
    }
}

// Splits a - b into separate rows of real and imaginary parts. Adding the result to b with
// addComplex at a gain of 1 gives a again for bins from 1 up, apart from rounding. Element 1
// behaves differently, since b[1] was not subtracted: there the sum is b[1] + a[1].
void complexDifference (const float* a, const float* b, float* real, float* imag, int bins) noexcept
{
    if (bins < 1)
        return;

    real[0] = a[0] - b[0];
    // Element 1 is the Nyquist element, which the model leaves alone.
    imag[0] = a[1];
    int k = 1;

#if VELQO_KERNELS_SSE2
    for (; k + 4 <= bins; k += 4)
    {
        const auto low = _mm_sub_ps (_mm_loadu_ps (a + 2 * k), _mm_loadu_ps (b + 2 * k));
        const auto high = _mm_sub_ps (_mm_loadu_ps (a + 2 * k + 4), _mm_loadu_ps (b + 2 * k + 4));
        // Subtracting before the split means both inputs can stay interleaved, and one pair of
        // shuffles serves for the difference.
        _mm_storeu_ps (real + k, _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (imag + k, _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)));
    }
#endif

    for (; k < bins; ++k)
    {
        real[k] = a[2 * k] - b[2 * k];
        imag[k] = a[2 * k + 1] - b[2 * k + 1];
    }
}

namespace
{
// juce::Random's generator: state' = (state x a + c) mod 2^48, value = bits 16 .. 47.
constexpr std::uint64_t randomMultiplier = 0x5deece66dULL;
constexpr std::uint64_t randomIncrement = 11;
constexpr std::uint64_t randomMask = 0xffffffffffffULL;

constexpr std::uint64_t randomStep (std::uint64_t state) noexcept
{
    // The product may exceed 64 bits, but unsigned arithmetic wraps modulo 2^64, a multiple of
    // 2^48, so the 48 bits kept are still right. The four-step constants rely on the same
    // property.
    return (state * randomMultiplier + randomIncrement) & randomMask;
}

// Four steps at once: state'''' = state x a^4 + c (a^3 + a^2 + a + 1).
constexpr std::uint64_t randomMultiplier4 = (randomMultiplier * randomMultiplier * randomMultiplier * randomMultiplier) & randomMask;
constexpr std::uint64_t randomIncrement4
    = (randomIncrement * (randomMultiplier * randomMultiplier * randomMultiplier + randomMultiplier * randomMultiplier + randomMultiplier + 1)) & randomMask;

inline float randomPhase (std::uint64_t state) noexcept
{
    // As juce::Random::nextFloat, then onto [-pi, pi).
    auto value = static_cast<float> (static_cast<std::uint32_t> (state >> 16)) / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
    // The largest 32-bit values round up to 2^32 as floats and give exactly 1. Stepping just below
    // 1 keeps pi itself out of the result; a value of 0 gives -pi.
    value = value == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : value;
    return value * juce::MathConstants<float>::twoPi - pi;
}

#if VELQO_KERNELS_AVX2
/** Four steps of the generator side by side as 64-bit lanes, four values per
    round: the same states and, value by value, the same arithmetic as
    randomPhase. `lanes` comes back holding the states of the last four values. */
VELQO_AVX2_FUNCTION int fillRandomPhasesAvx2 (std::uint64_t* lanes, float* x, int count) noexcept
{
    const auto mask = _mm256_set1_epi64x (static_cast<long long> (randomMask));
    const auto increment = _mm256_set1_epi64x (static_cast<long long> (randomIncrement4));
    const auto multiplier = _mm256_set1_epi64x (static_cast<long long> (randomMultiplier4));
    const auto multiplierHigh = _mm256_srli_epi64 (multiplier, 32);
    // Picks the low 32 bits of each 64-bit lane, so four values sit together in the lower half.
    const auto lowWords = _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6);
    const auto lowHalf = _mm_set1_epi32 (0xffff);
    // The largest 32-bit integer rounds to 2^32 as a float and adding 1 does not change that. The
    // divisor is thus a power of two, and multiplying by its reciprocal gives the same bits as the
    // division in randomPhase.
    const auto scale = _mm_set1_ps (1.0f / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f));
    const auto largest = _mm_set1_ps (1.0f - std::numeric_limits<float>::epsilon());

    auto state = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lanes));
    // Trails state by one round. After the loop, state already holds the next four values, while
    // the caller has to continue from the last one drawn.
    auto used = state;
    int i = 0;

    for (; i + 4 <= count; i += 4)
    {
        used = state;

        // Bits 16 .. 47 of each state as an unsigned 32-bit value, converted in
        // two exact halves whose sum is rounded once, as a direct conversion is.
        const auto value = _mm256_castsi256_si128 (_mm256_permutevar8x32_epi32 (_mm256_srli_epi64 (state, 16), lowWords));
        // The conversion instruction reads its input as signed, so a value from 2^31 up would come
        // out negative; 16-bit halves avoid that.
        const auto high = _mm_cvtepi32_ps (_mm_srli_epi32 (value, 16));
        const auto low = _mm_cvtepi32_ps (_mm_and_si128 (value, lowHalf));
        auto unit = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (high, _mm_set1_ps (65536.0f)), low), scale);
        unit = blend (_mm_cmpeq_ps (unit, _mm_set1_ps (1.0f)), largest, unit);
        _mm_storeu_ps (x + i, _mm_sub_ps (_mm_mul_ps (unit, _mm_set1_ps (juce::MathConstants<float>::twoPi)), _mm_set1_ps (pi)));

        // state x a^4 + c' modulo 2^48 from 32-bit halves: the high half of the
        // state and of the multiplier have 16 bits, so two cross products do.
        const auto lowProduct = _mm256_mul_epu32 (state, multiplier);
        // The multiply instruction uses only the low 32 bits of each lane. The product of the two
        // high halves carries a weight of 2^64, which vanishes modulo 2^48 and is left out.
        const auto cross = _mm256_add_epi64 (_mm256_mul_epu32 (_mm256_srli_epi64 (state, 32), multiplier),
                                             _mm256_mul_epu32 (state, multiplierHigh));
        state = _mm256_and_si256 (_mm256_add_epi64 (_mm256_add_epi64 (lowProduct, _mm256_slli_epi64 (cross, 32)), increment), mask);
    }

    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (lanes), used);
    return i;
}
#endif
} // namespace

namespace
{
/** The four generator states after `last`. */
void firstLanes (std::uint64_t last, std::uint64_t (&lanes)[4]) noexcept
{
    lanes[0] = randomStep (last);
    lanes[1] = randomStep (lanes[0]);
    lanes[2] = randomStep (lanes[1]);
    lanes[3] = randomStep (lanes[2]);
}

/** take (j, state) for j = i .. count - 1 with the generator's states after
    `last`, four steps side by side; returns the state of the last value. */
template <typename Take>
std::uint64_t drawStates (std::uint64_t last, int i, int count, Take&& take) noexcept
{
    // Below four values the set-up of the lanes is skipped and the single steps do the work.
    if (count - i >= 4)
    {
        std::uint64_t lanes[4];
        firstLanes (last, lanes);

        for (; i + 4 <= count; i += 4)
        {
            for (int lane = 0; lane < 4; ++lane)
                take (i + lane, lanes[lane]);

            // Has to be noted before the lanes advance. Otherwise the tail would continue four
            // values too late and leave a gap in the sequence.
            last = lanes[3];

            // Each lane jumps four steps, so states 1 to 4 become 5 to 8. For ten values from i =
            // 0 two rounds give states 1 to 8, and the loop below adds 9 and 10 one step at a
            // time.
            for (auto& lane : lanes)
                lane = (lane * randomMultiplier4 + randomIncrement4) & randomMask;
        }
    }

    for (; i < count; ++i)
    {
        last = randomStep (last);
        take (i, last);
    }

    return last;
}
} // namespace

// Fills x with phases from the generator and leaves random as if the values had been drawn one by
// one with nextFloat. The sequence is therefore the same with and without AVX2, and for any split
// into several calls. A count of 0 leaves the state as it was.
void fillRandomPhases (juce::Random& random, float* x, int count) noexcept
{
    auto last = static_cast<std::uint64_t> (random.getSeed());
    int i = 0;

#if VELQO_KERNELS_AVX2
    // A count of at least 8 guarantees full rounds in the AVX2 function, so the lanes it returns
    // really are states that were used. It leaves at most three values for drawStates.
    if (hasAvx2 && count >= 8)
    {
        std::uint64_t lanes[4];
        firstLanes (last, lanes);
        i = fillRandomPhasesAvx2 (lanes, x, count);

        // The lanes hold the states of the last four values drawn.
        last = lanes[3];
    }
#endif

    last = drawStates (last, i, count, [x] (int j, std::uint64_t state) { x[j] = randomPhase (state); });
    // Without writing the state back, the next call would repeat the same values.
    random.setSeed (static_cast<juce::int64> (last));
}

void fillRandomIndices (juce::Random& random, int* indices, int count, int bits) noexcept
{
    // nextInt (2^bits) takes the top `bits` of the 32-bit value, bits 16 .. 47 of the state.
    const auto shift = 48 - juce::jlimit (1, 30, bits);
    const auto last = drawStates (static_cast<std::uint64_t> (random.getSeed()), 0, count,
                                  [indices, shift] (int j, std::uint64_t state) { indices[j] = static_cast<int> (state >> shift); });
    random.setSeed (static_cast<juce::int64> (last));
}

#if VELQO_KERNELS_AVX2
namespace
{
VELQO_AVX2_FUNCTION int weightedGatherAvx2 (float* destination, const float* source, const int* lower, const int* upper,
                                            const float* lowerWeight, const float* upperWeight, int k, int end) noexcept
{
    for (; k + 8 <= end; k += 8)
    {
        // The indices are read as signed 32-bit numbers and are not checked; each has to point
        // inside source, even where its weight is 0.
        const auto low = _mm256_i32gather_ps (source, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lower + k)), 4);
        const auto high = _mm256_i32gather_ps (source, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (upper + k)), 4);
        _mm256_storeu_ps (destination + k, _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (lowerWeight + k), low),
                                                         _mm256_mul_ps (_mm256_loadu_ps (upperWeight + k), high)));
    }

    return k;
}
} // namespace
#endif

void weightedGather (float* destination, const float* source, const int* lower, const int* upper,
                     const float* lowerWeight, const float* upperWeight, int first, int end) noexcept
{
    auto k = first;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        k = weightedGatherAvx2 (destination, source, lower, upper, lowerWeight, upperWeight, k, end);
#endif

    for (; k < end; ++k)
        destination[k] = lowerWeight[k] * source[lower[k]] + upperWeight[k] * source[upper[k]];
}

#if VELQO_KERNELS_AVX2
namespace
{
/** sumInDouble's eight running sums, four to a register: lanes 0 1 | 2 3 are
    its a | b, lanes 4 5 | 6 7 its c | d; they are combined in the same order. */
VELQO_AVX2_FUNCTION double sumInDoubleAvx2 (const float* samples, int& i, int count) noexcept
{
    auto ab = _mm256_setzero_pd(), cd = _mm256_setzero_pd();

    for (; i + 8 <= count; i += 8)
    {
        ab = _mm256_add_pd (ab, _mm256_cvtps_pd (_mm_loadu_ps (samples + i)));
        cd = _mm256_add_pd (cd, _mm256_cvtps_pd (_mm_loadu_ps (samples + i + 4)));
    }

    // Adds a + b and c + d first, then those two, then the two remaining lanes. Another order
    // could change the last bit against the SSE2 form.
    const auto sum = _mm_add_pd (_mm_add_pd (_mm256_castpd256_pd128 (ab), _mm256_extractf128_pd (ab, 1)),
                                 _mm_add_pd (_mm256_castpd256_pd128 (cd), _mm256_extractf128_pd (cd, 1)));
    return _mm_cvtsd_f64 (sum) + _mm_cvtsd_f64 (_mm_unpackhi_pd (sum, sum));
}

/** sumInDoubleAvx2 of two rows side by side. */
VELQO_AVX2_FUNCTION void sumsInDoubleAvx2 (const float* first, const float* second, int& i, int count, double& firstSum,
                                           double& secondSum) noexcept
{
    auto ab = _mm256_setzero_pd(), cd = _mm256_setzero_pd(), ef = _mm256_setzero_pd(), gh = _mm256_setzero_pd();

    for (; i + 8 <= count; i += 8)
    {
        // Loads from the two rows alternate, but each row keeps its own registers, so its sum is
        // rounded exactly as sumInDoubleAvx2 would round it.
        ab = _mm256_add_pd (ab, _mm256_cvtps_pd (_mm_loadu_ps (first + i)));
        ef = _mm256_add_pd (ef, _mm256_cvtps_pd (_mm_loadu_ps (second + i)));
        cd = _mm256_add_pd (cd, _mm256_cvtps_pd (_mm_loadu_ps (first + i + 4)));
        gh = _mm256_add_pd (gh, _mm256_cvtps_pd (_mm_loadu_ps (second + i + 4)));
    }

    const auto one = _mm_add_pd (_mm_add_pd (_mm256_castpd256_pd128 (ab), _mm256_extractf128_pd (ab, 1)),
                                 _mm_add_pd (_mm256_castpd256_pd128 (cd), _mm256_extractf128_pd (cd, 1)));
    const auto two = _mm_add_pd (_mm_add_pd (_mm256_castpd256_pd128 (ef), _mm256_extractf128_pd (ef, 1)),
                                 _mm_add_pd (_mm256_castpd256_pd128 (gh), _mm256_extractf128_pd (gh, 1)));
    firstSum = _mm_cvtsd_f64 (one) + _mm_cvtsd_f64 (_mm_unpackhi_pd (one, one));
    secondSum = _mm_cvtsd_f64 (two) + _mm_cvtsd_f64 (_mm_unpackhi_pd (two, two));
}

VELQO_AVX2_FUNCTION int removeMeanAndWindowAvx2 (const float* samples, const float* window, float mean, float scale, float* scaled,
                                                 float* windowed, int count) noexcept
{
    const auto vMean = _mm256_set1_ps (mean);
    const auto vScale = _mm256_set1_ps (scale);
    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        // The mean goes before the window is applied. Taking it off afterwards would leave a
        // constant where the window is near 0.
        const auto x = _mm256_mul_ps (_mm256_sub_ps (_mm256_loadu_ps (samples + i), vMean), _mm256_loadu_ps (window + i));

        if (windowed != nullptr)
            _mm256_storeu_ps (windowed + i, x);

        _mm256_storeu_ps (scaled + i, _mm256_mul_ps (x, vScale));
    }

    return i;
}
} // namespace
#endif

// Adds floats in double precision, so small samples are not lost beside a large running total.
// With the vector forms 19 samples go into eight running sums for the first 16, which are then
// combined, and the last 3 are added one after another.
double sumInDouble (const float* samples, int count) noexcept
{
    int i = 0;
    double total = 0.0;

#if VELQO_KERNELS_AVX2
    if (hasAvx2 && count >= 8)
    {
        total = sumInDoubleAvx2 (samples, i, count);

        // Fewer than eight samples remain. They are added to the combined total in order, just as
        // in the loop at the end of the function, so both routes round alike.
        for (; i < count; ++i)
            total += static_cast<double> (samples[i]);

        return total;
    }
#endif

#if VELQO_KERNELS_SSE2
    // Four running sums of two lanes each, which do not wait on each other.
    auto a = _mm_setzero_pd(), b = _mm_setzero_pd(), c = _mm_setzero_pd(), d = _mm_setzero_pd();

    for (; i + 8 <= count; i += 8)
    {
        const auto low = _mm_loadu_ps (samples + i);
        const auto high = _mm_loadu_ps (samples + i + 4);
        a = _mm_add_pd (a, _mm_cvtps_pd (low));
        // The conversion takes only the two low floats, so the two high ones are first moved down.
        b = _mm_add_pd (b, _mm_cvtps_pd (_mm_movehl_ps (low, low)));
        c = _mm_add_pd (c, _mm_cvtps_pd (high));
        d = _mm_add_pd (d, _mm_cvtps_pd (_mm_movehl_ps (high, high)));
    }

    const auto sum = _mm_add_pd (_mm_add_pd (a, b), _mm_add_pd (c, d));
    total = _mm_cvtsd_f64 (sum) + _mm_cvtsd_f64 (_mm_unpackhi_pd (sum, sum));
#endif

    for (; i < count; ++i)
        total += static_cast<double> (samples[i]);

    return total;
}

// Gives the same two sums as separate calls of sumInDouble, while passing over both rows in one
// loop when AVX2 is there. Both rows need count samples.
void sumsInDouble (const float* first, const float* second, int count, double& firstSum, double& secondSum) noexcept
{
#if VELQO_KERNELS_AVX2
    if (hasAvx2 && count >= 8)
    {
        int i = 0;
        // Assigns both sums and moves i to the first sample not yet counted, so the tails can only
        // be added after it.
        sumsInDoubleAvx2 (first, second, i, count, firstSum, secondSum);

        for (int j = i; j < count; ++j)
            firstSum += static_cast<double> (first[j]);

        for (int j = i; j < count; ++j)
            secondSum += static_cast<double> (second[j]);

        return;
    }
#endif

    firstSum = sumInDouble (first, count);
    secondSum = sumInDouble (second, count);
}

// Writes (sample - mean) x window x scale to scaled and, when windowed is not null, the same
// product without the scale there. With a sample of 3, mean 1, window 0.5 and scale 4, windowed
// gets 1 and scaled gets 4.
void removeMeanAndWindow (const float* samples, const float* window, float mean, float scale, float* scaled, float* windowed, int count) noexcept
{
    int i = 0;

#if VELQO_KERNELS_AVX2
    if (hasAvx2)
        i = removeMeanAndWindowAvx2 (samples, window, mean, scale, scaled, windowed, count);
#endif

#if VELQO_KERNELS_SSE2
    const auto vMean = _mm_set1_ps (mean);
    const auto vScale = _mm_set1_ps (scale);

    for (; i + 4 <= count; i += 4)
    {
        const auto x = _mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (samples + i), vMean), _mm_loadu_ps (window + i));

        if (windowed != nullptr)
            _mm_storeu_ps (windowed + i, x);

        _mm_storeu_ps (scaled + i, _mm_mul_ps (x, vScale));
    }
#endif

    for (; i < count; ++i)
    {
        const auto x = (samples[i] - mean) * window[i];

        if (windowed != nullptr)
            windowed[i] = x;

        scaled[i] = x * scale;
    }
}

// Estimates what is left of magnitude a once b is taken out, moving between two rules by the ratio
// q = b / a. A small q favours the difference of powers, a q near 1 the plain difference. For a =
// 5 and b = 3, q is 0.6 and the result 2 x 0.6 + 4 x 0.4 = 2.8. With b = 0 or below, a comes back
// unchanged; with b >= a the result is 0.
void residualMagnitudes (float* destination, const float* a, const float* b, int count) noexcept
{
    int k = 0;

#if VELQO_KERNELS_SSE2
    const auto one = _mm_set1_ps (1.0f);

    for (; k + 4 <= count; k += 4)
    {
        // maxps gives its second operand for NaN, so a NaN model stays NaN.
        const auto x = _mm_loadu_ps (a + k), y = _mm_max_ps (_mm_setzero_ps(), _mm_loadu_ps (b + k));
        const auto above = _mm_cmpgt_ps (x, y);
        // Lanes with x <= y (or NaN) are masked out below; x of 1 keeps them finite.
        const auto safeX = _mm_or_ps (_mm_and_ps (above, x), _mm_andnot_ps (above, one));
        const auto q = _mm_div_ps (_mm_and_ps (above, y), safeX);
        const auto difference = _mm_sub_ps (x, y);
        // If both squares overflow, their difference is NaN. With 0 as the second operand, max
        // turns that into 0, as the test power > 0 does in the scalar loop.
        const auto power = _mm_sqrt_ps (_mm_max_ps (_mm_sub_ps (_mm_mul_ps (x, x), _mm_mul_ps (y, y)), _mm_setzero_ps()));
        const auto blend = _mm_add_ps (_mm_mul_ps (difference, q), _mm_mul_ps (power, _mm_sub_ps (one, q)));
        // The mask sets lanes without a remainder to 0, whatever the arithmetic above gave for
        // them.
        _mm_storeu_ps (destination + k, _mm_and_ps (above, blend));
    }
#endif

    for (; k < count; ++k)
    {
        const auto x = a[k], y = b[k] < 0.0f ? 0.0f : b[k];

        // The negated test also catches NaN in either input and writes 0. It keeps the division
        // below from seeing x = 0 as well, since y is at least 0 here and x has to exceed it.
        if (! (x > y))
        {
            destination[k] = 0.0f;
            continue;
        }

        const auto q = y / x;
        const auto power = x * x - y * y;
        destination[k] = (x - y) * q + std::sqrt (power > 0.0f ? power : 0.0f) * (1.0f - q);
    }
}
} // namespace velqo::dsp::fd::kernels
