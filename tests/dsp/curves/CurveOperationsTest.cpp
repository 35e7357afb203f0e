/*
 * Tests the free functions that read, reshape and combine curves: evaluation, inversion, shifting,
 * skewing, closing, mixing and conversion to staircases. A curve is a list of points in ascending
 * x over 0 to 1, and two points with the same x form a vertical step. Expected points are worked
 * out by hand for small curves, while larger ones are checked for properties: ascending order, the
 * size limit and agreement with valueAt. Calls wrapped in withoutAllocations must also do their
 * work without allocating.
 */
#include "dsp/curves/CurveOperations.h"
#include "support/AllocationGuard.h"

#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace velqo::utilities;
using velqo::test::expectCurveNear;
using velqo::test::isAscending;
using velqo::test::withoutAllocations;

/** A periodic curve (equal ends) with an interior bump. */
const Curve bump { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } };
/** A staircase: 0.2 up to 0.5, then 0.8. */
const Curve staircase { { 0.0f, 0.2f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 1.0f, 0.8f } };

// floor rounds towards minus infinity, so negative input wraps upwards: -0.25 gives 0.75, where
// truncation would leave -0.25.
float wrap01 (float x) { return x - std::floor (x); }

//==============================================================================
TEST (CurveEvaluation, InterpolatesLinearlyAndHoldsTheEnds)
{
    const Curve ramp { { 0.0f, 0.0f }, { 0.25f, 1.0f }, { 1.0f, 0.25f } };

    // The curve is held by reference, so the curves named in the table must outlive it.
    struct Case { const Curve& curve; float x; float expected; };
    const Curve empty;
    const Curve single { { 0.4f, 0.7f } };
    const Curve late { { 0.5f, 0.3f }, { 0.75f, 0.6f } };

    // On the ramp, 0.625 is halfway from (0.25, 1.0) to (1.0, 0.25), which gives 0.625. Exactly on
    // the staircase's jump the earlier level 0.2 counts, and just after it 0.8. An empty curve
    // reads 0, and positions outside the points take the nearest end's value.
    const Case cases[] {
        { ramp, 0.0f, 0.0f },    { ramp, 0.125f, 0.5f },  { ramp, 0.25f, 1.0f },
        { ramp, 0.625f, 0.625f }, { ramp, 1.0f, 0.25f },
        { staircase, 0.25f, 0.2f }, { staircase, 0.5f, 0.2f }, { staircase, 0.5001f, 0.8f },
        { empty, 0.5f, 0.0f },   { single, 0.0f, 0.7f },  { single, 1.0f, 0.7f },
        { late, 0.0f, 0.3f },    { late, 0.625f, 0.45f }, { late, 1.0f, 0.6f },
    };

    withoutAllocations ([&]
    {
        for (const auto& c : cases)
            EXPECT_NEAR (valueAt (c.curve, c.x), c.expected, 1.0e-6f) << "x = " << c.x << " on " << ::testing::PrintToString (c.curve);
    });
}

//==============================================================================
TEST (CurveOperations, FindNearestValuePrefersTheEarlierOfEquals)
{
    struct Case { float value; CurveGrid grid; float expected; };
    // 0.5 is equally far from 0.25 and 0.75, so the first wins. An empty grid gives 0, not the
    // value itself. The last grid is out of order, so the search may not rely on sorting.
    const Case cases[] {
        { 0.5f, { 0.25f, 0.75f }, 0.25f },
        { 0.6f, { 0.25f, 0.75f }, 0.75f },
        { 0.9f, { 0.3f }, 0.3f },
        { 0.9f, {}, 0.0f },
        { -1.0f, { 0.5f, 0.0f, 1.0f }, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (findNearestValue (c.value, c.grid), c.expected) << "value " << c.value;
}

TEST (CurveOperations, InvertMirrorsAboutTheMiddleOrBelowThePeak)
{
    withoutAllocations ([]
    {
        const Curve curve { { 0.0f, 0.2f }, { 0.5f, 0.6f }, { 1.0f, 1.0f } };

        auto mirrored = curve;
        invertCurve (mirrored, 1.0f);
        expectCurveNear (mirrored, { { 0.0f, 0.8f }, { 0.5f, 0.4f }, { 1.0f, 0.0f } });

        // The amount blends between the curve and its mirror image. Halfway, y and 1 - y average
        // to 0.5 whatever y was, so the curve goes flat.
        auto flat = curve;
        invertCurve (flat, 0.5f);
        expectCurveNear (flat, { { 0.0f, 0.5f }, { 0.5f, 0.5f }, { 1.0f, 0.5f } });

        // Here the mirror is peak - y with a peak of 0.6: 0.1 becomes 0.5, the peak itself 0 and
        // 0.3 stays. Half the amount gives (0.1 + 0.5) / 2 = 0.3, flat at half the peak.
        const Curve low { { 0.0f, 0.1f }, { 0.5f, 0.6f }, { 1.0f, 0.3f } };
        auto peaked = low;
        invertCurveAroundPeak (peaked, 1.0f);
        expectCurveNear (peaked, { { 0.0f, 0.5f }, { 0.5f, 0.0f }, { 1.0f, 0.3f } });

        auto half = low;
        invertCurveAroundPeak (half, 0.5f);
        expectCurveNear (half, { { 0.0f, 0.3f }, { 0.5f, 0.3f }, { 1.0f, 0.3f } });

        auto untouched = low;
        invertCurve (untouched, 0.0f);
        invertCurveAroundPeak (untouched, 0.0f);
        // Compared exactly: an amount of 0 must not even add rounding errors.
        EXPECT_EQ (untouched, low);
    });
}

//==============================================================================
TEST (CurveShift, MovesThePeakAndInterpolatesTheSeam)
{
    auto shifted = bump;
    withoutAllocations ([&] { shiftCurve (shifted, 0.25f, false); });

    // The old ends both land on 0.25 and merge into one point, since they are equal. The new ends
    // take the value the bump had at 0.75, which is 0.5.
    expectCurveNear (shifted, { { 0.0f, 0.5f }, { 0.25f, 0.0f }, { 0.75f, 1.0f }, { 1.0f, 0.5f } });
}

TEST (CurveShift, IsACircularShiftForAnyAmount)
{
    // Both ends are 0.3, so the curve joins up with itself and the shift creates no jump at the
    // old seam.
    const Curve periodic { { 0.0f, 0.3f }, { 0.2f, 0.9f }, { 0.45f, 0.1f }, { 0.7f, 0.6f }, { 1.0f, 0.3f } };

    for (const auto amount : { 0.1f, 0.33f, 0.5f, 0.8f, 0.95f, -0.25f, 1.3f, -1.6f })
    {
        auto shifted = periodic;
        withoutAllocations ([&] { shiftCurve (shifted, amount, false); });

        ASSERT_FALSE (shifted.empty());
        EXPECT_EQ (shifted.front().x, 0.0f);
        EXPECT_EQ (shifted.back().x, 1.0f);
        EXPECT_TRUE (isAscending (shifted)) << ::testing::PrintToString (shifted);

        const auto fraction = wrap01 (amount);

        for (int i = 0; i <= 100; ++i)
        {
            const auto x = static_cast<float> (i) / 100.0f;
            // Looks up where each x came from. With an amount of 0.1, x = 0.3 reads the original
            // at 0.2, which is 0.9. Amounts outside 0 to 1 count by their fraction, so 1.3 acts as
            // 0.3 and -1.6 as 0.4.
            EXPECT_NEAR (valueAt (shifted, x), valueAt (periodic, wrap01 (x - fraction)), 1.0e-4f)
                << "amount " << amount << " at x " << x;
        }
    }
}

TEST (CurveShift, WholeNumbersLeaveTheCurve)
{
    // 5.0e-8 is not whole but too small to matter; it must also return the curve untouched, with
    // no seam points added.
    for (const auto amount : { 0.0f, 1.0f, -2.0f, 5.0e-8f })
    {
        auto shifted = bump;
        shiftCurve (shifted, amount, false);
        EXPECT_EQ (shifted, bump) << "amount " << amount;
    }
}

TEST (CurveShift, StepCurvesKeepTheirStepsAndEndLevels)
{
    auto shifted = staircase;
    shiftCurve (shifted, 0.25f, true);
    // The staircase ends at 0.8 but starts at 0.2, so its old seam becomes a real jump down at
    // 0.25. The original jump moves from 0.5 to 0.75.
    expectCurveNear (shifted, { { 0.0f, 0.8f }, { 0.25f, 0.8f }, { 0.25f, 0.2f }, { 0.75f, 0.2f }, { 0.75f, 0.8f }, { 1.0f, 0.8f } });

    // The step lands on the seam: it starts the curve instead.
    const Curve late { { 0.0f, 0.2f }, { 0.75f, 0.2f }, { 0.75f, 0.8f }, { 1.0f, 0.8f } };
    auto seam = late;
    shiftCurve (seam, 0.25f, true);
    expectCurveNear (seam, { { 0.0f, 0.8f }, { 0.25f, 0.8f }, { 0.25f, 0.2f }, { 1.0f, 0.2f } });
}

TEST (CurveShift, NeverOverfillsAFullCurve)
{
    Curve full;

    for (std::size_t i = 0; i < Curve::capacity(); ++i)
        full.push_back ({ static_cast<float> (i) / 255.0f, static_cast<float> (i % 7) / 7.0f });

    // Shifting can call for an extra point at the seam, and a full curve has no room for one.
    withoutAllocations ([&] { shiftCurve (full, 0.3f, false); });
    EXPECT_LE (full.size(), Curve::capacity());
    EXPECT_TRUE (isAscending (full));
}

//==============================================================================
TEST (CurveOperations, SkewBendsXTowardOneEnd)
{
    const Curve curve { { 0.0f, 0.1f }, { 0.5f, 0.2f }, { 1.0f, 0.3f } };

    auto high = curve;
    skewCurve (high, 1.0f, 0.9f);
    // The exponent is 1 - 1.0 * 0.9 = 0.1, which pushes 0.5 up to about 0.933. Only x moves; the
    // ends and all y values stay.
    expectCurveNear (high, { { 0.0f, 0.1f }, { std::pow (0.5f, 0.1f), 0.2f }, { 1.0f, 0.3f } });
    EXPECT_NEAR (high[1].x, 0.933f, 1.0e-3f);

    auto low = curve;
    skewCurve (low, -0.5f, 0.9f);
    // Negative skew works from the other end, as 1 - (1 - x) to the power 1 - 0.5 * 0.9 = 0.55, so
    // 0.5 falls to about 0.317.
    expectCurveNear (low, { { 0.0f, 0.1f }, { 1.0f - std::pow (0.5f, 0.55f), 0.2f }, { 1.0f, 0.3f } });

    auto none = curve;
    skewCurve (none, 0.0f, 0.9f);
    EXPECT_EQ (none, curve);
}

TEST (CurveOperations, CloseCurveSpansTheUnitRange)
{
    struct Case { const char* name; Curve curve; bool clamp; Curve expected; };
    // Clamping extends the first and last levels out to 0 and 1. Without it the curve counts as
    // periodic, so a missing end copies the opposite one, or, when both are missing, both take the
    // value on the line across the seam. A curve that already has both ends gains no points.
    const Case cases[] {
        { "clamped", { { 0.2f, 0.4f }, { 0.6f, 0.8f } }, true, { { 0.0f, 0.4f }, { 0.2f, 0.4f }, { 0.6f, 0.8f }, { 1.0f, 0.8f } } },
        { "periodicStart", { { 0.2f, 0.4f }, { 1.0f, 0.8f } }, false, { { 0.0f, 0.8f }, { 0.2f, 0.4f }, { 1.0f, 0.8f } } },
        { "periodicEnd", { { 0.0f, 0.4f }, { 0.6f, 0.8f } }, false, { { 0.0f, 0.4f }, { 0.6f, 0.8f }, { 1.0f, 0.4f } } },
        // The seam runs from (0.8, 0.8) to (1.2, 0.4): 0.6 at x = 1.
        { "periodicBoth", { { 0.2f, 0.4f }, { 0.8f, 0.8f } }, false, { { 0.0f, 0.6f }, { 0.2f, 0.4f }, { 0.8f, 0.8f }, { 1.0f, 0.6f } } },
        { "closed", { { 0.0f, 0.4f }, { 1.0f, 0.8f } }, false, { { 0.0f, 0.4f }, { 1.0f, 0.8f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto closed = c.curve;
        closeCurve (closed, c.clamp);

        // Sizes must match before the loop indexes both curves with one counter.
        ASSERT_EQ (closed.size(), c.expected.size()) << ::testing::PrintToString (closed);

        for (std::size_t i = 0; i < closed.size(); ++i)
        {
            EXPECT_NEAR (closed[i].x, c.expected[i].x, 1.0e-6f);
            EXPECT_NEAR (closed[i].y, c.expected[i].y, 1.0e-6f);
        }
    }

    // A full curve has no room for end points, so it is left open and unchanged instead of losing
    // a point.
    Curve full;

    for (std::size_t i = 0; i < Curve::capacity(); ++i)
        full.push_back ({ 0.1f + static_cast<float> (i) / 1000.0f, 0.5f });

    const auto before = full;
    closeCurve (full, true);
    EXPECT_EQ (full, before);
}

//==============================================================================
struct PadCurves
{
    Curve a { { 0.0f, 0.0f }, { 1.0f, 0.0f } };
    Curve b { { 0.0f, 1.0f }, { 1.0f, 1.0f } };
    // Only C and D have inner points, at different x, so a mix has to gather positions from
    // several curves.
    Curve c { { 0.0f, 0.2f }, { 0.5f, 0.6f }, { 1.0f, 0.2f } };
    Curve d { { 0.0f, 0.8f }, { 0.25f, 0.4f }, { 1.0f, 0.8f } };
};

TEST (CurveMix, CornersGiveOneCurveAndTheCentreTheMean)
{
    const PadCurves pad;

    struct Case { float x, y; const Curve& single; };
    const Case corners[] { { 0.0f, 1.0f, pad.a }, { 1.0f, 1.0f, pad.b }, { 0.0f, 0.0f, pad.c }, { 1.0f, 0.0f, pad.d } };

    // At a corner the other three curves have no weight, yet their positions still appear: even
    // the flat curve A comes back with four points.
    for (const auto& corner : corners)
    {
        Curve mixed;
        withoutAllocations ([&] { mixed = mixCurves (pad.a, pad.b, pad.c, pad.d, corner.x, corner.y, false); });

        // Every distinct x of the four curves appears once.
        expectCurveNear (mixed, { { 0.0f, valueAt (corner.single, 0.0f) },
                                  { 0.25f, valueAt (corner.single, 0.25f) },
                                  { 0.5f, valueAt (corner.single, 0.5f) },
                                  { 1.0f, valueAt (corner.single, 1.0f) } });
    }

    const auto centre = mixCurves (pad.a, pad.b, pad.c, pad.d, 0.5f, 0.5f, false);
    ASSERT_EQ (centre.size(), 4u);

    for (const auto& point : centre)
    {
        // At x = 0.25 this is (0 + 1 + 0.4 + 0.4) / 4 = 0.45.
        const auto mean = (valueAt (pad.a, point.x) + valueAt (pad.b, point.x)
                           + valueAt (pad.c, point.x) + valueAt (pad.d, point.x)) / 4.0f;
        EXPECT_NEAR (point.y, mean, 1.0e-6f) << "x = " << point.x;
    }
}

TEST (CurveMix, KeepsStepsAndHoldsShortCurvesAtTheirEnds)
{
    const Curve flat { { 0.0f, 0.5f }, { 1.0f, 0.5f } };
    const Curve part { { 0.25f, 0.3f }, { 0.5f, 0.9f } };
    const Curve empty;

    // Half A (the staircase), half B (the short curve).
    const auto mixed = mixCurves (staircase, part, flat, empty, 0.5f, 1.0f, false);
    // The jump at 0.5 survives as two points: (0.2 + 0.9) / 2 = 0.55 before it and (0.8 + 0.9) / 2
    // = 0.85 after it. Outside its own points the short curve holds 0.3 and 0.9, so x = 0 gives
    // (0.2 + 0.3) / 2 = 0.25.
    expectCurveNear (mixed, { { 0.0f, 0.25f }, { 0.25f, 0.25f }, { 0.5f, 0.55f }, { 0.5f, 0.85f }, { 1.0f, 0.85f } });

    // All of C and D, with D empty: the empty curve counts as 0.
    const auto lower = mixCurves (flat, flat, flat, empty, 0.5f, 0.0f, false);
    expectCurveNear (lower, { { 0.0f, 0.25f }, { 1.0f, 0.25f } });

    // Only when all four are empty is the mix empty too.
    EXPECT_TRUE (mixCurves (empty, empty, empty, empty, 0.3f, 0.3f, false).empty());
}

TEST (CurveMix, StepModeChangesValueOnlyAtJumps)
{
    const Curve ramp { { 0.0f, 0.0f }, { 0.3f, 0.6f }, { 1.0f, 1.0f } };
    const auto mixed = mixCurves (staircase, ramp, ramp, ramp, 0.0f, 1.0f, true);

    for (std::size_t i = 1; i < mixed.size(); ++i)
    {
        if (mixed[i].x != mixed[i - 1].x)
        {
            EXPECT_EQ (mixed[i].y, mixed[i - 1].y) << "point " << i;
        }
    }

    // The ramp has no weight here, but its position 0.3 remains as a point on the staircase's
    // lower level.
    expectCurveNear (mixed, { { 0.0f, 0.2f }, { 0.3f, 0.2f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 1.0f, 0.8f } });
}

TEST (CurveMix, ClampsAndStopsAtCapacity)
{
    auto many = [] (float offset)
    {
        Curve curve;

        // The offsets interleave the four curves, so hardly any positions coincide: 4 * 199 plus
        // the shared end makes 797, far more than a curve can hold. The level 2.0 lies above the
        // range, so the mix has to clamp it to 1.
        for (int i = 0; i < 200; ++i)
            curve.push_back ({ offset + static_cast<float> (i) / 200.0f, 2.0f });

        // Gives all four curves the same last position, which must survive although the capacity
        // runs out long before it.
        curve.back().x = 1.0f;
        return curve;
    };

    const auto a = many (0.0f), b = many (0.001f), c = many (0.002f), d = many (0.003f);
    Curve mixed;
    withoutAllocations ([&] { mixed = mixCurves (a, b, c, d, 0.5f, 0.5f, false); });

    EXPECT_EQ (mixed.size(), Curve::capacity());
    EXPECT_EQ (mixed.back().x, 1.0f) << "the last position survives";
    EXPECT_TRUE (isAscending (mixed));

    for (const auto& point : mixed)
        EXPECT_EQ (point.y, 1.0f);
}

//==============================================================================
TEST (CurveSteps, LevelsBecomeAStaircase)
{
    const Curve levels { { 0.0f, 0.1f }, { 0.3f, 0.5f }, { 0.6f, 0.9f }, { 1.0f, 0.4f } };
    Curve steps;
    withoutAllocations ([&] { steps = makeStepCurve (levels); });

    // Each level holds from its own x to the next one's, so four levels give six points. The last
    // level starts at x = 1, has no width and never shows: 0.9 runs to the end.
    expectCurveNear (steps, { { 0.0f, 0.1f }, { 0.3f, 0.1f }, { 0.3f, 0.5f }, { 0.6f, 0.5f }, { 0.6f, 0.9f }, { 1.0f, 0.9f } });
}

TEST (CurveSteps, CrowdedLevelsAreThinnedAway)
{
    // The level 0.5 lasts only from 0.3 to 0.31: its step goes and the level before runs on.
    const Curve levels { { 0.0f, 0.1f }, { 0.3f, 0.5f }, { 0.31f, 0.7f }, { 0.6f, 0.9f }, { 0.995f, 0.2f }, { 1.0f, 0.4f } };
    const auto steps = makeStepCurve (levels);

    // front and back below need a curve that is not empty.
    ASSERT_GE (steps.size(), 2u);
    EXPECT_EQ (steps.front().x, 0.0f);
    EXPECT_EQ (steps.back().x, 1.0f);
    EXPECT_TRUE (isAscending (steps));

    // Neighbours are either the two halves of a jump, with exactly the same x, or at least the
    // default distance of 0.02 apart.
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_TRUE (steps[i].x == steps[i - 1].x || steps[i].x - steps[i - 1].x >= 0.02f)
            << "crowded points at " << i << " in " << ::testing::PrintToString (steps);

    // The level started 0.005 before the end is gone, the one before it reaches x = 1.
    EXPECT_NEAR (valueAt (steps, 0.999f), 0.9f, 1.0e-6f);
    EXPECT_NEAR (valueAt (steps, 0.1f), 0.1f, 1.0e-6f);
    EXPECT_NEAR (valueAt (steps, 0.7f), 0.9f, 1.0e-6f);
}

TEST (CurveSteps, TheThinningDistanceIsTheCallers)
{
    // Steps 0.03 apart survive the default 0.02 but not the 0.04 of an editor at GUI scale 2.
    const Curve levels { { 0.0f, 0.1f }, { 0.5f, 0.5f }, { 0.53f, 0.7f }, { 1.0f, 0.4f } };
    const auto fine = makeStepCurve (levels);
    const auto coarse = makeStepCurve (levels, 0.04f);

    EXPECT_NEAR (valueAt (fine, 0.515f), 0.5f, 1.0e-6f);
    // Two ends plus two points for each of the jumps at 0.5 and 0.53. The coarse curve must lose
    // at least one of these.
    EXPECT_EQ (fine.size(), 6u);
    EXPECT_LT (coarse.size(), fine.size());

    for (std::size_t i = 1; i < coarse.size(); ++i)
        EXPECT_TRUE (coarse[i].x == coarse[i - 1].x || coarse[i].x - coarse[i - 1].x >= 0.04f) << ::testing::PrintToString (coarse);
}

TEST (CurveSteps, AStaircaseOfManyLevelsStaysWithinCapacity)
{
    Curve levels;

    // The levels lie about 0.004 apart, far closer than the default 0.02. Without thinning they
    // would need nearly two points each, more than a curve can hold.
    for (std::size_t i = 0; i < Curve::capacity(); ++i)
        levels.push_back ({ static_cast<float> (i) / 255.0f, static_cast<float> (i % 2) });

    Curve steps;
    withoutAllocations ([&] { steps = makeStepCurve (levels); });

    EXPECT_LE (steps.size(), Curve::capacity());
    EXPECT_EQ (steps.back().x, 1.0f);
    EXPECT_TRUE (isAscending (steps));
}

TEST (CurveSteps, ThinCurveRemovesCrowdedPointsAndPinsTheEnds)
{
    const Curve curve { { 0.005f, 0.1f }, { 0.01f, 0.2f }, { 0.5f, 0.5f }, { 0.51f, 0.55f }, { 0.52f, 0.6f }, { 0.99f, 0.8f } };
    const auto thinned = thinCurve (curve, false, 0.02f);
    // Of the crowded points at the start the later level, 0.2, is kept and moved to x = 0. The
    // point at 0.51 goes, while 0.52 is far enough from 0.5 to stay. 0.99 is moved to 1.
    expectCurveNear (thinned, { { 0.0f, 0.2f }, { 0.5f, 0.5f }, { 0.52f, 0.6f }, { 1.0f, 0.8f } });

    // A curve of two points is returned as it is, however close they lie, and its ends are not
    // pinned.
    const Curve two { { 0.3f, 0.1f }, { 0.31f, 0.2f } };
    EXPECT_EQ (thinCurve (two, false, 0.02f), two);
}

TEST (CurveSteps, RemoveStepLetsTheEarlierLevelRunOn)
{
    Curve steps { { 0.0f, 0.1f }, { 0.3f, 0.1f }, { 0.3f, 0.5f }, { 0.6f, 0.5f }, { 0.6f, 0.9f }, { 1.0f, 0.9f } };

    // Index 2 is the point where the level 0.5 begins. That level's two points go, and the end of
    // the level before moves from 0.3 to 0.6.
    EXPECT_TRUE (removeStep (steps, 2));
    expectCurveNear (steps, { { 0.0f, 0.1f }, { 0.6f, 0.1f }, { 0.6f, 0.9f }, { 1.0f, 0.9f } });

    Curve tooShort { { 0.0f, 0.1f }, { 1.0f, 0.1f } };
    // Two points hold no step to remove, and index 9 lies past the four points left in `steps`;
    // both calls must report false.
    EXPECT_FALSE (removeStep (tooShort, 0));
    EXPECT_FALSE (removeStep (steps, 9));
}

TEST (CurveOperations, InsertPointStopsAtCapacity)
{
    Curve curve { { 0.5f, 0.5f } };
    EXPECT_TRUE (insertPoint (curve, 0, { 0.0f, 0.2f }));
    expectCurveNear (curve, { { 0.0f, 0.2f }, { 0.5f, 0.5f } });

    // Fills the curve to its limit, so the next insert must refuse and leave the size alone.
    curve.resize (Curve::capacity());
    EXPECT_FALSE (insertPoint (curve, 0, { 0.0f, 0.2f }));
    EXPECT_EQ (curve.size(), Curve::capacity());
}

TEST (CurveOperations, NormaliseLogMapsTheRangeOntoTheUnit)
{
    struct Case { float x, low, high, expected; };
    // The result is log (x / low) / log (high / low), held within 0 to 1. For 1000 that is log 20
    // / log 400 = 0.5, as 400 is 20 squared. The last rows cover input without a usable logarithm
    // or span: x = 0, a range starting at 0, and a range of no width, where 2 lies above it and
    // gives 1.
    const Case cases[] {
        { 50.0f, 50.0f, 20000.0f, 0.0f }, { 20000.0f, 50.0f, 20000.0f, 1.0f },
        { 1000.0f, 50.0f, 20000.0f, std::log (20.0f) / std::log (400.0f) },
        { 10.0f, 50.0f, 20000.0f, 0.0f }, { 30000.0f, 50.0f, 20000.0f, 1.0f },
        { 0.0f, 50.0f, 20000.0f, 0.0f },
        { 0.5f, 0.0f, 1.0f, 0.0f }, { 2.0f, 1.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (normaliseLog (c.x, c.low, c.high), c.expected, 1.0e-6f) << c.x << " in " << c.low << ".." << c.high;
}
} // namespace
