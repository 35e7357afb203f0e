/*
 * Checks the arithmetic and text handling of ValueRange, which ties a start, end and interval to a
 * name, label, default and optional choices. Values come in two units, normalised 0..1 and range
 * units, and the tables keep them apart: getText takes a normalised value, getValueForText returns
 * range units. The later tests build the same object from a ValueTree element, with numbers and
 * with the text that XML leaves behind.
 */
#include "core/parameters/ValueRange.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using velqo::utilities::ValueRange;

namespace
{
// getNumSteps returns the largest int for an interval of 0, where no step count exists.
constexpr auto continuous = std::numeric_limits<int>::max();

// Uses start as the default, so the normalised default is 0 unless a test builds its own range.
ValueRange makeRange (float start, float end, float interval, juce::StringArray choices = {})
{
    return ValueRange (start, "name", "label", { start, end, interval }, std::move (choices));
}

//==============================================================================
struct StepCase
{
    float start, end, interval;
    // (end - start) / interval, plus 1 only if the interval is 1.
    int numSteps;
    // In the table discrete goes with an interval of 1, and boolean with the range 0..1 among
    // those.
    bool discrete, boolean;
    // Digits after the point in getText, taken from the interval: 0.5 gives 1, 0.25 gives 2, and a
    // continuous range gets 2.
    int decimalPlaces;
};

void PrintTo (const StepCase& c, std::ostream* os)
{
    *os << c.start << ".." << c.end << " step " << c.interval;
}

class ValueRangeSteps : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (ValueRangeSteps, DerivesStepCountFlagsAndDecimalPlaces)
{
    const auto& c = GetParam();
    const auto range = makeRange (c.start, c.end, c.interval);

    EXPECT_EQ (range.getNumSteps(), c.numSteps);
    EXPECT_EQ (range.isDiscrete(), c.discrete);
    EXPECT_EQ (range.isBoolean(), c.boolean);
    EXPECT_EQ (range.getDecimalPlaces(), c.decimalPlaces);
    // Nothing in makeRange asks for an endless range, so the flag stays off.
    EXPECT_FALSE (range.isEndless());
}

// 0..2 with step 2 has two legal values but counts 2 / 2 = 1 step, as the extra 1 is tied to the
// interval and not to the number of values.
INSTANTIATE_TEST_SUITE_P (Ranges,
                          ValueRangeSteps,
                          ::testing::Values (StepCase { 0.0f, 1.0f, 1.0f, 2, true, true, 0 },
                                             StepCase { 0.0f, 4.0f, 1.0f, 5, true, false, 0 },
                                             StepCase { -1.0f, 1.0f, 1.0f, 3, true, false, 0 },
                                             StepCase { 0.0f, 2.0f, 2.0f, 1, false, false, 0 },
                                             // No + 1 for intervals other than 1.
                                             StepCase { 0.0f, 10.0f, 0.5f, 20, false, false, 1 },
                                             StepCase { 0.0f, 10.0f, 0.25f, 40, false, false, 2 },
                                             StepCase { 0.0f, 10.0f, 2.5f, 4, false, false, 1 },
                                             StepCase { 0.0f, 1.0f, 0.1f, 10, false, false, 1 },
                                             // Too fine for two places: rounds to 0 and shows none.
                                             StepCase { 0.0f, 1.0f, 0.001f, 1000, false, false, 0 },
                                             StepCase { 0.0f, 1.0f, 0.0f, continuous, false, false, 2 },
                                             StepCase { 20.0f, 20000.0f, 0.0f, continuous, false, false, 2 }));

//==============================================================================
struct TextCase
{
    const char* description;
    ValueRange range;
    float normalised;
    // 0 or less leaves the text whole.
    int maximumLength;
    const char* expected;
};

TEST (ValueRange, TurnsNormalisedValuesIntoText)
{
    const juce::StringArray five { "A", "B", "C", "D", "Sine" };
    const juce::StringArray three { "A", "B", "C" };

    // With choices the value in range units is cut to an index, not rounded: 0.49 of 0..4 is 1.96
    // and gives B. An index outside the list gives ERROR, as with 0.75 * 4 = 3 when only indices 0
    // to 2 exist, or with -2 at the start of -2..2. Without choices the interval sets the
    // decimals, so 0.5 prints as 0.50 in a continuous range.
    const TextCase cases[] = {
        { "bool off", makeRange (0.0f, 1.0f, 1.0f), 0.0f, 0, "0" },
        { "bool on", makeRange (0.0f, 1.0f, 1.0f), 1.0f, 0, "1" },
        { "half steps", makeRange (0.0f, 10.0f, 0.5f), 0.25f, 0, "2.5" },
        { "continuous", makeRange (0.0f, 1.0f, 0.0f), 0.5f, 0, "0.50" },
        { "whole length", makeRange (0.0f, 100.0f, 0.0f), 0.1234f, 0, "12.34" },
        { "negative length", makeRange (0.0f, 100.0f, 0.0f), 0.1234f, -1, "12.34" },
        { "cut to three", makeRange (0.0f, 100.0f, 0.0f), 0.1234f, 3, "12." },
        { "first choice", makeRange (0.0f, 4.0f, 1.0f, five), 0.0f, 0, "A" },
        { "middle choice", makeRange (0.0f, 4.0f, 1.0f, five), 0.5f, 0, "C" },
        { "last choice", makeRange (0.0f, 4.0f, 1.0f, five), 1.0f, 0, "Sine" },
        { "choice cut", makeRange (0.0f, 4.0f, 1.0f, five), 1.0f, 2, "Si" },
        { "truncated choice", makeRange (0.0f, 4.0f, 1.0f, five), 0.49f, 0, "B" },
        { "within few choices", makeRange (0.0f, 4.0f, 1.0f, three), 0.5f, 0, "C" },
        { "beyond few choices", makeRange (0.0f, 4.0f, 1.0f, three), 0.75f, 0, "ERROR" },
        { "end beyond few choices", makeRange (0.0f, 4.0f, 1.0f, three), 1.0f, 0, "ERROR" },
        { "negative choice index", makeRange (-2.0f, 2.0f, 1.0f, three), 0.0f, 0, "ERROR" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.range.getText (c.normalised, c.maximumLength), juce::String (c.expected)) << c.description;
}

TEST (ValueRange, CutsTextByCharactersNotBytes)
{
    // The first character takes two bytes in UTF-8, so a cut after two bytes would keep only that
    // one.
    const auto range = makeRange (0.0f, 1.0f, 1.0f, { juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"), "B" });
    EXPECT_EQ (range.getText (0.0f, 2), juce::String::fromUTF8 ("\xc3\xa9t"));
}

//==============================================================================
TEST (ValueRange, ParsesTextIntoSnappedValuesInRangeUnits)
{
    struct Case
    {
        const char* description;
        ValueRange range;
        const char* text;
        float expected;
    };

    // The leading number is read and the rest ignored; text without a number reads as 0, which
    // 5..10 clamps to 5. Steps are counted from the start and not from 0: in 1..15 with step 2,
    // 4.2 lies 1.6 steps above 1, rounds to 2 steps and gives 5. A choice is entered by its index.
    const Case cases[] = {
        { "no number snaps to start", makeRange (5.0f, 10.0f, 0.0f), "abc", 5.0f },
        { "plain number", makeRange (5.0f, 10.0f, 0.0f), "7.25", 7.25f },
        { "unit suffix ignored", makeRange (5.0f, 10.0f, 0.0f), "7.25 dB", 7.25f },
        { "above end", makeRange (5.0f, 10.0f, 0.0f), "12", 10.0f },
        { "rounded to step", makeRange (0.0f, 10.0f, 0.5f), "2.7", 2.5f },
        { "step counted from start", makeRange (1.0f, 15.0f, 2.0f), "4.2", 5.0f },
        { "choice index", makeRange (0.0f, 4.0f, 1.0f, { "A", "B", "C", "D", "E" }), "3", 3.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.range.getValueForText (c.text), c.expected) << c.description;
}

TEST (ValueRange, StoresTheGivenDefaultNormalised)
{
    // The constructor takes 7 in range units and stores (7 - 1) / 14.
    const ValueRange range (7.0f, "Steps", "st", { 1.0f, 15.0f, 2.0f });

    EXPECT_FLOAT_EQ (range.getDefaultValue(), 3.0f / 7.0f);
    EXPECT_EQ (range.getName(), "Steps");
    EXPECT_EQ (range.getLabel(), "st");
    EXPECT_TRUE (range.getChoices().isEmpty());
}

TEST (ValueRange, ConvertsThroughItsRange)
{
    const auto range = makeRange (0.0f, 10.0f, 0.5f);

    // Conversion alone does not snap, so 2.6 stays off the 0.5 grid until snapToLegalValue is
    // called.
    EXPECT_FLOAT_EQ (range.convertFrom0To1 (0.26f), 2.6f);
    EXPECT_FLOAT_EQ (range.convertTo0To1 (2.5f), 0.25f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (2.6f), 2.5f);
    // Snapping also clamps to the range.
    EXPECT_FLOAT_EQ (range.snapToLegalValue (11.0f), 10.0f);
}

TEST (ValueRange, CopiesStayUsableAfterTheOriginalIsGone)
{
    // The optional lets the test destroy the original at a chosen moment, while the copy is still
    // in use.
    std::optional<ValueRange> original (std::in_place, 0.0f, "n", "l", juce::NormalisableRange<float> { 0.0f, 4.0f, 1.0f },
                                        juce::StringArray { "A", "B", "C", "D", "E" });
    const auto copy = *original;
    original.reset();

    // These calls go through the range and the choices, which must belong to the copy and not
    // refer back to the original.
    EXPECT_EQ (copy.getText (1.0f), "E");
    EXPECT_FLOAT_EQ (copy.getValueForText ("9"), 4.0f);
    EXPECT_EQ (copy.getNumSteps(), 5);
}

//==============================================================================
TEST (ValueRange, ReadsARangedElement)
{
    juce::ValueTree element ("gridSize");
    // value and defaultValue differ, so the check below shows which of them becomes the default.
    element.setProperty ("value", 0.5, nullptr)
        .setProperty ("defaultValue", 0.25, nullptr)
        .setProperty ("start", 0.0, nullptr)
        .setProperty ("end", 1.0, nullptr)
        .setProperty ("interval", 1.0, nullptr)
        .setProperty ("name", "Grid", nullptr)
        .setProperty ("label", "px", nullptr)
        .setProperty ("endless", true, nullptr);

    const ValueRange range (element);

    EXPECT_FLOAT_EQ (range.getDefaultValue(), 0.25f) << "already normalised, stored unchanged";
    EXPECT_EQ (range.getName(), "Grid");
    EXPECT_EQ (range.getLabel(), "px");
    EXPECT_TRUE (range.isEndless());
    EXPECT_TRUE (range.isBoolean());
    EXPECT_EQ (range.getNumSteps(), 2);
    // The element has no skew property, so the range stays linear.
    EXPECT_FLOAT_EQ (range.getRange().skew, 1.0f);
    EXPECT_FALSE (range.getRange().symmetricSkew);
    EXPECT_TRUE (range.getChoices().isEmpty());
}

TEST (ValueRange, ElementWithoutIntervalIsContinuous)
{
    juce::ValueTree element ("amount");
    // No interval, default or name is set; each falls back to 0 or empty.
    element.setProperty ("start", 1.0, nullptr).setProperty ("end", 15.0, nullptr);

    const ValueRange range (element);

    EXPECT_FLOAT_EQ (range.getRange().interval, 0.0f);
    EXPECT_EQ (range.getNumSteps(), continuous);
    EXPECT_FALSE (range.isDiscrete());
    // 1 + 0.5 * 14 = 8, with the two decimals of a continuous range.
    EXPECT_EQ (range.getText (0.5f), "8.00");
    EXPECT_FLOAT_EQ (range.getDefaultValue(), 0.0f);
    EXPECT_TRUE (range.getName().isEmpty());
    EXPECT_FALSE (range.isEndless());
}

TEST (ValueRange, ReadsAnElementWhosePropertiesAreText)
{
    // Trees read back from XML hold every property as text.
    const auto element = juce::ValueTree::fromXml (R"(<rate start="0" end="10" interval="0.5" defaultValue="0.5" endless="1"/>)");
    // Text that failed to parse would give an invalid tree, and the checks below would then say
    // nothing about reading text.
    ASSERT_TRUE (element.isValid());

    const ValueRange range (element);

    // Text properties have to convert to the same numbers and flags as typed ones, so the steps
    // come to 10 / 0.5 = 20 and an endless of 1 reads as true.
    EXPECT_FLOAT_EQ (range.getRange().end, 10.0f);
    EXPECT_FLOAT_EQ (range.getRange().interval, 0.5f);
    EXPECT_EQ (range.getNumSteps(), 20);
    EXPECT_FLOAT_EQ (range.getDefaultValue(), 0.5f);
    EXPECT_TRUE (range.isEndless());
    EXPECT_EQ (range.getText (0.25f), "2.5");
}
} // namespace
