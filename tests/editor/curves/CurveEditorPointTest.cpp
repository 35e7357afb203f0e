/*
 * Drives the editor with mouse gestures on single points and segments and compares the curve it
 * keeps with the curves it hands to its owner. A parameterised test covers the limits, grids and
 * modifier of a point drag. The other tests cover what surrounds a drag: plain clicks, curves set
 * by the owner meanwhile, an inactive editor and one too small to have a plot.
 */
#include "CurveEditorFixture.h"

using velqo::test::CurveEditorFixture;
using velqo::utilities::Curve;
using velqo::utilities::CurveGrid;

namespace
{
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

// One drag and the whole curve it must leave behind. An empty grid means no snapping on that axis,
// and positions are normalised, so from and to may lie outside 0 to 1.
struct PointDragCase
{
    const char* name;
    Curve curve;
    CurveGrid xGrid, yGrid;
    juce::ModifierKeys modifiers;
    juce::Point<float> from, to;
    Curve expected;
};

class CurveEditorPointDragTest : public CurveEditorFixture, public ::testing::WithParamInterface<PointDragCase>
{
};

TEST_P (CurveEditorPointDragTest, ASinglePointMovesWithinItsLimits)
{
    const auto& param = GetParam();
    editor.setCurve (param.curve);
    // setXGrid takes the grid for x and setGrid the one for y; they are easy to swap.
    editor.setXGrid (param.xGrid);
    editor.setGrid (param.yGrid);

    gesture (param.from, param.to, param.modifiers);

    // At least one delivery during the drag and one on release; only the flag tells the owner
    // which one is final.
    ASSERT_GE (deliveries.size(), 2u);
    EXPECT_TRUE (deliveries.front().dragging);
    EXPECT_FALSE (deliveries.back().dragging) << "the release finishes the edit";
    expectCurveNear (deliveries.back().curve, param.expected);
    expectCurveNear (editor.getCurve(), param.expected);
    EXPECT_FALSE (editor.isDragging());
}

// These curves are flat at 0.5, so a press at y = 0.5 on a point's x grabs that point, and a
// change in y stands out.
const Curve three { { 0.0f, 0.5f }, { 0.5f, 0.5f }, { 1.0f, 0.5f } };
const Curve four { { 0.0f, 0.5f }, { 0.3f, 0.5f }, { 0.6f, 0.5f }, { 1.0f, 0.5f } };
const Curve five { { 0.0f, 0.5f }, { 0.2f, 0.5f }, { 0.45f, 0.5f }, { 0.9f, 0.5f }, { 1.0f, 0.5f } };
const CurveGrid quarters { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };

// Neighbours bound x: a drag from 0.3 to 0.8 stops at 0.6, where the two points share an x and
// form a vertical edge. With a grid the limit is the last line before the neighbour: with one at
// 0.9, quarters allow 0.75. Otherwise the nearest line wins: 0.56 goes to 0.5, and y = 0.8 goes to
// 1 rather than 0.5. The end points keep x = 0 and x = 1, and y is held within 0 to 1.
INSTANTIATE_TEST_SUITE_P (
    Drags, CurveEditorPointDragTest,
    ::testing::Values (
        PointDragCase { "interiorMovesFreely", three, {}, {}, {}, { 0.5f, 0.5f }, { 0.4f, 0.8f }, { { 0, 0.5f }, { 0.4f, 0.8f }, { 1, 0.5f } } },
        PointDragCase { "firstMovesVerticallyOnly", three, {}, {}, {}, { 0.0f, 0.5f }, { 0.3f, 0.9f }, { { 0, 0.9f }, { 0.5f, 0.5f }, { 1, 0.5f } } },
        PointDragCase { "lastMovesVerticallyOnly", three, {}, {}, {}, { 1.0f, 0.5f }, { 0.7f, 0.1f }, { { 0, 0.5f }, { 0.5f, 0.5f }, { 1, 0.1f } } },
        PointDragCase { "ctrlKeepsX", three, {}, {}, ctrl, { 0.5f, 0.5f }, { 0.2f, 0.7f }, { { 0, 0.5f }, { 0.5f, 0.7f }, { 1, 0.5f } } },
        PointDragCase { "stopsAtItsRightNeighbour", four, {}, {}, {}, { 0.3f, 0.5f }, { 0.8f, 0.7f },
                        { { 0, 0.5f }, { 0.6f, 0.7f }, { 0.6f, 0.5f }, { 1, 0.5f } } },
        PointDragCase { "stopsAtItsLeftNeighbour", four, {}, {}, {}, { 0.6f, 0.5f }, { 0.1f, 0.3f },
                        { { 0, 0.5f }, { 0.3f, 0.5f }, { 0.3f, 0.3f }, { 1, 0.5f } } },
        PointDragCase { "stopsAtTheLastGridLineInside", five, quarters, {}, {}, { 0.45f, 0.5f }, { 0.95f, 0.6f },
                        { { 0, 0.5f }, { 0.2f, 0.5f }, { 0.75f, 0.6f }, { 0.9f, 0.5f }, { 1, 0.5f } } },
        PointDragCase { "snapsToTheXGrid", five, quarters, {}, {}, { 0.45f, 0.5f }, { 0.56f, 0.6f },
                        { { 0, 0.5f }, { 0.2f, 0.5f }, { 0.5f, 0.6f }, { 0.9f, 0.5f }, { 1, 0.5f } } },
        PointDragCase { "snapsToTheYGrid", three, {}, { 0.0f, 0.5f, 1.0f }, {}, { 0.5f, 0.5f }, { 0.5f, 0.8f },
                        { { 0, 0.5f }, { 0.5f, 1.0f }, { 1, 0.5f } } },
        PointDragCase { "clampsAboveTheTop", three, {}, {}, {}, { 0.5f, 0.5f }, { 0.5f, 1.6f }, { { 0, 0.5f }, { 0.5f, 1.0f }, { 1, 0.5f } } },
        PointDragCase { "clampsBelowTheBottom", three, {}, {}, {}, { 1.0f, 0.5f }, { 1.3f, -0.4f }, { { 0, 0.5f }, { 0.5f, 0.5f }, { 1, 0.0f } } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (CurveEditorFixture, APressAndReleaseOnASegmentSelectsOnlyWhileTheButtonIsDown)
{
    editor.setCurve (flatCurve (3));
    // x = 0.25 lies midway between points 0 and 1, so the press takes the segment and selects both
    // its ends.
    press ({ 0.25f, 0.5f });
    EXPECT_EQ (editor.getSelection(), (std::vector<std::size_t> { 0, 1 }));
    release ({ 0.25f, 0.5f });

    EXPECT_TRUE (editor.getSelection().empty());
    EXPECT_TRUE (deliveries.empty()) << "the owner is not told of a click";
    EXPECT_EQ (editor.getCurve(), flatCurve (3));
}

TEST_F (CurveEditorFixture, TheOwnersCurveIsIgnoredDuringADragAndTakenAfter)
{
    editor.setCurve (flatCurve (3));
    press ({ 0.5f, 0.5f });
    dragTo ({ 0.5f, 0.7f });
    // Taking this curve in mid-drag would make the point at index 1 the end point at y = 0.1; the
    // check below expects the dragged 0.7 instead.
    editor.setCurve (flatCurve (2, 0.1f));
    EXPECT_NEAR (editor.getCurve()[1].y, 0.7f, 1.0e-4f);

    dragTo ({ 0.5f, 0.8f });
    release ({ 0.5f, 0.8f });
    EXPECT_NEAR (editor.getCurve()[1].y, 0.8f, 1.0e-4f);

    editor.setCurve (flatCurve (2, 0.1f));
    EXPECT_EQ (editor.getCurve(), flatCurve (2, 0.1f));
}

TEST_F (CurveEditorFixture, AnInactiveEditorHandsEveryPressToItsOwner)
{
    editor.setCurve (flatCurve (3));
    editor.setActive (false);
    gesture ({ 0.5f, 0.5f }, { 0.5f, 0.9f });
    doubleClick ({ 0.3f, 0.3f });

    // The release is not counted: the gesture gives 3 calls and the double click 1.
    EXPECT_EQ (inactiveClicks, 4) << "press, two drag steps and the double click";
    EXPECT_TRUE (deliveries.empty());
    EXPECT_EQ (editor.getCurve(), flatCurve (3));
}

TEST_F (CurveEditorFixture, AnEditorWithoutPlotAreaIgnoresTheMouse)
{
    // The plot starts 8 pixels inside the editor on each side, so a width of 12 leaves none: 12 -
    // 16 is negative.
    editor.setBounds (0, 0, 12, 40);
    ASSERT_TRUE (editor.getPlotArea().isEmpty());
    press ({ 0.5f, 0.5f });
    dragTo ({ 0.5f, 0.9f });
    release ({ 0.5f, 0.9f });
    doubleClick ({ 0.5f, 0.5f });

    EXPECT_TRUE (deliveries.empty());
    // No curve was set in this test, so the default one must still be there.
    EXPECT_EQ (editor.getCurve(), velqo::gui::components::CurveEditor::getDefaultCurve());
}
} // namespace
