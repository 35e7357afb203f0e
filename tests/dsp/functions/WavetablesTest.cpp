/*
 * Checks eight waveform shapes, picked by index, in two forms: a direct function of the phase and
 * an interpolated table. Known values at the eighths of the cycle pin down the function, and the
 * table is then held against the function, more loosely where a corner falls between two points.
 * The last test covers indices and phases outside the range.
 */
#include "dsp/functions/Wavetables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace wavetables = velqo::dsp::utilities::wavetables;

namespace
{
constexpr float h = 0.70710678f; // sqrt (2) / 2

struct ShapeRow
{
    const char* name;
    int index;
    // At the phases 0, 1/8, 2/8, ... 8/8.
    std::array<float, 9> values;
    // How far the interpolated table may stray from the function at those phases.
    float tableTolerance;
};

// The triangle's peak at phase 0.25 falls at table position 1023.75, so it is interpolated from
// two lower neighbours and reads about 0.9996, which is inside the 1e-3 allowed.
const ShapeRow shapeRows[] = {
    { "Sine", 0, { 0.0f, h, 1.0f, h, 0.0f, -h, -1.0f, -h, 0.0f }, 1.0e-6f },
    { "Cosine", 1, { 1.0f, h, 0.0f, -h, -1.0f, -h, 0.0f, h, 1.0f }, 1.0e-6f },
    // The corners of the triangle fall between table points.
    { "Triangle", 2, { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f, 0.0f }, 1.0e-3f },
    { "Square", 3, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f }, 0.0f },
    { "Saw", 4, { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.75f, -1.0f }, 1.0e-6f },
    { "Ramp", 5, { -1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }, 1.0e-6f },
    { "Spike", 6, { 0.0f, 0.0625f, 1.0f, 0.0625f, 0.0f, -0.0625f, -1.0f, -0.0625f, 0.0f }, 2.0e-3f },
    { "Round", 7, { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f, 0.0f }, 1.0e-6f },
};
} // namespace

TEST (Wavetables, EveryShapeAtTheEighthsOfItsCycle)
{
    // A shape added without a row here fails at once and cannot go untested.
    ASSERT_EQ (std::size (shapeRows), static_cast<size_t> (wavetables::numShapes));

    for (const auto& row : shapeRows)
    {
        for (size_t i = 0; i < row.values.size(); ++i)
        {
            // Eighths are exact in float, so the last phase is 1 itself. It must give the end of
            // the cycle and not wrap: the saw starts at 1 and ends at -1.
            const auto phase = static_cast<float> (i) / 8.0f;
            const auto expected = row.values[i];
            EXPECT_NEAR (wavetables::evaluate (row.index, phase), expected, 1.0e-6f) << row.name << " at " << phase;

            // The square's jump at 0.5 lies between two table points: see below.
            if (row.index == 3 && i == 4)
                continue;

            EXPECT_NEAR (wavetables::lookup (row.index, phase), expected, row.tableTolerance + 1.0e-7f) << row.name << " table at " << phase;
        }
    }
}

TEST (Wavetables, SquareTableCrossesItsJumpHalfWay)
{
    // Phase 0.5 is position 2047.5, midway between a point at 1 and one at -1, so interpolation
    // gives 0 where the function itself gives 1.
    EXPECT_EQ (wavetables::lookup (3, 0.5f), 0.0f);
    EXPECT_EQ (wavetables::lookup (3, 0.25f), 1.0f);
    EXPECT_EQ (wavetables::lookup (3, 0.75f), -1.0f);
}

TEST (Wavetables, TablesFollowTheSmoothShapesEverywhere)
{
    // The sine's interpolation error is about (1 / 4095)^2 / 8 x (2 pi)^2.
    for (const int shape : { 0, 1, 4, 5, 7 })
    {
        // Shapes 2, 3 and 6 are left out, as their corners or jump would exceed the limit below.
        // For the sine the error estimate comes to about 3e-7.
        float worst = 0.0f;

        for (int i = 0; i <= 10000; ++i)
        {
            const auto phase = static_cast<float> (i) / 10000.0f;
            worst = std::max (worst, std::abs (wavetables::lookup (shape, phase) - wavetables::evaluate (shape, phase)));
        }

        EXPECT_LT (worst, 1.0e-6f) << "shape " << shape;
    }
}

TEST (Wavetables, TablesHoldTheShapeAtEveryPointAndRepeatTheLastAsGuard)
{
    for (int shape = 0; shape < wavetables::numShapes; ++shape)
    {
        const auto& table = wavetables::tables[static_cast<size_t> (shape)];

        // Points 2047 and 2048 lie on either side of the square's jump. Point 4095 is x = 1, where
        // interpolation also reads the guard entry after it.
        for (const int point : { 0, 1, 1000, 2047, 2048, 4094, 4095 })
        {
            const auto x = static_cast<float> (point) / 4095.0f;
            EXPECT_FLOAT_EQ (table.processSampleUnchecked (x), wavetables::evaluate (shape, x)) << "shape " << shape << " point " << point;
        }
    }
}

TEST (Wavetables, LookupOutsideItsRangeIsSafe)
{
    EXPECT_EQ (wavetables::lookup (-1, 0.25f), 0.0f);
    EXPECT_EQ (wavetables::lookup (wavetables::numShapes, 0.25f), 0.0f);
    EXPECT_EQ (wavetables::evaluate (wavetables::numShapes, 0.25f), 0.0f);

    // Phases are clamped to 0..1; NaN reads as 0.
    EXPECT_FLOAT_EQ (wavetables::lookup (5, -0.5f), -1.0f);
    // Shape 5 rises from -1 to 1, so the value itself shows which end a phase was clamped to.
    EXPECT_FLOAT_EQ (wavetables::lookup (5, 1.5f), 1.0f);
    EXPECT_FLOAT_EQ (wavetables::lookup (5, std::numeric_limits<float>::quiet_NaN()), -1.0f);
}
