/*
 * Tests edits that involve more than one point: range selection, plateaus, group moves, double
 * clicks and step mode. A drag on empty space marks a range, and its release either selects points
 * or keeps the range pending, so that a second drag inside it can lift a plateau. Builders make
 * dense curves close to the limit of 64 points, where a plateau, point or step may be refused.
 * Deliveries to the owner are compared with whole expected curves, and the message shows whether
 * an edit was refused.
 */
#include "CurveEditorFixture.h"

#include "dsp/curves/CurveOperations.h"
#include "gui/skins/GUIScale.h"

using velqo::test::CurveEditorFixture;
using velqo::utilities::Curve;

namespace
{
/** A staircase of the given number of vertical edges, evenly spaced, its
    levels alternating 0.4 and 0.6: 2 + 2 edges points, each point an x
    distance of at least 1 / (edges + 1) from one neighbour, so that thinning
    keeps them all. */
Curve staircase (std::size_t edges)
{
    // Edge k leads from level k - 1 to level k, so odd steps lie at 0.6 and even ones at 0.4.
    const auto level = [] (std::size_t k) { return k % 2 == 0 ? 0.4f : 0.6f; };
    Curve curve { { 0.0f, level (0) } };
    for (std::size_t k = 1; k <= edges; ++k)
    {
        const auto x = static_cast<float> (k) / static_cast<float> (edges + 1);
        // Both points share x, the old level first and the new one second. One edge gives (0,
        // 0.4), (0.5, 0.4), (0.5, 0.6), (1, 0.6).
        curve.push_back ({ x, level (k - 1) });
        curve.push_back ({ x, level (k) });
    }
    curve.push_back ({ 1.0f, level (edges) });
    return curve;
}

/** 63 points that thinning keeps: 30 vertical edges at k / 35, then points
    at 0.9 and 1, with room for one more between them. */
Curve curveOf63()
{
    Curve curve { { 0.0f, 0.4f } };
    for (int k = 1; k <= 30; ++k)
    {
        // Odd edges rise and even ones fall, so the last, at 30 / 35 or about 0.857, ends at 0.4,
        // the level of the two closing points. The count is 1 + 60 + 2 = 63.
        curve.push_back ({ static_cast<float> (k) / 35.0f, k % 2 == 1 ? 0.4f : 0.6f });
        curve.push_back ({ static_cast<float> (k) / 35.0f, k % 2 == 1 ? 0.6f : 0.4f });
    }
    curve.push_back ({ 0.9f, 0.4f });
    curve.push_back ({ 1.0f, 0.4f });
    return curve;
}

// A range drag and what its release must leave: a selection, a pending range with its segment, or
// nothing. from may be greater than to, or lie outside the plot; pendingX is always given from
// left to right.
struct RangeCase
{
    const char* name;
    Curve curve;
    float from, to;   // x of a drag on empty space, at y = 0.9
    std::vector<std::size_t> selection;
    std::optional<std::pair<float, float>> pendingX;
    std::optional<std::pair<std::size_t, std::size_t>> segment;
};

class CurveEditorRangeTest : public CurveEditorFixture, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P (CurveEditorRangeTest, AReleasedRangeSelectsItsPointsOrIsKeptForAPlateau)
{
    const auto& param = GetParam();
    editor.setCurve (param.curve);
    press ({ param.from, 0.9f });
    dragTo ({ param.to, 0.9f });
    // The range exists while the button is down, even in the cases where the release keeps nothing
    // of it.
    ASSERT_TRUE (editor.getRangeSelection().has_value());
    release ({ param.to, 0.9f });

    EXPECT_EQ (editor.getSelection(), param.selection);
    EXPECT_EQ (editor.getPendingSegment(), param.segment);
    ASSERT_EQ (editor.getPendingRange().has_value(), param.pendingX.has_value());
    // Clicks outside the editor are watched exactly as long as a range is pending.
    EXPECT_EQ (editor.isWatchingClicksOutside(), param.pendingX.has_value());
    EXPECT_TRUE (deliveries.empty()) << "selecting changes no curve";
    EXPECT_EQ (editor.getCurve(), param.curve);

    if (const auto pending = editor.getPendingRange())
    {
        EXPECT_NEAR (pending->first.x, param.pendingX->first, 1.0e-4f);
        EXPECT_NEAR (pending->second.x, param.pendingX->second, 1.0e-4f);
        // The drag ran at y = 0.9, but the ends of the pending range take their y from the curve:
        // on ramp, x = 0.3 gives 0.1 + 0.6 * 0.3 = 0.28.
        EXPECT_NEAR (pending->first.y, velqo::utilities::valueAt (param.curve, pending->first.x), 1.0e-4f) << "P1 lies on the curve";
        EXPECT_NEAR (pending->second.y, velqo::utilities::valueAt (param.curve, pending->second.x), 1.0e-4f);
    }
}

const Curve ramp { { 0.0f, 0.1f }, { 1.0f, 0.7f } };
const Curve interior { { 0.0f, 0.5f }, { 0.3f, 0.2f }, { 0.4f, 0.5f }, { 0.5f, 0.8f }, { 1.0f, 0.5f } };
// Starts at x = 0.2, so there is no segment to the left of that.
const Curve late { { 0.2f, 0.5f }, { 1.0f, 0.5f } };

// Three interior points are selected in ascending order whichever way the drag ran. A single one,
// at 0.5 between 0.45 and 0.6, gives neither a selection nor a pending range. The first point does
// not count as interior: a drag from -0.2 to 0.3 is cut to 0 to 0.3 and stays pending on segment 0
// to 1. A width of 0.005, half a pixel, is dropped, and so is a range with no segment under its
// left end.
INSTANTIATE_TEST_SUITE_P (
    Ranges, CurveEditorRangeTest,
    ::testing::Values (RangeCase { "threeInteriorPoints", interior, 0.25f, 0.55f, { 1, 2, 3 }, std::nullopt, std::nullopt },
                       RangeCase { "backwardsOverThree", interior, 0.55f, 0.25f, { 1, 2, 3 }, std::nullopt, std::nullopt },
                       RangeCase { "oneInteriorPoint", interior, 0.45f, 0.6f, {}, std::nullopt, std::nullopt },
                       RangeCase { "emptyStretch", ramp, 0.3f, 0.6f, {}, std::pair { 0.3f, 0.6f }, std::pair<std::size_t, std::size_t> { 0, 1 } },
                       RangeCase { "overTheFirstPoint", ramp, -0.2f, 0.3f, {}, std::pair { 0.0f, 0.3f }, std::pair<std::size_t, std::size_t> { 0, 1 } },
                       RangeCase { "tooNarrow", ramp, 0.3f, 0.305f, {}, std::nullopt, std::nullopt },
                       RangeCase { "noSegmentUnderItsLeftEnd", late, 0.05f, 0.15f, {}, std::nullopt, std::nullopt },
                       RangeCase { "aCurveOfOnePoint", Curve { { 0.0f, 0.5f } }, 0.3f, 0.6f, {}, std::nullopt, std::nullopt }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (CurveEditorFixture, ADragInsideAPendingRangeLiftsAPlateauWithVerticalEdges)
{
    editor.setCurve (flatCurve (2));
    gesture ({ 0.3f, 0.9f }, { 0.6f, 0.9f });
    ASSERT_TRUE (editor.getPendingRange().has_value());

    // The press must fall inside 0.3 to 0.6 to lift the range. Moving up by 0.3 puts two points at
    // each end, one on the old curve at 0.5 and one at 0.8, so 2 points become 6.
    gesture ({ 0.45f, 0.5f }, { 0.45f, 0.8f });

    const Curve plateau { { 0, 0.5f }, { 0.3f, 0.5f }, { 0.3f, 0.8f }, { 0.6f, 0.8f }, { 0.6f, 0.5f }, { 1, 0.5f } };
    expectCurveNear (deliveries.back().curve, plateau);
    EXPECT_FALSE (deliveries.back().dragging);
    EXPECT_FALSE (editor.getPendingRange().has_value());
    EXPECT_FALSE (editor.isWatchingClicksOutside());
}

TEST_F (CurveEditorFixture, APressOutsideThePendingRangeDropsIt)
{
    editor.setCurve (flatCurve (2));
    gesture ({ 0.3f, 0.9f }, { 0.6f, 0.9f });
    // x = 0.8 lies outside the pending 0.3 to 0.6, and the press alone is no edit.
    press ({ 0.8f, 0.5f });
    release ({ 0.8f, 0.5f });
    EXPECT_FALSE (editor.getPendingRange().has_value());

    gesture ({ 0.3f, 0.9f }, { 0.6f, 0.9f });
    editor.setStepMode (true);
    EXPECT_FALSE (editor.getPendingRange().has_value()) << "a step-mode change drops it too";
}

TEST_F (CurveEditorFixture, APlateauPastTheLimitOfPointsIsRefusedWithTheMessage)
{
    // 62 points; between the edges at 9/31 and 10/31 the curve is flat at 0.6.
    widen();
    editor.setCurve (staircase (30));
    // 9 / 31 is about 0.290 and 10 / 31 about 0.323, so this range lies within one flat step and
    // holds no points.
    gesture ({ 0.295f, 0.9f }, { 0.318f, 0.9f });
    ASSERT_TRUE (editor.getPendingRange().has_value());

    // A plateau adds 4 points, and 62 + 4 = 66 exceeds 64, so the drag must leave the curve alone.
    gesture ({ 0.308f, 0.6f }, { 0.308f, 0.8f });

    EXPECT_EQ (editor.getCurve(), staircase (30));
    EXPECT_EQ (editor.getMessage(), "No more points may be added.");
    // Whatever is delivered meanwhile must still have the original number of points.
    for (const auto& delivery : deliveries)
        EXPECT_EQ (delivery.curve.size(), 62u);
}

TEST_F (CurveEditorFixture, ASelectedGroupMovesTogetherAndNoPointLeavesTheSquare)
{
    const Curve curve { { 0.0f, 0.5f }, { 0.3f, 0.2f }, { 0.4f, 0.5f }, { 0.5f, 0.8f }, { 1.0f, 0.5f } };
    editor.setCurve (curve);
    // Made at y = 0.95, clear of the points, so that it marks a range instead of grabbing one.
    gesture ({ 0.25f, 0.95f }, { 0.55f, 0.95f });
    ASSERT_EQ (editor.getSelection(), (std::vector<std::size_t> { 1, 2, 3 }));

    // Up by 0.5 and right by 0.02 from the middle point: y stops when the top point reaches 1.
    gesture ({ 0.4f, 0.5f }, { 0.42f, 1.0f });
    // The top point has only 0.2 left above 0.8, so all three rise by 0.2 and the group keeps its
    // shape; the move in x is not shortened with it.
    expectCurveNear (deliveries.back().curve, { { 0.0f, 0.5f }, { 0.32f, 0.4f }, { 0.42f, 0.7f }, { 0.52f, 1.0f }, { 1.0f, 0.5f } });
    EXPECT_TRUE (editor.getSelection().empty());

    // A drag on a segment moves its two points, here held by the left end in x.
    deliveries.clear();
    // After the first move the segment runs from (0, 0.5) to (0.32, 0.4), so (0.16, 0.45) is its
    // middle. The drag asks for +0.14 in x and -0.1 in y; the end point's fixed x cancels the
    // first for both points.
    gesture ({ 0.16f, 0.45f }, { 0.3f, 0.35f });
    const auto moved = deliveries.back().curve;
    EXPECT_NEAR (moved[0].x, 0.0f, 1.0e-4f);
    EXPECT_NEAR (moved[0].y, 0.4f, 1.0e-4f);
    EXPECT_NEAR (moved[1].x, 0.32f, 1.0e-4f);
    EXPECT_NEAR (moved[1].y, 0.3f, 1.0e-4f);
}

// One double click and its result. If expected is empty, refused decides the check: true wants the
// thinned input back, false wants just one more point.
struct DoubleClickCase
{
    const char* name;
    bool stepMode;
    Curve curve;
    std::vector<float> yGrid;
    juce::Point<float> at;
    Curve expected;   // empty: the curve as it was, thinned
    bool refused;
};

class CurveEditorDoubleClickTest : public CurveEditorFixture, public ::testing::WithParamInterface<DoubleClickCase>
{
};

TEST_P (CurveEditorDoubleClickTest, ADoubleClickAddsOrRemovesAndAlwaysDeliversTheCurve)
{
    const auto& param = GetParam();
    widen();
    editor.setStepMode (param.stepMode);
    editor.setCurve (param.curve);
    velqo::utilities::CurveGrid grid;
    for (const auto y : param.yGrid)
        grid.push_back (y);
    editor.setGrid (grid);

    doubleClick (param.at);

    // The owner gets exactly one finished delivery per double click, also when the edit was
    // refused or an end point was hit.
    ASSERT_EQ (deliveries.size(), 1u);
    EXPECT_FALSE (deliveries.back().dragging);
    // Even a refused edit delivers a thinned curve, so the input has to be thinned the same way
    // before the two are compared.
    const auto unchanged = velqo::utilities::thinCurve (param.curve, param.stepMode, velqo::gui::getCurveThinningDistance());

    if (! param.expected.empty())
        expectCurveNear (deliveries.back().curve, param.expected);
    else if (param.refused)
        expectCurveNear (deliveries.back().curve, unchanged);
    else
        EXPECT_EQ (deliveries.back().curve.size(), param.curve.size() + 1);
    // A message appears only on refusal; keeping an end point in place is not one.
    EXPECT_EQ (editor.getMessage().isNotEmpty(), param.refused);
}

const Curve steps { { 0.0f, 0.2f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 1.0f, 0.8f } };

// One point may be added to 63 but not to 64. A step costs two points, so in step mode a curve of
// 63 is already refused, as it would reach 65. Adding a step at (0.25, 0.6) puts a vertical edge
// at 0.25 and raises the old point (0.5, 0.2) to 0.6, which keeps the new step flat; removing it
// lowers that point to 0.2 again.
INSTANTIATE_TEST_SUITE_P (
    Clicks, CurveEditorDoubleClickTest,
    ::testing::Values (
        DoubleClickCase { "addsOnEmptySpace", false, CurveEditorFixture::flatCurve (2), {}, { 0.3f, 0.8f },
                          { { 0, 0.5f }, { 0.3f, 0.8f }, { 1, 0.5f } }, false },
        DoubleClickCase { "snapsToTheYGrid", false, CurveEditorFixture::flatCurve (2), { 0.0f, 0.5f, 1.0f }, { 0.3f, 0.7f },
                          { { 0, 0.5f }, { 0.3f, 0.5f }, { 1, 0.5f } }, false },
        DoubleClickCase { "removesAnInteriorPoint", false, CurveEditorFixture::flatCurve (3), {}, { 0.5f, 0.5f },
                          CurveEditorFixture::flatCurve (2), false },
        DoubleClickCase { "keepsAnEndPoint", false, CurveEditorFixture::flatCurve (3), {}, { 0.0f, 0.5f },
                          CurveEditorFixture::flatCurve (3), false },
        DoubleClickCase { "addsThe64thPoint", false, curveOf63(), {}, { 0.95f, 0.95f }, {}, false },
        DoubleClickCase { "refusesThe65thPoint", false, staircase (31), {}, { 0.3f, 0.95f }, {}, true },
        DoubleClickCase { "addsAStepInStepMode", true, steps, {}, { 0.25f, 0.6f },
                          { { 0, 0.2f }, { 0.25f, 0.2f }, { 0.25f, 0.6f }, { 0.5f, 0.6f }, { 0.5f, 0.8f }, { 1, 0.8f } }, false },
        DoubleClickCase { "removesAStepInStepMode", true,
                          { { 0, 0.2f }, { 0.25f, 0.2f }, { 0.25f, 0.6f }, { 0.5f, 0.6f }, { 0.5f, 0.8f }, { 1, 0.8f } }, {},
                          { 0.25f, 0.6f }, { { 0, 0.2f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 1, 0.8f } }, false },
        DoubleClickCase { "refusesAStepOnACurveOf63", true, curveOf63(), {}, { 0.95f, 0.95f }, {}, true }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// A drag on the staircase set in the test below, with edges at 0.4 and 0.7 and levels 0.2, 0.6 and
// 0.8.
struct StepDragCase
{
    const char* name;
    juce::Point<float> from, to;
    Curve expected;
};

class CurveEditorStepDragTest : public CurveEditorFixture, public ::testing::WithParamInterface<StepDragCase>
{
};

TEST_P (CurveEditorStepDragTest, StepDragsKeepTheStaircase)
{
    const auto& param = GetParam();
    editor.setStepMode (true);
    editor.setCurve ({ { 0.0f, 0.2f }, { 0.4f, 0.2f }, { 0.4f, 0.6f }, { 0.7f, 0.6f }, { 0.7f, 0.8f }, { 1.0f, 0.8f } });

    gesture (param.from, param.to);

    const auto curve = deliveries.back().curve;
    expectCurveNear (curve, param.expected);

    // The rule of step mode: a pair starting at an even index shares its y, and one starting at an
    // odd index shares its x. A drag that moved one point alone would break it.
    for (std::size_t m = 0; m + 1 < curve.size(); ++m)
        if (m % 2 == 0)
            EXPECT_FLOAT_EQ (curve[m].y, curve[m + 1].y) << "flat step at " << m;
        else
            EXPECT_FLOAT_EQ (curve[m].x, curve[m + 1].x) << "vertical edge at " << m;
}

// A corner moves two neighbours: from (0.4, 0.2) to (0.5, 0.3) takes point 2 along in x and point
// 0 in y, while point 2 stays at 0.6. A press between the levels, at (0.4, 0.4), takes the edge,
// and its change in y is ignored. The end points lift their step and ignore the change in x.
INSTANTIATE_TEST_SUITE_P (
    Steps, CurveEditorStepDragTest,
    ::testing::Values (
        StepDragCase { "firstPointLiftsTheFirstStep", { 0.0f, 0.2f }, { 0.2f, 0.4f },
                       { { 0, 0.4f }, { 0.4f, 0.4f }, { 0.4f, 0.6f }, { 0.7f, 0.6f }, { 0.7f, 0.8f }, { 1, 0.8f } } },
        StepDragCase { "aCornerMovesItsEdgeAndItsStep", { 0.4f, 0.2f }, { 0.5f, 0.3f },
                       { { 0, 0.3f }, { 0.5f, 0.3f }, { 0.5f, 0.6f }, { 0.7f, 0.6f }, { 0.7f, 0.8f }, { 1, 0.8f } } },
        StepDragCase { "anEdgeMovesInXOnly", { 0.4f, 0.4f }, { 0.6f, 0.5f },
                       { { 0, 0.2f }, { 0.6f, 0.2f }, { 0.6f, 0.6f }, { 0.7f, 0.6f }, { 0.7f, 0.8f }, { 1, 0.8f } } },
        StepDragCase { "lastPointLiftsTheLastStep", { 1.0f, 0.8f }, { 0.9f, 0.9f },
                       { { 0, 0.2f }, { 0.4f, 0.2f }, { 0.4f, 0.6f }, { 0.7f, 0.6f }, { 0.7f, 0.9f }, { 1, 0.9f } } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
