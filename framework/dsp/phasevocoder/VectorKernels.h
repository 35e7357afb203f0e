#pragma once

#include <juce_core/juce_core.h>

namespace velqo::dsp::fd::kernels
{
/** The per-bin and per-partial loops of the phase vocoder and its effects,
    written four values at a time (SSE2 on x86, plain loops elsewhere). All
    are allocation-free and safe on the audio thread; arrays may be unaligned. */

/** wrapPhase (x) (the same value), without a branch on the parity, which
    would be mispredicted half the time. */
inline float wrapPhase (float x) noexcept
{
    auto n = static_cast<int> (x / juce::MathConstants<float>::pi);
    n += (n & 1) * ((n >> 31) | 1); // an odd n one step further from zero
    return x - static_cast<float> (n) * juce::MathConstants<float>::pi;
}

/** sines[i] = sin (x[i]) and cosines[i] = cos (x[i]) to within 2e-7 for
    |x| <= 8192 (the phases used here stay within a few pi). */
void sinCos (const float* x, float* sines, float* cosines, int count) noexcept;

/** x = 2^x in place, within 2e-7 relative and exact at whole numbers; x is
    limited to [-126, 127] first (NaN counts as -126). */
void exp2InPlace (float* values, int count) noexcept;

/** The indices of the values above 0 (NaN is not), ascending; returns how
    many. `indices` must have room for `count` entries. */
int findPositive (const float* values, int count, int* indices) noexcept;

/** Bins 1 .. numBins - 1 of a packed spectrum (re/im pairs from element 2):
    magnitudes sqrt (re^2 + im^2) and, when `phases` is not null, the phases
    by fastArctangent, exactly as computeMagnitudesAndPhases computes them.
    Bin 0 is left to the caller. */
void magnitudesAndPhases (const float* packed, float* magnitudes, float* phases, int numBins) noexcept;

/** powers[k] = re^2 + im^2 of bin k of a packed spectrum (bin 0: the DC and
    Nyquist elements) for k = first .. end - 1. */
void binPowers (const float* packed, float* powers, int first, int end) noexcept;

/** maxima[k] = values[k] where it is above values[k - 1] and values[k + 1]
    and at least `floor` (NaN is none), else 0, for k = first .. end - 1
    (first >= 1, values[end] must exist). */
void keepLocalMaxima (const float* values, float* maxima, int first, int end, float floor) noexcept;

/** Instantaneous frequency of `count` bins, normalised to Nyquist and
    limited to [0, 1]: the phase advance since `previousPhases` less the
    bin's own advance omegaHop, wrapped into [-pi, pi], per sample plus the
    bin's omega. `previousPhases` becomes `phases`. */
void instantaneousFrequencies (const float* phases, float* previousPhases, const float* omega, const float* omegaHop,
                               float* frequencies, float hopSize, int count) noexcept;

/** The peaks among bins first .. end - 1 (both neighbours of each must exist:
    first >= 1 and end < the number of magnitudes), in ascending order: bins
    with magnitude m >= threshold above both neighbours and a frequency f in
    [0, 1]. For each: slot = the integer nearest to lastSlot x f, amplitude =
    m / lookupHannKernel (the nearest bin to f x binsFloat less that position,
    limited to +-0.5) and f. The arrays need room for (end - first + 1) / 2
    peaks and eight more values; returns how many were found. */
int findPeaks (const float* magnitudes, const float* frequencies, int first, int end, float threshold, float binsFloat,
               float lastSlot, int* slots, float* amplitudes, float* peakFrequencies) noexcept;

/** Adds one partial to a packed spectrum of numBins bins: for the bins j
    from max (centre - 2, 0) to min (numBins, centre + 3) - 1,
    amplitude x K (j - position) x (-1)^(j - centre) x (cosine, sine) with K
    the Hann window's kernel. Bin 0 writes onto elements 0 and 1. */
void drawPartial (float* spectrum, int numBins, float amplitude, float position, int centre, float cosine, float sine) noexcept;

/** drawPartial for `count` partials given by their amplitudes and positions
    (frequency x bins), centre = the nearest bin limited to numBins - 1. */
void drawPartialsAt (float* spectrum, int numBins, const float* amplitudes, const float* positions,
                     const float* cosines, const float* sines, int count) noexcept;

/** drawPartialsAt with the cosines and sines of `phases` (by sinCos, into
    `sines` and `cosines`), then element 0 doubled: the analysis halved DC,
    which has no negative-frequency twin. numBins >= 1. */
void drawPartialsWithPhases (float* spectrum, int numBins, const float* amplitudes, const float* positions,
                             const float* phases, float* sines, float* cosines, int count) noexcept;

/** spectrum[2k] += magnitude[k] x cosine[k], spectrum[2k + 1] += magnitude[k] x sine[k], for k = first .. end - 1. */
void addPolar (float* spectrum, const float* magnitudes, const float* cosines, const float* sines, int first, int end) noexcept;

/** gain x (real, imag) added to a packed spectrum of `bins` bins (bin 0:
    real onto the DC element, imag onto the Nyquist element). */
void addComplex (float* spectrum, const float* real, const float* imag, float gain, int bins) noexcept;

/** a - b of two packed spectra as real and imaginary parts of `bins` bins;
    for bin 0 the DC elements' difference and a's Nyquist element (a model
    draws none). */
void complexDifference (const float* a, const float* b, float* real, float* imag, int bins) noexcept;

/** x[i] = random.nextFloat() x 2 pi - pi for i = 0 .. count - 1, the same
    values and the same final state of `random` as calling nextFloat()
    count times, with four steps of the generator computed side by side. */
void fillRandomPhases (juce::Random& random, float* x, int count) noexcept;

/** indices[i] = random.nextInt (1 << bits) for i = 0 .. count - 1 (bits
    1 .. 30), the same values and the same final state of `random`, with
    four steps of the generator computed side by side. */
void fillRandomIndices (juce::Random& random, int* indices, int count, int bits) noexcept;

/** destination[k] = lowerWeight[k] x source[lower[k]] + upperWeight[k] x source[upper[k]]
    for k = first .. end - 1 (the indices must lie inside `source`, which must
    not overlap `destination`). */
void weightedGather (float* destination, const float* source, const int* lower, const int* upper,
                     const float* lowerWeight, const float* upperWeight, int first, int end) noexcept;

/** The sum of `count` samples in double precision. */
double sumInDouble (const float* samples, int count) noexcept;

/** x = (samples[i] - mean) x window[i]: scaled[i] = x x scale and, unless
    `windowed` is null, windowed[i] = x (`windowed` may be `samples`). */
void removeMeanAndWindow (const float* samples, const float* window, float mean, float scale, float* scaled, float* windowed, int count) noexcept;

/** What a model of magnitude b[k] leaves of a bin of magnitude a[k]: 0
    where b >= a (and for NaN), else with q = b / a the blend
    (a - b) q + sqrt (a^2 - b^2) (1 - q). A bin the model explains nearly
    whole keeps the difference of magnitudes, so a partial gets no noise
    around it; one it explains little keeps what is left of its power, so
    content the model misses keeps its level. A model below 0 (the DC bin
    holds its signed real part) counts as 0, so that a = 0 divides nothing. */
void residualMagnitudes (float* destination, const float* a, const float* b, int count) noexcept;
} // namespace velqo::dsp::fd::kernels
