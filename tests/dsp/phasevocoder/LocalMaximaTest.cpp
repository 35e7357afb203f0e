/*
 * Checks the search for local maxima in a packed spectrum, and the kernel that computes bin
 * powers, against plain scalar code that takes one bin at a time. makeSpectrum builds repeatable
 * spectra full of ties and floor cases, and powerAt gives the reference power that search and
 * kernel must match exactly. A LocalMaxima is prepared once for the bin count; find() then marks
 * the maxima of a range, and isMaximum(), getPower() and isSingle() answer from that search until
 * the next one replaces it.
 */
#include "dsp/phasevocoder/LocalMaxima.h"
#include "dsp/phasevocoder/VectorKernels.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;

// Not a multiple of 8 or of 64 (300 = 4 * 64 + 44), so the last group and the last word are only
// partly filled.
constexpr int numBins = 300;
// A ratio of powers, not of magnitudes: 0.01 lies 20 dB below the strongest maximum.
constexpr float share = 0.01f;

/** A packed spectrum of numBins bins with neighbours of equal power, powers
    at the floor and just below it, and a spread of levels, so that every
    comparison has its edge case. */
std::vector<float> makeSpectrum (unsigned seed, float floor)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> level (0.0f, 1.0f);
    std::vector<float> packed (2 * numBins);

    for (int k = 0; k < numBins; ++k)
    {
        // The pair stored below is (0.6, +-0.8) times this magnitude, so the bin's power is the
        // magnitude squared, up to rounding: the floor itself at multiples of 23, 0.81 of it at
        // the other multiples of 31.
        const auto magnitude = k % 23 == 0 ? std::sqrt (floor) : (k % 31 == 0 ? 0.9f * std::sqrt (floor) : level (generator) * level (generator));
        packed[static_cast<size_t> (2 * k)] = magnitude * 0.6f;
        packed[static_cast<size_t> (2 * k + 1)] = (k % 2 == 0 ? 0.8f : -0.8f) * magnitude;

        // Two equal neighbours: neither is a maximum.
        if (k % 17 == 1 && k > 1)
        {
            packed[static_cast<size_t> (2 * k)] = packed[static_cast<size_t> (2 * k - 2)];
            packed[static_cast<size_t> (2 * k + 1)] = packed[static_cast<size_t> (2 * k - 1)];
        }
    }

    return packed;
}

float powerAt (const std::vector<float>& packed, int bin)
{
    const auto re = packed[static_cast<size_t> (2 * bin)], im = packed[static_cast<size_t> (2 * bin + 1)];
    return re * re + im * im;
}

/** The window test one bin at a time: the maxima of low .. high (neighbours
    read outside it too), the first `limit` of them counted, and how many
    come within `share` of the strongest. */
bool isSingleOneBinAtATime (const std::vector<float>& packed, int low, int high, float floor, int limit)
{
    // Filled in ascending bin order, so the limit drops the upper bins of the window even if they
    // are the strongest.
    std::vector<float> maxima;
    for (int bin = low; bin <= high; ++bin)
    {
        const auto power = powerAt (packed, bin);
        if (power > powerAt (packed, bin - 1) && power > powerAt (packed, bin + 1) && power >= floor
            && static_cast<int> (maxima.size()) < limit)
            maxima.push_back (power);
    }

    auto strongest = 0.0f;
    for (const auto power : maxima)
        strongest = std::max (strongest, power);

    // Without maxima the count is 0, so an empty window is single too. With a limit of 1 the
    // result is true for every window.
    return std::count_if (maxima.begin(), maxima.end(), [strongest] (float power) { return power >= share * strongest; }) <= 1;
}

TEST (LocalMaxima, AreTheBinsAboveBothNeighboursAndTheFloor)
{
    constexpr float floor = 1.0e-3f;
    const auto packed = makeSpectrum (1u, floor);
    fd::LocalMaxima maxima;
    maxima.prepare (numBins);

    // Ranges that start and end off every group of eight and every word of 64.
    for (const auto& [first, end] : { std::pair { 1, numBins - 1 }, std::pair { 3, 200 }, std::pair { 63, 130 }, std::pair { 64, 65 }, std::pair { 100, 100 } })
    {
        velqo::test::withoutAllocations ([&] { maxima.find (packed.data(), first, end, floor); });

        // Bins outside the range are checked as well: the same object serves all ranges, so a mark
        // left over from a wider range before would show here.
        for (int bin = 1; bin < numBins - 1; ++bin)
        {
            const auto power = powerAt (packed, bin);
            // The range is half open, but its edge bins are still compared with neighbours outside
            // it: in 3 .. 200, bin 3 must exceed bin 2.
            const auto expected = bin >= first && bin < end && power > powerAt (packed, bin - 1) && power > powerAt (packed, bin + 1) && power >= floor;
            ASSERT_EQ (maxima.isMaximum (bin), expected) << "range " << first << " .. " << end << ", bin " << bin;

            ASSERT_EQ (maxima.getPower (bin), expected ? power : 0.0f) << "bin " << bin;
        }
    }
}

TEST (LocalMaxima, AWindowHoldsOneSignificantMaximumAsCountedOneBinAtATime)
{
    for (const auto seed : { 2u, 3u, 4u })
        for (const auto floor : { 1.0e-8f, 0.05f })
        {
            auto packed = makeSpectrum (seed, floor);

            // One strong partial with weak neighbours and two close strong ones.
            for (const auto& [bin, magnitude] : { std::pair { 150, 4.0f }, std::pair { 152, 0.3f }, std::pair { 210, 3.0f }, std::pair { 214, 2.9f } })
            {
                // Bin 150 has power 16, which puts the threshold at 0.16, so the 0.09 of bin 152
                // does not count beside it. Bins 210 and 214 have 9 and 8.41, so a window that
                // counts both is not single.
                packed[static_cast<size_t> (2 * bin)] = magnitude;
                packed[static_cast<size_t> (2 * bin + 1)] = 0.0f;
            }

            fd::LocalMaxima maxima;
            maxima.prepare (numBins);
            maxima.find (packed.data(), 1, numBins - 1, floor);

            for (int low = 1; low < numBins - 1; ++low)
                for (int length = 0; length <= 40; ++length)
                    for (const auto limit : { 1, 2, 3, 16 })
                    {
                        // Inclusive, unlike the end given to find(). Length 0 gives high = low -
                        // 1, an empty window; the cap at numBins - 2 keeps the upper neighbour
                        // inside the spectrum.
                        const auto high = std::min (low + length - 1, numBins - 2);
                        bool single = false;
                        velqo::test::withoutAllocations ([&] { single = maxima.isSingle (low, high, share, limit); });
                        ASSERT_EQ (single, isSingleOneBinAtATime (packed, low, high, floor, limit))
                            << "seed " << seed << ", floor " << floor << ", bins " << low << " .. " << high << ", limit " << limit;
                    }
        }
}

TEST (LocalMaxima, OnlyTheLastSearchCounts)
{
    std::vector<float> packed (2 * numBins, 0.0f);
    packed[2 * 100] = 1.0f;
    packed[2 * 104] = 1.0f;

    fd::LocalMaxima maxima;
    maxima.prepare (numBins);
    maxima.find (packed.data(), 1, numBins - 1, 1.0e-8f);
    EXPECT_FALSE (maxima.isSingle (95, 110, share, 16)) << "two equal partials";

    // Starting at 102 leaves bin 104 as the only maximum, so the same window that held two now
    // holds one.
    maxima.find (packed.data(), 102, numBins - 1, 1.0e-8f);
    EXPECT_FALSE (maxima.isMaximum (100)) << "below the new range";
    EXPECT_TRUE (maxima.isSingle (95, 110, share, 16));

    maxima.find (packed.data(), 5, 5, 1.0e-8f);
    EXPECT_FALSE (maxima.isMaximum (104)) << "an empty range forgets the last";
}

TEST (VectorKernels, BinPowersAreTheScalarFormula)
{
    const auto packed = makeSpectrum (5u, 1.0e-4f);

    for (const auto& [first, end] : { std::pair { 0, numBins }, std::pair { 1, 2 }, std::pair { 3, 12 }, std::pair { 5, 30 } })
    {
        // No power can be negative, so -1 shows any write outside first .. end. It also shows that
        // powers are stored at the bin's own index, not counted from first.
        std::vector<float> powers (numBins, -1.0f);
        velqo::test::withoutAllocations ([&] { fd::kernels::binPowers (packed.data(), powers.data(), first, end); });

        for (int bin = 0; bin < numBins; ++bin)
            ASSERT_EQ (powers[static_cast<size_t> (bin)], bin >= first && bin < end ? powerAt (packed, bin) : -1.0f) << "bin " << bin;
    }
}
} // namespace
