/*
 * Checks a single-precision real FFT against slow double-precision DFTs written here, then checks
 * properties that need no reference. The parameterised tests take a size, fill an array with
 * seeded noise, transform it under an allocation guard and compare the result through a relative
 * norm. Forward output and inverse input share one packed layout of N floats: DC, Nyquist, then
 * real and imaginary pairs. The references cost about N squared steps, so they stop at 8192, while
 * the round trips need only the input scaled by N and go up to 65536. The plain tests at the end
 * cover bin placement, plan sharing and rejected sizes.
 */
#include "dsp/fft/RealFFT.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{
using velqo::dsp::fd::RealFFT;

// The same size and seed give the same values within one build, so a test can make its input a
// second time to prove that a transform left it alone.
std::vector<float> makeNoise (int size, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);

    std::vector<float> values (static_cast<size_t> (size));
    for (auto& value : values)
        value = distribution (generator);

    return values;
}

/** exp (sign * 2 pi i m / N) for m = 0 .. N-1, so that a plain DFT indexes it by (k * n) mod N. */
std::vector<std::complex<double>> makeTwiddles (int size, double sign)
{
    std::vector<std::complex<double>> twiddles (static_cast<size_t> (size));
    // Each angle is computed afresh; multiplying up from the previous factor would let rounding
    // errors grow with the size.
    for (int m = 0; m < size; ++m)
        twiddles[static_cast<size_t> (m)] = std::polar (1.0, sign * 2.0 * M_PI * m / size);

    return twiddles;
}

/** Plain double-precision forward DFT of a real signal, in the packed ordered layout. */
std::vector<double> referenceForward (const std::vector<float>& signal)
{
    const auto size = static_cast<int> (signal.size());
    const auto twiddles = makeTwiddles (size, -1.0);
    std::vector<double> packed (signal.size());

    // A real signal's bins above size / 2 are conjugates of those below, so these size / 2 + 1
    // bins hold everything. DC and Nyquist have no imaginary part, which is how the result fits in
    // exactly `size` numbers.
    for (int bin = 0; bin <= size / 2; ++bin)
    {
        std::complex<double> sum;
        size_t index = 0;

        for (int n = 0; n < size; ++n)
        {
            sum += static_cast<double> (signal[static_cast<size_t> (n)]) * twiddles[index];
            // Adding the bin and wrapping steps through (bin * n) mod N without forming the
            // product. For size 8 and bin 3 the index runs 0, 3, 6, 1, 4, 7, 2, 5.
            index = (index + static_cast<size_t> (bin)) % signal.size();
        }

        // At size 32, bin 3 goes to slots 6 and 7, but bin 16 would land on 32 and 33, past the
        // end. Its single real value takes slot 1 instead, which DC leaves free.
        if (bin == 0)
            packed[0] = sum.real();
        else if (bin == size / 2)
            packed[1] = sum.real();
        else
        {
            packed[static_cast<size_t> (2 * bin)] = sum.real();
            packed[static_cast<size_t> (2 * bin + 1)] = sum.imag();
        }
    }

    return packed;
}

/** Plain double-precision unscaled inverse DFT of a packed spectrum (of a real signal). */
std::vector<double> referenceInverse (const std::vector<float>& packed)
{
    const auto size = static_cast<int> (packed.size());
    const auto twiddles = makeTwiddles (size, 1.0);

    // The full Hermitian spectrum.
    std::vector<std::complex<double>> spectrum (packed.size());
    // DC and Nyquist have no mirrored partner, so they are set once here and the loop below runs
    // strictly between them.
    spectrum[0] = packed[0];
    spectrum[static_cast<size_t> (size / 2)] = packed[1];

    for (int bin = 1; bin < size / 2; ++bin)
    {
        const std::complex<double> value (packed[static_cast<size_t> (2 * bin)], packed[static_cast<size_t> (2 * bin + 1)]);
        spectrum[static_cast<size_t> (bin)] = value;
        // At size 8, bin 3 also fills bin 5. With this symmetry the imaginary parts of the sums
        // cancel apart from rounding, so keeping just the real part loses nothing.
        spectrum[static_cast<size_t> (size - bin)] = std::conj (value);
    }

    std::vector<double> signal (packed.size());

    for (int n = 0; n < size; ++n)
    {
        std::complex<double> sum;
        size_t index = 0;

        for (int bin = 0; bin < size; ++bin)
        {
            sum += spectrum[static_cast<size_t> (bin)] * twiddles[index];
            index = (index + static_cast<size_t> (n)) % packed.size();
        }

        signal[static_cast<size_t> (n)] = sum.real();
    }

    return signal;
}

/** ||actual - expected|| / ||expected||. */
template <typename Actual>
double relativeError (const Actual& actual, const std::vector<double>& expected)
{
    // One ratio for the whole array keeps the limit independent of the size and of the transform's
    // gain. The expected values set the length, since `actual` may be a bare pointer, and they
    // must not all be zero or the division has no meaning.
    double difference = 0.0, reference = 0.0;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto error = static_cast<double> (actual[i]) - expected[i];
        difference += error * error;
        reference += expected[i] * expected[i];
    }

    return std::sqrt (difference / reference);
}

constexpr double tolerance = 1.0e-5;

class RealFFTAgainstDFT : public ::testing::TestWithParam<int>
{
};

TEST_P (RealFFTAgainstDFT, ForwardMatchesThePackedDFT)
{
    const auto size = GetParam();
    RealFFT fft (size);

    const auto input = makeNoise (size, 1u);
    std::vector<float> output (input.size(), 0.0f);

    // The output array is created beforehand because a vector allocates; just the transform itself
    // runs under the guard.
    velqo::test::withoutAllocations ([&] { fft.forward (input.data(), output.data()); });

    EXPECT_LT (relativeError (output, referenceForward (input)), tolerance);
    EXPECT_EQ (input, makeNoise (size, 1u)) << "the input of an out-of-place transform was changed";
}

TEST_P (RealFFTAgainstDFT, InverseMatchesTheUnscaledInverseDFT)
{
    const auto size = GetParam();
    RealFFT fft (size);

    // Noise can stand directly for a spectrum: the two real-only bins have one slot each, so any N
    // real numbers describe the transform of some real signal.
    const auto input = makeNoise (size, 2u);
    std::vector<float> output (input.size(), 0.0f);

    velqo::test::withoutAllocations ([&] { fft.inverse (input.data(), output.data()); });

    EXPECT_LT (relativeError (output, referenceInverse (input)), tolerance);
    EXPECT_EQ (input, makeNoise (size, 2u)) << "the input of an out-of-place transform was changed";
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, RealFFTAgainstDFT, ::testing::Values (256, 512, 1024, 2048, 4096, 8192),
                          [] (const auto& testInfo) { return std::to_string (testInfo.param); });

class RealFFTRoundTrip : public ::testing::TestWithParam<int>
{
};

TEST_P (RealFFTRoundTrip, InPlaceForwardThenInverseGivesNTimesTheInput)
{
    const auto size = GetParam();
    RealFFT fft (size);

    const auto original = makeNoise (size, 3u);
    auto data = original;

    velqo::test::withoutAllocations ([&] {
        fft.forward (data.data());
        fft.inverse (data.data());
    });

    // Neither direction divides by N, so the pair returns N times the input: at size 32 a sample
    // of 0.5 comes back as 16.
    std::vector<double> expected (original.size());
    for (size_t i = 0; i < original.size(); ++i)
        expected[i] = static_cast<double> (original[i]) * size;

    EXPECT_LT (relativeError (data, expected), tolerance);
}

TEST_P (RealFFTRoundTrip, UnalignedArraysGiveTheSameResultAsAlignedOnes)
{
    const auto size = GetParam();
    RealFFT fft (size);

    const auto input = makeNoise (size, 4u);
    std::vector<float> aligned (input.size());
    fft.forward (input.data(), aligned.data());

    // One float past an allocation is never on a SIMD boundary.
    std::vector<float> shiftedInput (input.size() + 1), shiftedOutput (input.size() + 1);
    std::copy (input.begin(), input.end(), shiftedInput.begin() + 1);

    velqo::test::withoutAllocations ([&] {
        fft.forward (shiftedInput.data() + 1, shiftedOutput.data() + 1);
        // The result goes over the shifted input, which is no longer needed, while the shifted
        // spectrum stays in place for the comparison below.
        fft.inverse (shiftedOutput.data() + 1, shiftedInput.data() + 1);
    });

    // This comparison is exact, with no tolerance, so the forward transform must give
    // bit-identical values whatever the alignment.
    EXPECT_TRUE (std::equal (aligned.begin(), aligned.end(), shiftedOutput.begin() + 1));

    std::vector<double> expected (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        expected[i] = static_cast<double> (input[i]) * size;

    EXPECT_LT (relativeError (shiftedInput.data() + 1, expected), tolerance);
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, RealFFTRoundTrip,
                          ::testing::Values (32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536),
                          [] (const auto& testInfo) { return std::to_string (testInfo.param); });

TEST (RealFFT, PackedLayoutPutsDcAndNyquistFirst)
{
    constexpr int size = 32;
    RealFFT fft (size);

    // 0.25 DC + 0.5 at Nyquist + cos at bin 3 + sin at bin 5.
    std::vector<float> signal (size);
    for (int n = 0; n < size; ++n)
        signal[static_cast<size_t> (n)] = static_cast<float> (0.25 + 0.5 * ((n % 2) == 0 ? 1.0 : -1.0)
                                                              + std::cos (2.0 * M_PI * 3 * n / size)
                                                              + std::sin (2.0 * M_PI * 5 * n / size));

    fft.forward (signal.data());

    std::vector<float> expected (size, 0.0f);
    // A constant sums to itself times N, so 0.25 gives 8, and the Nyquist part gives 16 in the
    // same way. A unit cosine is split between bin 3 and its mirror at bin 29, which leaves 16 in
    // slot 6; the sine leaves -16 in slot 11.
    expected[0] = 0.25f * size;
    expected[1] = 0.5f * size;
    expected[2 * 3] = size / 2.0f;
    expected[2 * 5 + 1] = -size / 2.0f; // sin = (e^{i} - e^{-i}) / 2i: negative imaginary part

    // The limit is absolute here because most of the expected slots are zero and have no scale of
    // their own.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (signal[i], expected[i], 1.0e-4) << "at " << i;
}

TEST (RealFFT, InstancesOfOneSizeShareOnePlanPair)
{
    // A size no other test uses.
    constexpr int size = 96;
    // Plans made by earlier tests in the same process are still counted, so the checks compare
    // with this starting value and not with a fixed number.
    const auto before = RealFFT::getNumPlans();

    {
        RealFFT first (size);
        EXPECT_EQ (RealFFT::getNumPlans(), before + 1);

        RealFFT second (size);
        EXPECT_EQ (RealFFT::getNumPlans(), before + 1);
    }

    // The plans outlive their instances.
    RealFFT third (size);
    EXPECT_EQ (RealFFT::getNumPlans(), before + 1);
}

TEST (RealFFT, RejectsSizesWithoutAPackedLayout)
{
    // The layout needs separate DC and Nyquist bins, hence an even size of at least 2. The values
    // -2 and 0 are even, so a test for oddness alone would let them through.
    for (const auto size : { -2, 0, 1, 31 })
        EXPECT_THROW (RealFFT { size }, std::invalid_argument) << size;
}
} // namespace
