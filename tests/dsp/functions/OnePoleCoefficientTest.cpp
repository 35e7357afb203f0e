/*
 * Checks the mapping from a frequency, normalised so that 1 is Nyquist, to the coefficient of a
 * one-pole low-pass, and the lookup table that stands in for it. The ends are compared exactly,
 * the values between through the filter's magnitude response, and the table against the function
 * itself.
 */
#include "dsp/functions/OnePoleCoefficient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace functions = velqo::dsp::utilities::functions;

namespace
{
/** |H| of y += a (x - y) at the normalised frequency x (1 = Nyquist). */
double onePoleMagnitude (double a, double x)
{
    // This is the response of a one-sample delay, z^-1, which is why it multiplies the feedback
    // factor below.
    const auto z = std::polar (1.0, -juce::MathConstants<double>::pi * x);
    return std::abs (a / (1.0 - (1.0 - a) * z));
}
} // namespace

TEST (OnePoleCoefficient, EndsAndMiddle)
{
    EXPECT_EQ (functions::onePoleCoefficient (0.0f), 0.0f);
    EXPECT_EQ (functions::onePoleCoefficient (1.0f), 1.0f);
    // At x = 0.5 the delay is -i, so |H|^2 = a^2 / (1 + (1 - a)^2). Setting that to 1/2 gives a^2
    // + 2a - 2 = 0, whose positive root is sqrt (3) - 1.
    EXPECT_NEAR (functions::onePoleCoefficient (0.5f), std::sqrt (3.0) - 1.0, 1.0e-6);

    // Clamped outside 0..1.
    EXPECT_EQ (functions::onePoleCoefficient (-0.5f), 0.0f);
    EXPECT_EQ (functions::onePoleCoefficient (2.0f), 1.0f);
}

TEST (OnePoleCoefficient, PutsTheMinus3dBPointAtTheAskedFrequency)
{
    for (const float x : { 0.001f, 0.01f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.999f })
    {
        const auto a = static_cast<double> (functions::onePoleCoefficient (x));
        EXPECT_GT (a, 0.0) << x;
        EXPECT_LT (a, 1.0) << x;
        EXPECT_NEAR (onePoleMagnitude (a, static_cast<double> (x)), std::sqrt (0.5), 1.0e-5) << x;
    }
}

TEST (OnePoleCoefficient, TableFollowsTheFunction)
{
    for (int i = 0; i <= 1000; ++i)
    {
        // The table's last interval bridges the jump to 1 at x = 1.
        const auto x = 0.999f * static_cast<float> (i) / 1000.0f;
        EXPECT_NEAR (functions::lookupOnePoleCoefficient (x), functions::onePoleCoefficient (x), 1.0e-5f) << x;
    }

    EXPECT_EQ (functions::lookupOnePoleCoefficient (1.0f), 1.0f);
}
