/*
 * Checks the skew and knob curves by value and by property. A table pins applySkew at chosen
 * points, and the later tests sweep values and skews to check that the ends stay put, the order is
 * kept and opposite skews undo one another. The expected numbers fit one formula, (40^v - 1) / 39,
 * which is the curve at skew 0 and, inverted, at skew 1. The shared skew list feeds several
 * sweeps, so a change to it alters more than one test.
 */
#include "dsp/modulation/ModulationCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace velqo::dsp::modulation;

namespace
{
// 0.5 is left out because the bend test needs a strict difference from the input, and at 0.5 the
// value is unchanged. The entries pair up around the middle (0.05 with 0.95, 0.49 with 0.51), so
// the inverse test takes each pair in both orders.
constexpr float skews[] = { 0.0f, 0.05f, 0.1f, 0.25f, 0.4f, 0.49f, 0.51f, 0.6f, 0.75f, 0.9f, 0.95f, 1.0f };

//==============================================================================
struct SkewCase
{
    float value;
    float skew;
    bool mapFromBipolar;
    float expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// SkewCase; otherwise a failure prints the raw bytes.
void PrintTo (const SkewCase& c, std::ostream* os)
{
    *os << "value " << c.value << ", skew " << c.skew << (c.mapFromBipolar ? ", mapped" : "") << " -> " << c.expected;
}

class SkewTable : public ::testing::TestWithParam<SkewCase>
{
};

TEST_P (SkewTable, GivesTheCurveValue)
{
    const auto& c = GetParam();
    // The tolerance is half a unit of the table's fourth decimal, which is where the expected
    // values are rounded.
    EXPECT_NEAR (applySkew (c.value, c.skew, c.mapFromBipolar), c.expected, 5.0e-5f);
}

// 0.5 at skew 1 is log (1 + 39 * 0.5) / log (40) = 0.8188. When mapped, 0.0 first becomes 0.5,
// bends to 0.8188 and returns as 2 * 0.8188 - 1 = 0.6376. Tests are named by index because a test
// name can't hold the dots and minus signs of the values.
INSTANTIATE_TEST_SUITE_P (ModulationCurves,
                          SkewTable,
                          ::testing::Values (
                              // Without mapping: bent up above 0.5, down below, sign kept.
                              SkewCase { 0.5f, 1.0f, false, 0.8188f },
                              SkewCase { 0.5f, 0.0f, false, 0.1365f },
                              SkewCase { 0.5f, 0.75f, false, 0.7863f },
                              SkewCase { 0.5f, 0.25f, false, 0.1809f },
                              SkewCase { 0.25f, 0.9f, false, 0.6264f },
                              SkewCase { -0.5f, 1.0f, false, -0.8188f },
                              SkewCase { -0.5f, 0.0f, false, -0.1365f },
                              // Mapped from bipolar: -1..1 bent as one range.
                              SkewCase { 0.0f, 1.0f, true, 0.6376f },
                              SkewCase { 0.5f, 1.0f, true, 0.8485f },
                              SkewCase { -0.5f, 1.0f, true, 0.2876f },
                              SkewCase { 1.0f, 0.9f, true, 1.0f },
                              SkewCase { -1.0f, 0.9f, true, -1.0f },
                              // No skew: unchanged, also when mapping is asked for.
                              SkewCase { 0.3f, 0.5f, false, 0.3f },
                              SkewCase { -0.7f, 0.5f, true, -0.7f },
                              SkewCase { 2.5f, 0.5f, true, 2.5f }),
                          [] (const auto& testCase) { return std::to_string (testCase.index); });

//==============================================================================
TEST (ModulationCurves, NoSkewReturnsEveryValueExactly)
{
    // A step of 1/16 is exact in binary, so the loop meets 0 and both ends precisely. It also
    // covers values beyond -1..1.
    for (auto v = -1.5f; v <= 1.5f; v += 0.0625f)
    {
        EXPECT_EQ (applySkew (v, 0.5f, false), v);
        EXPECT_EQ (applySkew (v, 0.5f, true), v);
    }
}

TEST (ModulationCurves, EndsStayFixedForEverySkew)
{
    for (const auto s : skews)
    {
        EXPECT_EQ (applySkew (0.0f, s, false), 0.0f) << "skew " << s;
        EXPECT_NEAR (applySkew (1.0f, s, false), 1.0f, 1.0e-6f) << "skew " << s;
        EXPECT_NEAR (applySkew (-1.0f, s, false), -1.0f, 1.0e-6f) << "skew " << s;
        EXPECT_NEAR (applySkew (-1.0f, s, true), -1.0f, 1.0e-6f) << "skew " << s;
        // The tolerance is doubled because going back to -1..1 multiplies a rounding error by two.
        EXPECT_NEAR (applySkew (1.0f, s, true), 1.0f, 2.0e-6f) << "skew " << s;
    }
}

TEST (ModulationCurves, SkewBendsTheRightWayAndKeepsOrder)
{
    for (const auto s : skews)
    {
        auto previous = applySkew (0.0f, s, false);

        // The sweep stays between 0 and 1, as the fixed ends would fail the strict comparisons
        // below.
        for (auto v = 0.05f; v < 1.0f; v += 0.05f)
        {
            const auto r = applySkew (v, s, false);
            EXPECT_GT (r, previous) << "rising, skew " << s << " value " << v;

            if (s > 0.5f)
                EXPECT_GT (r, v) << "bent up, skew " << s << " value " << v;
            else
                EXPECT_LT (r, v) << "bent down, skew " << s << " value " << v;

            EXPECT_FLOAT_EQ (applySkew (-v, s, false), -r) << "mirrored about 0";
            previous = r;
        }
    }
}

TEST (ModulationCurves, SkewsEquallyFarFromTheMiddleAreInverses)
{
    for (const auto s : skews)
        for (auto v = 0.0f; v <= 1.0f; v += 0.05f)
            EXPECT_NEAR (applySkew (applySkew (v, s, false), 1.0f - s, false), v, 2.0e-5f) << "skew " << s << " value " << v;
}

TEST (ModulationCurves, SkewThatIsNotANumberLeavesTheValue)
{
    EXPECT_EQ (applySkew (0.3f, std::numeric_limits<float>::quiet_NaN(), false), 0.3f);
    EXPECT_EQ (applySkew (0.3f, std::numeric_limits<float>::infinity(), true), 0.3f);
}

//==============================================================================
TEST (ModulationCurves, UnipolarMappingTakesMinusOneToOneOntoZeroToOne)
{
    struct Case
    {
        float bipolar, unipolar;
    };

    // These inputs and results are exact in binary, so (x + 1) / 2 can be compared without a
    // tolerance: -0.5 gives 0.25.
    for (const auto& c : { Case { -1.0f, 0.0f }, Case { -0.5f, 0.25f }, Case { 0.0f, 0.5f }, Case { 0.5f, 0.75f }, Case { 1.0f, 1.0f } })
        EXPECT_EQ (mapToUnipolar (c.bipolar), c.unipolar) << c.bipolar;
}

TEST (ModulationCurves, KnobCurveOfBase40)
{
    struct Case
    {
        float normalised, curved;
    };

    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 0.25f, 0.0388427f }, Case { 0.5f, 0.1365271f }, Case { 0.75f, 0.3821900f }, Case { 1.0f, 1.0f } })
    {
        EXPECT_NEAR (knobCurve (c.normalised), c.curved, 1.0e-6f) << c.normalised;
        // The inverse is steep near 0, with a slope of about 10, and magnifies the rounding of the
        // listed values, hence the wider tolerance.
        EXPECT_NEAR (inverseKnobCurve (c.curved), c.normalised, 1.0e-5f) << c.curved;
    }

    // The strongest amount skew down is the knob curve itself.
    for (auto v = 0.0f; v <= 1.0f; v += 0.1f)
        EXPECT_NEAR (applySkew (v, 0.0f, false), knobCurve (v), 1.0e-6f);
}
} // namespace
