#include "dsp/functions/ShapingFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
namespace functions = velqo::dsp::utilities::functions;

TEST (HannKernel, CentreNeighboursAndZeros)
{
    EXPECT_EQ (functions::hannKernel (0.0f), 1.0f);
    EXPECT_EQ (functions::hannKernel (1.0f), 0.5f);
    EXPECT_EQ (functions::hannKernel (-1.0f), 0.5f);

    for (const auto d : { 2.0f, -2.0f, 3.0f, -3.0f })
        EXPECT_NEAR (functions::hannKernel (d), 0.0f, 1.0e-6f) << d;

    // sinc (pi / 2) + 0.5 sinc (-pi / 2) + 0.5 sinc (3 pi / 2) = 4 / (3 pi) x 2
    EXPECT_NEAR (functions::hannKernel (0.5f), 8.0f / (3.0f * juce::MathConstants<float>::pi), 1.0e-6f);

    for (const auto d : { 0.1f, 0.37f, 0.999f, 1.001f, 1.6f, 2.5f })
        EXPECT_EQ (functions::hannKernel (d), functions::hannKernel (-d)) << d;
}

TEST (HannKernel, IsTheHannWindowsResponseAtAnOffset)
{
    // |sum w[n] e^(-2 pi i d n / N)| / (N / 2) for a long periodic Hann window.
    constexpr int size = 4096;

    for (double d = 0.0; d <= 3.0; d += 0.125)
    {
        std::complex<double> sum;

        for (int n = 0; n < size; ++n)
        {
            const auto w = 0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * n / size));
            sum += w * std::polar (1.0, -juce::MathConstants<double>::twoPi * d * n / size);
        }

        EXPECT_NEAR (functions::hannKernel (static_cast<float> (d)), std::abs (sum) / (size / 2.0), 1.0e-3) << "offset " << d;
    }
}

TEST (HannKernelTable, FollowsTheFunctionOverItsRange)
{
    auto worstInMainLobe = 0.0f;
    auto worst = 0.0f;

    for (int i = 0; i <= 60000; ++i)
    {
        const auto x = -3.0f + 6.0f * static_cast<float> (i) / 60000.0f;
        const auto error = std::abs (functions::lookupHannKernel (x) - functions::hannKernel (x));
        worst = std::max (worst, error);

        if (std::abs (x) < 1.9f)
            worstInMainLobe = std::max (worstInMainLobe, error);
    }

    // Linear interpolation over steps of 6 / 4095: within a few 1e-6 where the
    // kernel is smooth, a little more at the kinks of its zeros at 2 and 3.
    EXPECT_LT (worstInMainLobe, 1.0e-5f);
    EXPECT_LT (worst, 2.0e-4f);
    EXPECT_EQ (functions::tableSize, 4096);
    EXPECT_NEAR (functions::hannKernelTable (0.0f), 1.0f, 1.0e-5f);
    EXPECT_NEAR (functions::hannKernelTable (-1.0f), 0.5f, 1.0e-5f);
}
} // namespace
