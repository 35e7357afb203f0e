#pragma once

#include "dsp/curves/Curve.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace velqo::utilities
{
/** Lets failures show curves as their points rather than as raw bytes. */
inline void PrintTo (const Curve& curve, std::ostream* stream)
{
    *stream << "{";

    for (std::size_t i = 0; i < curve.size(); ++i)
        *stream << (i == 0 ? " (" : ", (") << curve[i].x << ", " << curve[i].y << ")";

    *stream << " }";
}
} // namespace velqo::utilities

namespace velqo::test
{
/** Compares a curve point by point with a tolerance. */
inline void expectCurveNear (const utilities::Curve& actual,
                             const utilities::Curve& wanted,
                             float tolerance = 1.0e-5f)
{
    ASSERT_EQ (actual.size(), wanted.size()) << ::testing::PrintToString (actual);

    for (std::size_t i = 0; i < wanted.size(); ++i)
    {
        EXPECT_NEAR (actual[i].x, wanted[i].x, tolerance) << "point " << i << " of " << ::testing::PrintToString (actual);
        EXPECT_NEAR (actual[i].y, wanted[i].y, tolerance) << "point " << i << " of " << ::testing::PrintToString (actual);
    }
}

inline void expectCurveNear (const utilities::Curve& actual,
                             std::initializer_list<juce::Point<float>> expected,
                             float tolerance = 1.0e-5f)
{
    expectCurveNear (actual, utilities::Curve { expected }, tolerance);
}

/** True when x never decreases from point to point. */
inline bool isAscending (const utilities::Curve& curve)
{
    for (std::size_t i = 1; i < curve.size(); ++i)
        if (curve[i].x < curve[i - 1].x)
            return false;

    return true;
}
} // namespace velqo::test
