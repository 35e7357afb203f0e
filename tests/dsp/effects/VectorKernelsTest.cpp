/*
 * Each kernel is checked against a slower reference: the standard library, the scalar functions in
 * fd, juce::Random, the kernel itself run another way, or the formula written out in the test. A
 * test sizes its buffers, fills its inputs with seeded noise or hand-picked values, runs the
 * kernel and compares element by element. Exact equality is demanded where vector and scalar paths
 * must agree, and a tolerance is used where the arithmetic differs. Sentinel values in some
 * outputs show that a kernel leaves alone what it does not own. The tests share constants and a
 * noise helper but no mutable state, so they can run in any order.
 */
#include "dsp/functions/ShapingFunctions.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/phasevocoder/VectorKernels.h"
#include "dsp/spectral/SpectralFunctions.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;
namespace kernels = fd::kernels;

constexpr auto pi = juce::MathConstants<float>::pi;

// The same seed gives the same values on every run, so a failure can be reproduced. The standard
// leaves the distribution's algorithm open, so no test should rely on a particular drawn value. A
// count of 0 gives an empty vector.
std::vector<float> randomValues (size_t count, float low, float high, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (low, high);
    std::vector<float> values (count);

    for (auto& value : values)
        value = distribution (generator);

    return values;
}

// Counts that are not whole groups of four or eight reach every tail.
const int counts[] = { 0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 255, 1023 };

TEST (VectorKernels, SinCosFollowsTheLibrary)
{
    for (const auto count : counts)
    {
        auto x = randomValues (static_cast<size_t> (count), -8.0f * pi, 8.0f * pi, 1u);

        // Exact quadrant boundaries are put in by hand because noise would hardly hit them. Index
        // 2 needs at least three values, so the counts 0 and 1 go without.
        if (count > 2)
        {
            x[0] = 0.0f;
            x[1] = pi;
            x[2] = -0.5f * pi;
        }

        std::vector<float> sines (x.size()), cosines (x.size());
        // The vectors are sized before the guarded call, so that only the kernel runs inside it.
        velqo::test::withoutAllocations ([&] { kernels::sinCos (x.data(), sines.data(), cosines.data(), count); });

        for (size_t i = 0; i < x.size(); ++i)
        {
            // The reference is taken in double, so its own rounding does not eat into the
            // tolerance. The tolerance is absolute: 3e-7 is about five steps of a float just below
            // 1, and near a zero crossing it says little about relative error.
            ASSERT_NEAR (sines[i], std::sin (static_cast<double> (x[i])), 3.0e-7) << "x " << x[i];
            ASSERT_NEAR (cosines[i], std::cos (static_cast<double> (x[i])), 3.0e-7) << "x " << x[i];
        }
    }
}

TEST (VectorKernels, SinCosGivesTheSameBitsWhereverAValueLies)
{
    // Eight, four and one at a time must not differ: shifting the array moves
    // every value through another of them.
    const auto x = randomValues (40, -4.0f * pi, 4.0f * pi, 9u);

    // The remaining lengths are 40, 39, 37, 36 and 35, which leave 0, 7, 5, 4 and 3 values after
    // whole groups of eight. The value at index 8 opens the second group for start 0 but closes
    // the first for start 1.
    for (const auto start : { 0, 1, 3, 4, 5 })
    {
        std::vector<float> sines (x.size()), cosines (x.size());
        kernels::sinCos (x.data() + start, sines.data(), cosines.data(), static_cast<int> (x.size()) - start);

        std::vector<float> sine (1), cosine (1);
        for (size_t i = static_cast<size_t> (start); i < x.size(); ++i)
        {
            // A call of length one is the reference. The long call wrote its results from its own
            // index 0, so start is subtracted to find the same value.
            kernels::sinCos (x.data() + i, sine.data(), cosine.data(), 1);
            ASSERT_EQ (sines[i - static_cast<size_t> (start)], sine[0]) << "start " << start << " index " << i;
            ASSERT_EQ (cosines[i - static_cast<size_t> (start)], cosine[0]) << "start " << start << " index " << i;
        }
    }
}

TEST (VectorKernels, FindPeaksIsTheOneBinAtATimeSearchAndFindPeakBinsItsBins)
{
    // Noise with plateaus, magnitudes at the threshold and frequencies that
    // are NaN or outside [0, 1] here and there.
    constexpr auto threshold = 1.0e-4f;
    // A frequency runs from 0 to 1: times 128 it is a position in bins, and times 4095 a position
    // among the slots.
    constexpr auto binsFloat = 128.0f;
    constexpr auto lastSlot = 4095.0f;
    const auto numBins = 131;

    auto magnitudes = randomValues (static_cast<size_t> (numBins), 0.0f, 1.0e-3f, 11u);
    auto frequencies = randomValues (static_cast<size_t> (numBins), 0.0f, 1.0f, 12u);

    magnitudes[10] = magnitudes[11] = 0.9f;           // equal neighbours: neither is a peak
    magnitudes[20] = threshold;                       // exactly the threshold still counts
    // With silent neighbours, bin 20 is a strict local maximum, so the inclusive threshold alone
    // decides whether it counts.
    magnitudes[19] = magnitudes[21] = 0.0f;
    frequencies[30] = std::numeric_limits<float>::quiet_NaN();
    frequencies[40] = 1.5f;
    frequencies[50] = -0.25f;
    // Both ends of [0, 1] are valid, so a peak at exactly 1 has to be kept.
    frequencies[60] = 1.0f;
    frequencies[61] = 0.0f;

    // The noise in between stays at or below 1e-3, so each even bin from 28 to 62 is a strict
    // local maximum. Bins 30, 40 and 50 are therefore rejected by their frequency alone, while bin
    // 60 passes at the limit.
    for (int k = 28; k <= 62; k += 2)
        magnitudes[static_cast<size_t> (k)] = 0.5f; // peaks on the odd frequencies above

    // The ranges are half open, and the neighbours on both sides are read, so first must be at
    // least 1 and end at most numBins - 1. The range 9 to 10 holds one bin beside the 0.9 plateau
    // and must give no peak.
    for (const auto& [first, end] : { std::pair { 1, numBins - 1 }, std::pair { 5, 64 }, std::pair { 2, 7 }, std::pair { 9, 10 } })
    {
        std::vector<int> slots (static_cast<size_t> (numBins + 4));
        std::vector<float> amplitudes (slots.size()), found (slots.size());
        int count = 0;

        velqo::test::withoutAllocations ([&] {
            count = kernels::findPeaks (magnitudes.data(), frequencies.data(), first, end, threshold, binsFloat, lastSlot,
                                        slots.data(), amplitudes.data(), found.data());
        });

        int expected = 0;
        for (int k = first; k < end; ++k)
        {
            const auto m = magnitudes[static_cast<size_t> (k)];
            const auto f = frequencies[static_cast<size_t> (k)];

            // The test is written as a negated conjunction so that a NaN frequency, for which both
            // comparisons are false, is skipped like one out of range.
            if (! (m >= threshold && m > magnitudes[static_cast<size_t> (k - 1)] && m > magnitudes[static_cast<size_t> (k + 1)]
                   && f >= 0.0f && f <= 1.0f))
                continue;

            // Stops at the first peak the kernel missed, before entries it never filled are
            // compared. A peak reported in excess is caught by the count comparison after the
            // loop.
            ASSERT_LT (expected, count) << "bin " << k;
            const auto position = f * binsFloat;
            // The offset is the distance from the position to its bin: a position of 38.4 against
            // bin 38 gives -0.4. The limit keeps the table lookup within half a bin.
            const auto offset = juce::jlimit (-0.5f, 0.5f, static_cast<float> (fd::nearestBin (position)) - position);
            const auto index = static_cast<size_t> (expected++);

            EXPECT_EQ (slots[index], fd::nearestBin (lastSlot * f)) << "bin " << k;
            // A partial between two bins shows less than its full amplitude in the peak bin, and
            // dividing by the kernel at that offset makes up for it. Exact equality holds only
            // while the kernel reads the same table with the same offset.
            EXPECT_EQ (amplitudes[index], m / velqo::dsp::utilities::functions::lookupHannKernel (offset)) << "bin " << k;
            EXPECT_EQ (found[index], f) << "bin " << k;
        }

        EXPECT_EQ (count, expected) << "first " << first << " end " << end;

        // The bins first and their values afterwards: the same peaks, bit for bit.
        std::vector<int> bins (slots.size()), twoStepSlots (slots.size());
        std::vector<float> twoStepAmplitudes (slots.size()), twoStepFrequencies (slots.size());
        int numPeakBins = 0;

        velqo::test::withoutAllocations ([&] {
            // This step yields bins only. Its count and list are the input of describePeaks, so
            // the order of the two calls is fixed.
            numPeakBins = kernels::findPeakBins (magnitudes.data(), frequencies.data(), first, end, threshold, bins.data());
            kernels::describePeaks (magnitudes.data(), frequencies.data(), bins.data(), numPeakBins, binsFloat, lastSlot,
                                    twoStepSlots.data(), twoStepAmplitudes.data(), twoStepFrequencies.data());
        });

        ASSERT_EQ (numPeakBins, count) << "first " << first << " end " << end;
        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
        {
            EXPECT_EQ (twoStepSlots[i], slots[i]) << "peak " << i;
            EXPECT_EQ (twoStepAmplitudes[i], amplitudes[i]) << "peak " << i;
            EXPECT_EQ (twoStepFrequencies[i], found[i]) << "peak " << i;
            // findPeaks does not return bins, so the bin list is checked through the frequency
            // stored at each listed bin.
            EXPECT_EQ (frequencies[static_cast<size_t> (bins[i])], found[i]) << "peak " << i;
        }
    }
}

TEST (VectorKernels, WeightedGatherIsTheTwoTapFormulaAtEveryBin)
{
    const auto source = randomValues (300, 0.0f, 1.0f, 21u);

    for (const auto count : counts)
    {
        // Two elements before the range and three after it show whether the kernel writes outside.
        const auto size = static_cast<size_t> (count) + 5;
        // One array holds both sets of weights, those for lower first and those for upper from
        // index size on.
        const auto weights = randomValues (2 * size, 0.0f, 1.0f, 22u);
        std::vector<int> lower (size), upper (size);
        std::mt19937 generator (23u);
        // The distribution includes its upper bound, hence the - 1. The two indices are drawn
        // independently, so upper may equal lower or lie below it.
        std::uniform_int_distribution<int> index (0, static_cast<int> (source.size()) - 1);

        for (size_t k = 0; k < size; ++k)
        {
            lower[k] = index (generator);
            upper[k] = index (generator);
        }

        std::vector<float> destination (size, -1.0f);
        velqo::test::withoutAllocations ([&] {
            // The range is half open and empty for a count of 0. Every array is indexed by the
            // absolute position k, not by the distance from the start of the range.
            kernels::weightedGather (destination.data(), source.data(), lower.data(), upper.data(), weights.data(),
                                     weights.data() + size, 2, 2 + count);
        });

        for (size_t k = 0; k < size; ++k)
        {
            const auto inside = k >= 2 && k < static_cast<size_t> (2 + count);
            // Sources and weights are not negative, so a gathered value can never be mistaken for
            // the sentinel -1. Equality also fixes the rounding: fusing a multiplication with the
            // addition on one side only could change the last bit.
            const auto expected = inside ? weights[k] * source[static_cast<size_t> (lower[k])] + weights[size + k] * source[static_cast<size_t> (upper[k])]
                                         : -1.0f;
            ASSERT_EQ (destination[k], expected) << count << " values, index " << k;
        }
    }
}

TEST (VectorKernels, Exp2IsCloseEverywhereAndExactAtWholeNumbers)
{
    auto x = randomValues (1023, -20.0f, 20.0f, 2u);
    auto y = x;
    kernels::exp2InPlace (y.data(), static_cast<int> (y.size()));

    // The ratio measures relative error, which is needed because the results run from 2^-20 to
    // 2^20. An absolute tolerance would be far too loose at one end and too strict at the other.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i] / std::exp2 (static_cast<double> (x[i])), 1.0, 2.0e-7) << "x " << x[i];

    // 2^200 does not fit in a float and 2^-200 is below its smallest normal value, so exponents
    // are limited to between -126 and 127.
    std::vector<float> special { 0.0f, 1.0f, -1.0f, 4.0f, -7.0f, 200.0f, -200.0f, std::numeric_limits<float>::quiet_NaN() };
    kernels::exp2InPlace (special.data(), static_cast<int> (special.size()));

    EXPECT_EQ (special[0], 1.0f);
    EXPECT_EQ (special[1], 2.0f);
    EXPECT_EQ (special[2], 0.5f);
    EXPECT_EQ (special[3], 16.0f);
    EXPECT_EQ (special[4], 1.0f / 128.0f);
    EXPECT_EQ (special[5], std::exp2 (127.0f)); // limited
    EXPECT_EQ (special[6], std::exp2 (-126.0f));
    EXPECT_EQ (special[7], std::exp2 (-126.0f)); // NaN counts as the lower limit
}

TEST (VectorKernels, FindPositiveListsExactlyTheValuesAboveZero)
{
    for (const auto count : { 0, 5, 16, 17, 100, 4096 })
    {
        std::vector<float> values (static_cast<size_t> (count), 0.0f);
        std::mt19937 generator (static_cast<unsigned> (count));
        // Only 1, 1e-30 and infinity are above zero. Negative zero equals zero, and a comparison
        // with NaN is false, so neither may be listed.
        const float specials[] = { 1.0f, -1.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0e-30f, std::numeric_limits<float>::infinity() };

        for (auto& value : values)
            if (generator() % 7 == 0)
                value = specials[generator() % 6];

        std::vector<int> expected;
        for (int i = 0; i < count; ++i)
            if (values[static_cast<size_t> (i)] > 0.0f)
                expected.push_back (i);

        std::vector<int> found (static_cast<size_t> (count) + 1);
        const auto n = kernels::findPositive (values.data(), count, found.data());
        // Cutting the list to the reported length lets one vector comparison check the number, the
        // values and the ascending order of the indices.
        found.resize (static_cast<size_t> (n));

        EXPECT_EQ (found, expected) << count << " values";
    }
}

TEST (VectorKernels, MagnitudesAndPhasesAreThoseOfTheSpectralFunctionsBitForBit)
{
    for (const auto bins : { 1, 2, 5, 8, 9, 13, 64, 129, 1024 })
    {
        SCOPED_TRACE (std::to_string (bins) + " bins");
        auto packed = randomValues (static_cast<size_t> (2 * bins), -1.0f, 1.0f, static_cast<unsigned> (bins));

        // Zero bins, signed zeros and a negative real axis exercise every branch of the arctangent.
        if (bins > 4)
        {
            // Real and imaginary parts alternate, so bin k sits at 2k and 2k + 1. Bin 1 becomes
            // (0, 0), bin 2 (-0.5, -0) on the negative real axis, and bin 3 (-0, 0.25).
            packed[2] = packed[3] = 0.0f;
            packed[4] = -0.5f;
            packed[5] = -0.0f;
            packed[6] = -0.0f;
            packed[7] = 0.25f;
        }

        juce::AudioBuffer<float> spectrum (1, 2 * bins), expectedMagnitudes (1, bins), expectedPhases (1, bins);
        juce::FloatVectorOperations::copy (spectrum.getWritePointer (0), packed.data(), 2 * bins);
        fd::computeMagnitudesAndPhases (juce::dsp::AudioBlock<const float> (spectrum), juce::dsp::AudioBlock<float> (expectedMagnitudes),
                                        juce::dsp::AudioBlock<float> (expectedPhases));

        std::vector<float> magnitudes (static_cast<size_t> (bins), -1.0f), phases (static_cast<size_t> (bins), -1.0f), alone (static_cast<size_t> (bins), -1.0f);
        velqo::test::withoutAllocations ([&] {
            kernels::magnitudesAndPhases (packed.data(), magnitudes.data(), phases.data(), bins);
            // A null phase pointer asks for magnitudes only, which must equal those of the full
            // call.
            kernels::magnitudesAndPhases (packed.data(), alone.data(), nullptr, bins);
        });

        // Bin 0 belongs to the caller.
        EXPECT_EQ (magnitudes[0], -1.0f);

        // Starts at 1 because bin 0 keeps its sentinel. With a single bin there is nothing left to
        // compare.
        for (int k = 1; k < bins; ++k)
        {
            const auto i = static_cast<size_t> (k);
            ASSERT_EQ (magnitudes[i], expectedMagnitudes.getSample (0, k)) << "bin " << k;
            ASSERT_EQ (alone[i], expectedMagnitudes.getSample (0, k)) << "bin " << k;
            ASSERT_EQ (phases[i], expectedPhases.getSample (0, k)) << "bin " << k;
        }
    }
}

TEST (VectorKernels, InstantaneousFrequenciesFollowThePhaseAdvance)
{
    const int bins = 203;
    const auto hop = 128.0f;
    const auto size = 512.0;
    auto phases = randomValues (static_cast<size_t> (bins), -pi, pi, 5u);
    auto previous = randomValues (static_cast<size_t> (bins), -pi, pi, 6u);
    // The kernel overwrites previous with the new phases, so the expected values need the old ones
    // from a copy.
    const auto previousCopy = previous;

    std::vector<float> omega (static_cast<size_t> (bins)), omegaHop (static_cast<size_t> (bins)), frequencies (static_cast<size_t> (bins));
    for (int k = 0; k < bins; ++k)
    {
        // omega is the bin's centre frequency in radians per sample, and omegaHop the phase it
        // gains over one hop. For bin 1 these are 2 pi / 512 and, times 128, pi / 2.
        omega[static_cast<size_t> (k)] = static_cast<float> (juce::MathConstants<double>::twoPi * k / size);
        omegaHop[static_cast<size_t> (k)] = static_cast<float> (juce::MathConstants<double>::twoPi * k / size * hop);
    }

    velqo::test::withoutAllocations ([&] {
        kernels::instantaneousFrequencies (phases.data(), previous.data(), omega.data(), omegaHop.data(), frequencies.data(), hop, bins);
    });

    for (int k = 0; k < bins; ++k)
    {
        const auto i = static_cast<size_t> (k);
        const auto deviation = fd::wrapPhase (phases[i] - previousCopy[i] - omegaHop[i]);
        // Dividing by pi makes 1 the Nyquist frequency: bin 64 without deviation gives (pi / 4) /
        // pi = 0.25. A deviation moves the result by at most 1/128 and bins are 1/256 apart, so
        // the lower limit can act only on bins 0 and 1.
        const auto expected = juce::jlimit (0.0f, 1.0f, (deviation / hop + omega[i]) / pi);

        ASSERT_NEAR (frequencies[i], expected, 1.0e-6f) << "bin " << k;
        ASSERT_EQ (previous[i], phases[i]); // becomes the previous phase
    }
}

TEST (VectorKernels, WrapPhaseIsTheSpectralFunctionsWrap)
{
    // The range covers nearly eight turns in each direction, so wrapping by more than one turn is
    // tested too.
    for (const auto x : randomValues (4000, -50.0f, 50.0f, 7u))
        ASSERT_EQ (kernels::wrapPhase (x), fd::wrapPhase (x)) << "x " << x;

    EXPECT_EQ (kernels::wrapPhase (4.0f), fd::wrapPhase (4.0f));
    EXPECT_EQ (kernels::wrapPhase (-4.0f), fd::wrapPhase (-4.0f));
    EXPECT_EQ (kernels::wrapPhase (3.0f), 3.0f);
}

TEST (VectorKernels, APartialIsDrawnWithTheHannKernel)
{
    // Against the kernel in double precision, in the middle of the frame (both
    // parities of the centre) and at both edges, where fewer bins are drawn.
    const int bins = 64;
    std::mt19937 generator (8u);
    std::uniform_real_distribution<float> offset (-0.5f, 0.5f);

    for (const auto centre : { 0, 1, 2, 3, 4, 17, 30, 31, 60, 61, 62, 63 })
    {
        for (int trial = 0; trial < 20; ++trial)
        {
            // The offset can push a position below 0 at the first centre, so it is limited to the
            // valid range first. The centre bin is then worked out again from the limited
            // position.
            const auto position = juce::jlimit (0.0f, static_cast<float> (bins), static_cast<float> (centre) + offset (generator));
            const auto c = fd::centreBin (position, bins);
            const auto amplitude = 0.7f;
            const auto phase = offset (generator) * 6.0f;

            // The background of 0.25 shows that drawing adds to the spectrum instead of replacing
            // it. The eight extra elements reveal a write past the last bin.
            std::vector<float> spectrum (2 * bins + 8, 0.25f), expected (2 * bins + 8, 0.25f);
            kernels::drawPartial (spectrum.data(), bins, amplitude, position, c, std::cos (phase), std::sin (phase));

            // Within three bins of an edge the kernel table of the analysis is read
            // (within about 1e-4 of the kernel where it crosses 0); elsewhere the
            // taps come from their own finer table.
            const auto nearEdge = c < 3 || c + 4 > bins;

            // A partial covers five bins, c - 2 to c + 2, cut to the spectrum. For c = 0 only bins
            // 0, 1 and 2 remain.
            for (int j = std::max (c - 2, 0); j < std::min (bins, c + 3); ++j)
            {
                // The sign alternates with the distance from the centre: bins c - 1 and c + 1 are
                // negated, while c and c ± 2 are not.
                const auto sign = ((j - c) & 1) != 0 ? -1.0 : 1.0;
                const auto d = static_cast<float> (j) - position;
                const auto kernel = nearEdge ? velqo::dsp::utilities::functions::lookupHannKernel (d)
                                             : velqo::dsp::utilities::functions::hannKernel (d);
                const auto value = sign * amplitude * kernel;
                expected[static_cast<size_t> (2 * j)] += static_cast<float> (value * std::cos (phase));
                expected[static_cast<size_t> (2 * j + 1)] += static_cast<float> (value * std::sin (phase));
            }

            for (size_t i = 0; i < spectrum.size(); ++i)
                ASSERT_NEAR (spectrum[i], expected[i], nearEdge ? 1.0e-6f : 3.0e-6f) << "centre " << c << ", position " << position << ", element " << i;
        }
    }
}

TEST (VectorKernels, DrawingManyPartialsAddsThemAll)
{
    const int bins = 128;
    // The positions 10.2, 12.7 and 13.5 share bins, as do 40.0 and 41.1, so contributions have to
    // accumulate. The last one, 127.9, lies at the upper edge.
    const float frequencies[] = { 10.2f / bins, 12.7f / bins, 13.5f / bins, 40.0f / bins, 41.1f / bins, 127.9f / bins };
    const float amplitudes[] = { 0.5f, 0.25f, 0.125f, 1.0f, 0.75f, 0.3f };
    const float cosines[] = { 1.0f, 0.0f, -1.0f, 0.6f, 0.8f, 1.0f };
    const float sines[] = { 0.0f, 1.0f, 0.0f, 0.8f, -0.6f, 0.0f };

    float positions[6];

    for (int i = 0; i < 6; ++i)
        positions[i] = frequencies[i] * bins;

    std::vector<float> together (2 * bins), oneByOne (2 * bins);
    kernels::drawPartialsAt (together.data(), bins, amplitudes, positions, cosines, sines, 6);

    for (int i = 0; i < 6; ++i)
    {
        const auto position = frequencies[i] * bins;
        kernels::drawPartial (oneByOne.data(), bins, amplitudes[i], position, fd::centreBin (position, bins), cosines[i], sines[i]);
    }

    // A tolerance is used because overlapping partials may be added in another order or rounded
    // differently along the way.
    for (size_t i = 0; i < together.size(); ++i)
        ASSERT_NEAR (together[i], oneByOne[i], 1.0e-6f) << "element " << i;
}

TEST (VectorKernels, RandomPhasesAreJuceRandomsSequence)
{
    for (const auto count : counts)
    {
        // Two generators start from the same seed: one feeds the kernel, the other replays the
        // sequence one value at a time.
        juce::Random reference (1234 + count), random (1234 + count);
        // The extra last element holds 99, which no phase in [-pi, pi) can equal, and so exposes a
        // write past the end.
        std::vector<float> phases (static_cast<size_t> (count) + 1, 99.0f);

        velqo::test::withoutAllocations ([&] { kernels::fillRandomPhases (random, phases.data(), count); });

        for (int i = 0; i < count; ++i)
            ASSERT_EQ (phases[static_cast<size_t> (i)], reference.nextFloat() * juce::MathConstants<float>::twoPi - pi) << "value " << i;

        EXPECT_EQ (phases.back(), 99.0f);
        EXPECT_EQ (random.getSeed(), reference.getSeed()) << count << " values"; // the generator carries on where it would
    }
}

TEST (VectorKernels, RandomIndicesAreJuceRandomsSequence)
{
    // The limits are 2, 4096 and 2^30, the last being the largest power of two an int can hold.
    for (const auto bits : { 1, 12, 30 })
        for (const auto count : counts)
        {
            juce::Random reference (99 + count), random (99 + count);
            std::vector<int> indices (static_cast<size_t> (count) + 1, -7);

            velqo::test::withoutAllocations ([&] { kernels::fillRandomIndices (random, indices.data(), count, bits); });

            for (int i = 0; i < count; ++i)
                ASSERT_EQ (indices[static_cast<size_t> (i)], reference.nextInt (1 << bits)) << bits << " bits, value " << i;

            EXPECT_EQ (indices.back(), -7);
            // Equal seeds mean that the kernel drew exactly as often as the reference, and not at
            // all for a count of 0.
            EXPECT_EQ (random.getSeed(), reference.getSeed()) << count << " values";
        }
}

TEST (VectorKernels, TwoSumsSideBySideAreEachSumBitForBit)
{
    // Values over forty octaves, so that the order of the additions shows in
    // the rounding of a double.
    auto first = randomValues (1100, -1.0f, 1.0f, 31u);
    auto second = randomValues (1100, -1.0f, 1.0f, 32u);
    const auto scales = randomValues (1100, -20.0f, 20.0f, 33u);

    for (size_t i = 0; i < first.size(); ++i)
    {
        // The scales are mirrored, so a value made large in one array is paired with one made
        // small in the other. A mix-up between the two sums would show.
        first[i] *= std::exp2 (scales[i]);
        second[i] *= std::exp2 (-scales[i]);
    }

    for (const auto count : counts)
    {
        double one = -1.0, two = -1.0;
        // The different offsets give the two inputs different alignments. The longest read ends at
        // index 1025, within the 1100 values.
        velqo::test::withoutAllocations ([&] { kernels::sumsInDouble (first.data() + 1, second.data() + 3, count, one, two); });

        EXPECT_EQ (one, kernels::sumInDouble (first.data() + 1, count)) << "count " << count;
        EXPECT_EQ (two, kernels::sumInDouble (second.data() + 3, count)) << "count " << count;
    }
}

TEST (VectorKernels, SmallBlockOperations)
{
    const auto a = randomValues (37, -1.0f, 1.0f, 9u);
    const auto b = randomValues (37, -1.0f, 1.0f, 10u);
    const auto c = randomValues (37, -1.0f, 1.0f, 11u);

    std::vector<float> difference (37);
    kernels::residualMagnitudes (difference.data(), a.data(), b.data(), 37);

    std::vector<float> spectrum (2 * 37, 0.5f);
    // The range starts at 3, so bins 0 to 2 have to keep their background of 0.5.
    kernels::addPolar (spectrum.data(), a.data(), b.data(), c.data(), 3, 37);

    auto samples = a;
    std::vector<float> scaled (37), scaledOnly (37);
    // Here samples is both the input and the windowed output, so working in place is tested. The
    // next call passes null for that output and must still give the same scaled values.
    kernels::removeMeanAndWindow (samples.data(), b.data(), 0.125f, 0.25f, scaled.data(), samples.data(), 37);
    kernels::removeMeanAndWindow (a.data(), b.data(), 0.125f, 0.25f, scaledOnly.data(), nullptr, 37);

    auto sum = 0.0;
    for (size_t i = 0; i < 37; ++i)
    {
        const auto model = b[i] < 0.0f ? 0.0f : b[i];
        const auto q = model / a[i];
        const auto power = a[i] * a[i] - model * model;
        // With a = 0.5 and a model of 0.3, q is 0.6: the plain difference gives 0.2 * 0.6 = 0.12
        // and the power difference 0.4 * 0.4 = 0.16, together 0.28. The quotient is used only when
        // a exceeds a model of at least 0, so a is then positive.
        ASSERT_EQ (difference[i], a[i] > model ? (a[i] - model) * q + std::sqrt (power > 0.0f ? power : 0.0f) * (1.0f - q) : 0.0f);
        ASSERT_EQ (spectrum[2 * i], i < 3 ? 0.5f : 0.5f + a[i] * b[i]);
        ASSERT_EQ (spectrum[2 * i + 1], i < 3 ? 0.5f : 0.5f + a[i] * c[i]);
        ASSERT_EQ (samples[i], (a[i] - 0.125f) * b[i]);
        ASSERT_EQ (scaled[i], samples[i] * 0.25f);
        ASSERT_EQ (scaledOnly[i], scaled[i]) << "without writing the windowed frame back";
        sum += static_cast<double> (a[i]);
    }

    // The kernel may add in another order than this loop, so the two sums agree only up to
    // rounding.
    EXPECT_NEAR (kernels::sumInDouble (a.data(), 37), sum, 1.0e-12);

    // A NaN magnitude is not greater than its model and so gives 0, as does a magnitude of 1 under
    // a model of 2.
    const float withNaN[] = { std::numeric_limits<float>::quiet_NaN(), 1.0f };
    const float zeros[] = { 0.0f, 2.0f };
    float out[2];
    kernels::residualMagnitudes (out, withNaN, zeros, 2);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.0f);

    // The DC bin's model is its signed real part: a silent bin under a model
    // a little below 0 leaves 0, not 0 / 0, through either path.
    std::vector<float> silent (9, 0.0f), slightlyNegative (9, -1.0e-12f), left (9, 1.0f);
    // Nine values place this one after a whole group of eight. Its model counts as 0, so q is 0
    // and the square root of 0.25 returns the full 0.5.
    silent[8] = 0.5f;
    kernels::residualMagnitudes (left.data(), silent.data(), slightlyNegative.data(), 9);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (left[i], 0.0f) << "bin " << i;
    EXPECT_EQ (left[8], 0.5f) << "a bin the model leaves whole";
}
} // namespace
