/*
 * Pins how route and held-value texts are read into matrices and lists, and how edits to them are
 * written back as text. The readers and editors return optionals: an empty one means the text
 * could not be read or must not be written, which is a different answer from an empty matrix, an
 * empty list or the text "[]". Tables of cases therefore assert has_value against the expectation
 * before looking inside. Matrices are flattened by enabledCells into a short list, so that a case
 * can spell out its expected cells as literals.
 */
#include "dsp/modulation/slot/RoutingMatrix.h"
#include "dsp/modulation/slot/SlotText.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace velqo::dsp::modulation;

namespace
{
// Rows 0 to 9 exist. The case tables below use row 9 as the last one inside and row 10 as the
// first one outside, so they depend on this value.
constexpr std::size_t numRows = 10;

// The order here is row, output, depth, whereas a route in the text is [row, depth, output]: the
// text [9,-0.25,1] is the cell { 9, 1, -0.25f }.
struct EnabledCell
{
    std::size_t row;
    std::size_t output;
    float depth;
};

/** The enabled cells of a matrix, row by row. */
std::vector<EnabledCell> enabledCells (const RoutingMatrix& routes)
{
    // The list is sorted by row, then by output, whatever order the routes had in the text.
    // Expected lists with several cells must be written in that order.
    std::vector<EnabledCell> cells;

    for (std::size_t row = 0; row < routes.getNumRows(); ++row)
        for (std::size_t output = 0; output < RoutingMatrix::numColumns; ++output)
            if (routes.at (row, output).on)
                cells.push_back ({ row, output, routes.at (row, output).depth });

    return cells;
}

// Brackets are balanced, for example "[[]]" for a depth of 2, so the text is refused for its depth
// and not for a missing bracket.
std::string deeplyNested (int depth)
{
    return std::string (static_cast<size_t> (depth), '[') + std::string (static_cast<size_t> (depth), ']');
}
} // namespace

//==============================================================================
TEST (RoutingMatrix, NewCellsAreOffAtHalfDepthAndCopiesBetweenEqualSizesDoNotAllocate)
{
    RoutingMatrix source (numRows), destination (numRows);

    EXPECT_EQ (source.getNumRows(), numRows);
    EXPECT_EQ (source.at (9, 2), (RoutingMatrix::Cell { false, 0.5f }));
    // Row 10 and output 3 each lie one past the last index, while the other index is valid, so
    // both limits are tested separately.
    EXPECT_FALSE (source.contains (10, 0));
    EXPECT_FALSE (source.contains (0, 3));

    source.at (4, 1) = { true, -0.25f };

    // Both matrices already have ten rows, so the assignment can reuse the destination's storage.
    // Only the copy runs under the guard.
    velqo::test::withoutAllocations ([&] { destination = source; });

    EXPECT_EQ (destination, source);

    RoutingMatrix other (3);
    other = source; // another size: reallocates, allowed outside the audio thread
    EXPECT_EQ (other, source);
    // The row count comes along with the cells: the matrix made with 3 rows now has 10.
    EXPECT_EQ (other.getNumRows(), numRows);
}

//==============================================================================
TEST (RouteText, RoutesWrittenOneByOneReadBackAsTheSameMatrix)
{
    // Starts as an empty array rather than an empty text, because a route is only written into a
    // text that is a JSON array.
    juce::String text ("[]");

    // The rows are deliberately out of order, so that the order of the text (3, 9, 0) differs from
    // the order of the matrix (0, 3, 9). Each of the three outputs is used once.
    for (const auto& route : { EnabledCell { 3, 0, 0.5f }, EnabledCell { 9, 1, -0.25f }, EnabledCell { 0, 2, 0.1f } })
    {
        // Each result is the input of the next call, so the routes accumulate in one text.
        const auto written = setRouteInText (text, route.row, true, route.depth, static_cast<int> (route.output));
        ASSERT_TRUE (written.has_value());
        text = *written;
    }

    EXPECT_EQ (text, "[[3,0.5,0],[9,-0.25,1],[0,0.10000000149011612,2]]") << "floats as the double of the 32-bit value";

    const auto routes = routesFromText (text, numRows);
    ASSERT_TRUE (routes.has_value());

    const auto cells = enabledCells (*routes);
    ASSERT_EQ (cells.size(), 3u);
    EXPECT_EQ (cells[0].row, 0u);
    // The comparison can be exact: the long decimal in the text is the 32-bit value widened to a
    // double, and it narrows back to the same float.
    EXPECT_EQ (cells[0].depth, 0.1f);
    EXPECT_EQ (cells[1].row, 3u);
    EXPECT_EQ (cells[1].depth, 0.5f);
    EXPECT_EQ (cells[2].row, 9u);
    EXPECT_EQ (cells[2].output, 1u);
    EXPECT_EQ (cells[2].depth, -0.25f);
    EXPECT_EQ (routes->at (1, 0), (RoutingMatrix::Cell { false, 0.5f })) << "cells the text does not list";
}

// The reader skips a route whose depth is an integer, so a depth of 1.0 written as 1 would be lost
// when the text is read back.
TEST (RouteText, WholeDepthsKeepTheirFractionMark)
{
    const auto text = setRouteInText ("[]", 3, true, 1.0f, 0);
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, "[[3,1.0,0]]");
}

//==============================================================================
struct RouteTextCase
{
    const char* description;
    std::string text;
    bool readable;                      // false: not JSON, the caller keeps its routes
    std::vector<EnabledCell> expected;  // when readable
};

// Carries one case per run, so each row of the table below is reported as a test of its own.
class BadRouteText : public ::testing::TestWithParam<RouteTextCase>
{
};

TEST_P (BadRouteText, ReadsOnlyWellFormedRoutesInsideTheMatrix)
{
    const auto& testCase = GetParam();
    // Declared outside the macro, whose statement runs in a scope of its own, so that the result
    // can be examined afterwards.
    std::optional<RoutingMatrix> routes;

    EXPECT_NO_THROW (routes = routesFromText (juce::String (testCase.text), numRows)) << testCase.description;

    ASSERT_EQ (routes.has_value(), testCase.readable) << testCase.description;

    if (! routes.has_value())
        return;

    const auto cells = enabledCells (*routes);
    // Equal sizes must be established first, since the loop indexes both lists with one counter.
    ASSERT_EQ (cells.size(), testCase.expected.size()) << testCase.description;

    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        EXPECT_EQ (cells[i].row, testCase.expected[i].row) << testCase.description;
        EXPECT_EQ (cells[i].output, testCase.expected[i].output) << testCase.description;
        EXPECT_EQ (cells[i].depth, testCase.expected[i].depth) << testCase.description;
    }
}

// Two outcomes are kept apart. Text that is JSON but holds no usable route gives a matrix with all
// cells off, as "42" does; text that is not JSON, or is nested too deep, gives nothing. Within an
// array each element is judged alone: of null, {}, [1,0.25,1], "x" and [[1]], only the third sets
// a cell. The number's form counts as well as its value, so row 2.0 and depth 1 are both skipped.
// A depth of 1e300 exceeds the float range and would become infinite.
INSTANTIATE_TEST_SUITE_P (
    RouteText,
    BadRouteText,
    ::testing::Values (
        RouteTextCase { "a float depth enables", "[[3,1.0,0]]", true, { { 3, 0, 1.0f } } },
        RouteTextCase { "an integer depth is skipped", "[[3,1,0]]", true, {} },
        RouteTextCase { "a negative row is rejected", "[[-1,0.5,0]]", true, {} },
        RouteTextCase { "a row at the row count is outside", "[[10,0.5,0]]", true, {} },
        RouteTextCase { "the last row is inside", "[[9,0.5,2]]", true, { { 9, 2, 0.5f } } },
        RouteTextCase { "a huge row is outside", "[[18446744073709551615,0.5,0]]", true, {} },
        RouteTextCase { "a row beyond 64 bits is skipped", "[[1e30,0.5,0]]", true, {} },
        RouteTextCase { "a float row is skipped", "[[2.0,0.5,0]]", true, {} },
        RouteTextCase { "output 3 is outside", "[[2,0.5,3]]", true, {} },
        RouteTextCase { "a negative output is rejected", "[[2,0.5,-1]]", true, {} },
        RouteTextCase { "a depth infinite as a float is skipped", "[[2,1e300,0]]", true, {} },
        RouteTextCase { "a depth as text is skipped", "[[2,\"0.5\",0]]", true, {} },
        RouteTextCase { "four numbers are skipped", "[[2,0.5,0,7]]", true, {} },
        RouteTextCase { "two numbers are skipped", "[[2,0.5]]", true, {} },
        RouteTextCase { "a flat triple is not a route", "[3,0.5,0]", true, {} },
        RouteTextCase { "bad elements do not hide good ones", "[null,{},[1,0.25,1],\"x\",[[1]]]", true, { { 1, 1, 0.25f } } },
        RouteTextCase { "a later element for a cell wins", "[[1,0.25,0],[1,-0.75,0]]", true, { { 1, 0, -0.75f } } },
        RouteTextCase { "an object is JSON but not an array: all off", "{\"routes\":[[1,0.5,0]]}", true, {} },
        RouteTextCase { "a number is JSON but not an array: all off", "42", true, {} },
        RouteTextCase { "an unfinished array is not JSON", "[[1,0.5,0]", false, {} },
        RouteTextCase { "words are not JSON", "not json", false, {} },
        RouteTextCase { "an empty text is not JSON", "", false, {} },
        RouteTextCase { "nesting thousands deep is refused", deeplyNested (100000), false, {} }));

//==============================================================================
struct SetRouteCase
{
    const char* description;
    std::string text;
    std::size_t row;
    bool enabled;
    float depth;
    int output;
    std::optional<std::string> expected; // nothing: do not write
};

// The edit works on the text's elements and not on a matrix, so elements that are no routes
// survive it. No row count is passed in, which leaves the bounds to routesFromText.
TEST (RouteText, SettingARouteEditsTheTextOrLeavesItAlone)
{
    // A route is identified by row and output, not by depth. Enabling row 2, output 1 at -0.5 in
    // [[2,0.5,1],[4,0.25,0]] drops the old element and appends the new one, which leaves row 4
    // first. Matching is looser than reading: [2.0,0.5,1.0] can be removed as row 2, output 1,
    // although routesFromText skips a row written as a float.
    const SetRouteCase cases[] = {
        { "enabling appends", "[]", 2, true, 0.5f, 1, "[[2,0.5,1]]" },
        { "enabling an existing route moves it to the end", "[[2,0.5,1],[4,0.25,0]]", 2, true, -0.5f, 1, "[[4,0.25,0],[2,-0.5,1]]" },
        { "the same row from another output is another route", "[[2,0.5,1]]", 2, true, 0.75f, 0, "[[2,0.5,1],[2,0.75,0]]" },
        { "disabling removes the route", "[[2,0.5,1],[4,0.25,0]]", 2, false, 0.5f, 1, "[[4,0.25,0]]" },
        { "disabling a route the text lacks writes nothing", "[[4,0.25,0]]", 2, false, 0.5f, 1, std::nullopt },
        { "numbers are matched by value", "[[2.0,0.5,1.0]]", 2, false, 0.5f, 1, "[]" },
        { "elements of other shapes are kept", "[[7],\"x\"]", 1, true, 0.5f, 0, "[[7],\"x\",[1,0.5,0]]" },
        { "a text that is JSON but not an array is not written", "{}", 1, true, 0.5f, 0, std::nullopt },
        { "a text that is not JSON is not written", "[[", 1, true, 0.5f, 0, std::nullopt },
        { "a deeply nested text is not written", deeplyNested (5000), 1, true, 0.5f, 0, std::nullopt },
    };

    for (const auto& testCase : cases)
    {
        std::optional<juce::String> written;
        EXPECT_NO_THROW (written = setRouteInText (juce::String (testCase.text), testCase.row, testCase.enabled, testCase.depth, testCase.output))
            << testCase.description;

        // Removing the last route yields the text "[]", while removing an absent one yields
        // nothing, so the two must not be confused.
        ASSERT_EQ (written.has_value(), testCase.expected.has_value()) << testCase.description;

        if (written.has_value())
        {
            // Comparing whole texts also pins the element order and the way numbers are written.
            EXPECT_EQ (written->toStdString(), *testCase.expected) << testCase.description;
        }
    }
}

//==============================================================================
TEST (HeldText, HeldListsTakeFloatLiteralsUpToTheirCapacity)
{
    // An empty optional means the text is not JSON; an empty vector means it is JSON without
    // usable values.
    struct Case
    {
        const char* text;
        std::optional<std::vector<float>> outputs;
        std::optional<std::vector<float>> preRange;
    };

    // Outputs hold at most three values and the pre-range one; further values are dropped. Skipped
    // elements take up no place: in [0.5,1,0.25] the integer 1 is passed over and 0.25 becomes the
    // second output, and in [1e300,-0.5] the pre-range takes -0.5.
    const Case cases[] = {
        { "[0.5,1,0.25]", std::vector<float> { 0.5f, 0.25f }, std::vector<float> { 0.5f } },
        { "[0.1,0.2,0.3,0.4,0.5]", std::vector<float> { 0.1f, 0.2f, 0.3f }, std::vector<float> { 0.1f } },
        { "[1e300,-0.5]", std::vector<float> { -0.5f }, std::vector<float> { -0.5f } },
        { "[]", std::vector<float> {}, std::vector<float> {} },
        { "{\"a\":0.5}", std::vector<float> {}, std::vector<float> {} },
        { "[0.5", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
    };

    for (const auto& testCase : cases)
    {
        const auto outputs = heldOutputsFromText (juce::String (testCase.text));
        const auto preRange = heldPreRangeFromText (juce::String (testCase.text));

        ASSERT_EQ (outputs.has_value(), testCase.outputs.has_value()) << testCase.text;
        ASSERT_EQ (preRange.has_value(), testCase.preRange.has_value()) << testCase.text;

        if (outputs.has_value())
        {
            EXPECT_EQ (std::vector<float> (outputs->begin(), outputs->end()), *testCase.outputs) << testCase.text;
        }

        if (preRange.has_value())
        {
            EXPECT_EQ (std::vector<float> (preRange->begin(), preRange->end()), *testCase.preRange) << testCase.text;
        }
    }
}

TEST (HeldText, HoldSamplesIntoEmptyTextsKeepsFrozenOnesAndEmptiesBothWhenReleased)
{
    const HeldOutputs sampled { 0.25f, -0.5f };

    struct Case
    {
        const char* description;
        const char* outputsText;
        const char* preRangeText;
        bool holding;
        // The outputs text comes first, the pre-range text second. Nothing means that neither of
        // them changes.
        std::optional<std::pair<std::string, std::string>> expected;
    };

    // The outputs text decides. If it is an empty array, a hold samples; if it already has values,
    // they stay frozen. An unreadable pre-range text counts as empty and receives 0.75, but
    // outputs that are not an array stop the whole change, even on release.
    const Case cases[] = {
        { "a first hold samples", "[]", "[]", true, std::make_pair (std::string ("[0.25,-0.5]"), std::string ("[0.75]")) },
        { "a second hold keeps the frozen values", "[0.5]", "[0.125]", true, std::make_pair (std::string ("[0.5]"), std::string ("[0.125]")) },
        { "a pre-range text that is not an array starts empty", "[]", "oops", true, std::make_pair (std::string ("[0.25,-0.5]"), std::string ("[0.75]")) },
        { "releasing empties both", "[0.5]", "[0.125]", false, std::make_pair (std::string ("[]"), std::string ("[]")) },
        { "outputs that are not an array change nothing", "{}", "[]", true, std::nullopt },
        { "outputs that are not JSON change nothing", "[0.5", "[]", false, std::nullopt },
    };

    for (const auto& testCase : cases)
    {
        // The same sampled values are passed in every case, also on release, so the results differ
        // only through the two texts and the holding flag.
        const auto texts = heldTextsAfterHold (juce::String (testCase.outputsText), juce::String (testCase.preRangeText),
                                               testCase.holding, sampled, 0.75f);

        ASSERT_EQ (texts.has_value(), testCase.expected.has_value()) << testCase.description;

        if (texts.has_value())
        {
            EXPECT_EQ (texts->first.toStdString(), testCase.expected->first) << testCase.description;
            EXPECT_EQ (texts->second.toStdString(), testCase.expected->second) << testCase.description;
        }
    }
}
