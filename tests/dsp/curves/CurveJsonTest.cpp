/*
 * Tests the conversion of curves to and from a juce::var holding JSON text, a flat array in which
 * x and y alternate. Writing is checked by its exact text, and reading back by comparing bits, so
 * no precision may be lost on the way. A parameterised suite feeds the reader malformed values and
 * expects a failed result with a given message and an empty curve. The remaining tests mark the
 * edge of what is accepted: other float spellings, vertical steps, a full curve and an empty
 * array.
 */
#include "dsp/curves/CurveJson.h"

#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace
{
using velqo::utilities::Curve;
using velqo::utilities::curveToVar;
using velqo::utilities::varToCurve;

juce::String textOf (const Curve& curve)
{
    const auto value = curveToVar (curve);
    // The var must hold text, not an array object, because varToCurve accepts nothing but a
    // string.
    EXPECT_TRUE (value.isString());
    return value.toString();
}

bool sameBits (const Curve& a, const Curve& b)
{
    // Comparing bytes is stricter than ==, which treats 0.0 and -0.0 as equal. The sizes are
    // compared first, so memcmp never reads past the shorter curve.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (juce::Point<float>)) == 0;
}

/** n points as "[0.0,0.5,0.1,0.5,...]": ascending x, all floats. */
juce::String pointsText (int n)
{
    juce::String text ("[");

    // The x values run 0.0001, 0.0011, 0.0021 and so on. Four fixed decimals keep each one
    // distinct, ascending and written as a float.
    for (int i = 0; i < n; ++i)
        text << (i == 0 ? "" : ",") << juce::String (static_cast<double> (i) / 1000.0 + 0.0001, 4) << ",0.5";

    return text + "]";
}

TEST (CurveJson, WritesShortestRoundTripFloatsWithWholeNumbersKeptAsFloats)
{
    EXPECT_EQ (textOf ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }), "[0.0,0.5,1.0,0.5]");
    // 0.1f is widened to double before it is written, so the text shows the float's real value.
    // Whole numbers keep their ".0" because the reader turns integer literals down.
    EXPECT_EQ (textOf ({ { 0.1f, 1.0f } }), "[0.10000000149011612,1.0]");
    EXPECT_EQ (textOf ({}), "[]");
}

TEST (CurveJson, ReadsBackExactlyWhatItWrote)
{
    // The fixed seed gives the same curves on each run, so a failure can be repeated.
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    // Picks values that short decimals would lose: the smallest denormal, a third, and the float
    // just below 1.
    const Curve awkward { { 0.0f, std::numeric_limits<float>::denorm_min() }, { 1.0e-7f, 1.0f / 3.0f },
                          { 0.1f, std::nextafter (1.0f, 0.0f) }, { 1.0f, 0.0f } };

    std::vector<Curve> curves { {}, { { 0.0f, 0.5f }, { 1.0f, 0.5f } }, awkward };

    for (int round = 0; round < 50; ++round)
    {
        Curve curve;
        const auto size = std::uniform_int_distribution<std::size_t> (1, Curve::capacity()) (generator);

        // Dividing the index by the size keeps x ascending and below 1, as the reader requires.
        for (std::size_t i = 0; i < size; ++i)
            curve.push_back ({ static_cast<float> (i) / static_cast<float> (size), unit (generator) });

        curves.push_back (curve);
    }

    for (const auto& curve : curves)
    {
        const auto result = varToCurve (curveToVar (curve));
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (sameBits (result.getCurve(), curve)) << ::testing::PrintToString (curve);
    }
}

TEST (CurveJson, ReadsAnyFloatSpellingAndSteps)
{
    // Two points share x = 0.5. Ascending therefore allows equal neighbours, without which a
    // vertical step could not be stored.
    const auto result = varToCurve (juce::var (" [ 0.0 , 5e-1 , 0.5 , 0.25 , 0.5 , 0.75 , 1E0 , 0.5 ] "));
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    velqo::test::expectCurveNear (result.getCurve(), { { 0.0f, 0.5f }, { 0.5f, 0.25f }, { 0.5f, 0.75f }, { 1.0f, 0.5f } }, 0.0f);
}

//==============================================================================
struct RejectedText
{
    const char* name;
    juce::var value;
    const char* message;
    // Set for parser errors, where only the start of the message is fixed and the rest comes from
    // the JSON library.
    bool messageIsPrefix = false;
};

const char* const notAString = "varToCurve expects the juce::var to contain a string.";
const char* const notFloats = "varToCurve expects the juce::var to contain a string which is a json array of floats.";
const char* const oddCount = "varToCurve expects an even number of points.";
// The limit counts points, not numbers: 256 points are 512 array entries.
const char* const tooMany = "varToCurve expects at most 256 points.";
const char* const notFinite = "varToCurve expects finite float values.";
const char* const notAscending = "varToCurve expects points in ascending x.";

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo (const RejectedText& text, std::ostream* stream) { *stream << text.name; }

class VarToCurveRejects : public ::testing::TestWithParam<RejectedText> {};

TEST_P (VarToCurveRejects, WithItsMessageAndAnEmptyCurve)
{
    const auto& param = GetParam();
    const auto result = varToCurve (param.value);

    ASSERT_TRUE (result.failed());
    // A failed result must not carry the points read before the error.
    EXPECT_TRUE (result.getCurve().empty());

    if (param.messageIsPrefix)
    {
        EXPECT_TRUE (result.getErrorMessage().startsWith (param.message)) << result.getErrorMessage();
    }
    else
    {
        EXPECT_EQ (result.getErrorMessage(), juce::String (param.message));
    }
}

// The two kinds of overflow fail at different stages. 1e999 does not fit a double, so the parser
// throws; 1e300 parses but becomes infinite as a float and meets the finite check. The names
// double as test names, which GoogleTest limits to letters, digits and underscores and requires to
// be unique.
INSTANTIATE_TEST_SUITE_P (CurveJson, VarToCurveRejects, ::testing::Values (
    RejectedText { "number", juce::var (0.5), notAString },
    RejectedText { "void", juce::var(), notAString },
    RejectedText { "emptyText", juce::var (""), "Exception in varToCurve: [json.exception.parse_error", true },
    RejectedText { "truncated", juce::var ("[0.0,"), "Exception in varToCurve: [json.exception.parse_error", true },
    RejectedText { "trailingText", juce::var ("[0.0,0.5] x"), "Exception in varToCurve: [json.exception.parse_error", true },
    RejectedText { "overflowingLiteral", juce::var ("[0.0,1e999]"), "Exception in varToCurve: ", true },
    RejectedText { "object", juce::var ("{}"), notFloats },
    RejectedText { "loneNumber", juce::var ("0.5"), notFloats },
    RejectedText { "loneString", juce::var ("\"curve\""), notFloats },
    RejectedText { "oddCount", juce::var ("[0.0,0.5,1.0]"), oddCount },
    RejectedText { "integerLiterals", juce::var ("[0,0.5,1,0.5]"), notFloats },
    RejectedText { "integerY", juce::var ("[0.0,1]"), notFloats },
    RejectedText { "string", juce::var ("[0.0,\"0.5\"]"), notFloats },
    RejectedText { "nested", juce::var ("[0.0,[0.5]]"), notFloats },
    RejectedText { "null", juce::var ("[0.0,null]"), notFloats },
    RejectedText { "boolean", juce::var ("[true,0.5]"), notFloats },
    RejectedText { "tooManyPoints", juce::var (pointsText (257)), tooMany },
    RejectedText { "infiniteAsFloat", juce::var ("[0.0,1e300]"), notFinite },
    RejectedText { "negativeInfiniteAsFloat", juce::var ("[-1e300,0.5]"), notFinite },
    RejectedText { "unsortedX", juce::var ("[0.5,0.0,0.25,1.0]"), notAscending }),
    [] (const ::testing::TestParamInfo<RejectedText>& caseInfo) { return std::string (caseInfo.param.name); });

TEST (CurveJson, AcceptsAFullCurveAndTheEmptyArray)
{
    // One point fewer than the rejected "tooManyPoints" case, so the two together fix the limit
    // exactly.
    const auto full = varToCurve (juce::var (pointsText (256)));
    ASSERT_TRUE (full.wasOk()) << full.getErrorMessage();
    EXPECT_EQ (full.getCurve().size(), 256u);

    // "[]" is a valid empty curve, whereas the empty text is a parser error.
    const auto empty = varToCurve (juce::var ("[]"));
    ASSERT_TRUE (empty.wasOk());
    EXPECT_TRUE (empty.getCurve().empty());
}
} // namespace
