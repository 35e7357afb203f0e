#pragma once

// SSE2 building blocks of the vector kernels (x86 only; VELQO_SIMD_SSE2 says
// whether they exist). Internal to the spectral code.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define VELQO_SIMD_SSE2 1
 #include <emmintrin.h>
#else
 #define VELQO_SIMD_SSE2 0
#endif

#if VELQO_SIMD_SSE2
namespace velqo::dsp::fd::simd
{
/** mask ? ifTrue : ifFalse, lane by lane. */
inline __m128 blend (__m128 mask, __m128 ifTrue, __m128 ifFalse) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
}

/** The sign bit of every lane. */
inline __m128 signMask() noexcept
{
    return _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (0x80000000u)));
}

/** Cephes' sinf and cosf: reduction by pi / 4 in three parts, then the two polynomials. */
inline void sinCos4 (__m128 x, __m128& sines, __m128& cosines) noexcept
{
    auto signOfSine = _mm_and_ps (x, signMask());
    x = _mm_andnot_ps (signMask(), x);

    auto j = _mm_cvttps_epi32 (_mm_mul_ps (x, _mm_set1_ps (1.27323954473516f)));
    j = _mm_and_si128 (_mm_add_epi32 (j, _mm_set1_epi32 (1)), _mm_set1_epi32 (~1));
    const auto y = _mm_cvtepi32_ps (j);

    const auto swapSignOfSine = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (j, _mm_set1_epi32 (4)), 29));
    const auto useCosinePolynomialForSine = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (j, _mm_set1_epi32 (2)), _mm_setzero_si128()));
    const auto signOfCosine = _mm_castsi128_ps (
        _mm_slli_epi32 (_mm_andnot_si128 (_mm_sub_epi32 (j, _mm_set1_epi32 (2)), _mm_set1_epi32 (4)), 29));

    x = _mm_add_ps (x, _mm_mul_ps (y, _mm_set1_ps (-0.78515625f)));
    x = _mm_add_ps (x, _mm_mul_ps (y, _mm_set1_ps (-2.4187564849853515625e-4f)));
    x = _mm_add_ps (x, _mm_mul_ps (y, _mm_set1_ps (-3.77489497744594108e-8f)));
    signOfSine = _mm_xor_ps (signOfSine, swapSignOfSine);

    const auto z = _mm_mul_ps (x, x);

    auto c = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (2.443315711809948e-5f), z), _mm_set1_ps (-1.388731625493765e-3f));
    c = _mm_add_ps (_mm_mul_ps (c, z), _mm_set1_ps (4.166664568298827e-2f));
    c = _mm_mul_ps (_mm_mul_ps (c, z), z);
    c = _mm_add_ps (_mm_sub_ps (c, _mm_mul_ps (z, _mm_set1_ps (0.5f))), _mm_set1_ps (1.0f));

    auto s = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (-1.9515295891e-4f), z), _mm_set1_ps (8.3321608736e-3f));
    s = _mm_add_ps (_mm_mul_ps (s, z), _mm_set1_ps (-1.6666654611e-1f));
    s = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (s, z), x), x);

    sines = _mm_xor_ps (blend (useCosinePolynomialForSine, s, c), signOfSine);
    cosines = _mm_xor_ps (blend (useCosinePolynomialForSine, c, s), signOfCosine);
}

/** 2^x by Cephes' exp2f, x limited to [-126, 127] first (NaN gives -126); exact at whole numbers. */
inline __m128 exp24 (__m128 x) noexcept
{
    x = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-126.0f)), _mm_set1_ps (127.0f));
    const auto whole = _mm_cvtps_epi32 (x); // to nearest
    const auto f = _mm_sub_ps (x, _mm_cvtepi32_ps (whole));

    auto p = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.535336188319500e-4f), f), _mm_set1_ps (1.339887440266574e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (9.618437357674640e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (5.550332471162809e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (2.402264791363012e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (6.931472028550421e-1f));
    p = _mm_mul_ps (p, f);

    const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (whole, _mm_set1_epi32 (127)), 23));
    return _mm_mul_ps (_mm_add_ps (_mm_set1_ps (1.0f), p), scale);
}

/** The natural logarithm by Cephes' logf, for normal x above 0 (within
    2 ulp of logf); the caller keeps zero, denormals, infinities and NaN out. */
inline __m128 log4 (__m128 x) noexcept
{
    const auto bits = _mm_castps_si128 (x);
    auto exponent = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126)));

    // The mantissa in [0.5, 1), moved to [sqrt (0.5), sqrt (2)) around 1.
    x = _mm_or_ps (_mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (~0x7f800000))), _mm_set1_ps (0.5f));
    const auto small = _mm_cmplt_ps (x, _mm_set1_ps (0.707106781186547524f));
    exponent = _mm_sub_ps (exponent, _mm_and_ps (small, _mm_set1_ps (1.0f)));
    x = _mm_add_ps (_mm_sub_ps (x, _mm_set1_ps (1.0f)), _mm_and_ps (small, x));

    const auto z = _mm_mul_ps (x, x);
    auto y = _mm_set1_ps (7.0376836292e-2f);
    y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (-1.1514610310e-1f));
    y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (1.1676998740e-1f));
    y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (-1.2420140846e-1f));
    y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (1.4249322787e-1f));
    y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (-1.6668057665e-1f));
    y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (2.0000714765e-1f));
    y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (-2.4999993993e-1f));
    y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (3.3333331174e-1f));
    y = _mm_mul_ps (_mm_mul_ps (y, x), z);
    y = _mm_add_ps (y, _mm_mul_ps (exponent, _mm_set1_ps (-2.12194440e-4f)));
    y = _mm_sub_ps (y, _mm_mul_ps (z, _mm_set1_ps (0.5f)));
    x = _mm_add_ps (x, y);
    return _mm_add_ps (x, _mm_mul_ps (exponent, _mm_set1_ps (0.693359375f)));
}

/** v > -100 dB ? v x log2 (10) / 20 : -126, as exponents for exp24 (NaN gives -126). */
inline __m128 decibelsToExponent (__m128 decibels) noexcept
{
    const auto audible = _mm_cmpgt_ps (decibels, _mm_set1_ps (-100.0f));
    return blend (audible, _mm_mul_ps (decibels, _mm_set1_ps (0.166096404744368118f)), _mm_set1_ps (-126.0f));
}
} // namespace velqo::dsp::fd::simd
#endif
