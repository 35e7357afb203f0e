/*
 * Checks the builders that write a value range into a ValueTree element, and the conversions from
 * stored integers to enum members. A builder's result is compared property by property, then read
 * back through ValueRange, both directly and after a trip through XML, which turns the numbers
 * into text. The enum test walks across both ends of the valid indices and expects enumCast and
 * enumFromIndex to agree.
 */
#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/EnumConversions.h"
#include "core/state/Identifiers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace velqo::utilities;

namespace
{
TEST (RangedValueNodes, BuildersWriteTheFivePropertiesInOrderAsDoubles)
{
    struct Case
    {
        const char* description;
        juce::ValueTree element;
        const char* type;
        double normalised, start, end, interval;
    };

    // value and defaultValue are normalised, while start, end and interval stay in range units. In
    // the given value case the passed 0.25 goes into both and replaces the range's own default of
    // 0, which would be 0.5. Without it the default counts: 6 in -12..12 gives 18 / 24 = 0.75.
    const Case cases[] = {
        { "bool on", createRangedValueNode ("on", true), "on", 1.0, 0.0, 1.0, 1.0 },
        { "bool off", createRangedValueNode ("learn", false), "learn", 0.0, 0.0, 1.0, 1.0 },
        { "unit", createUnitRangedValueNode ("amount", 0.3f), "amount", 0.3, 0.0, 1.0, 0.0 },
        { "unit clamped", createUnitRangedValueNode ("amount", 1.5f), "amount", 1.0, 0.0, 1.0, 0.0 },
        { "one to two", createRangedValueNode1To2 ("stepMode"), "stepMode", 0.0, 1.0, 2.0, 1.0 },
        { "one to fifteen", createRangedValueNode1To15 ("gridSize"), "gridSize", 3.0 / 7.0, 1.0, 15.0, 1.0 },
        { "given value", writeRangedValue ("rate", makeValueRange (-12.0f, 12.0f, 0.5f, 0.0f), 0.25f), "rate", 0.25, -12.0, 12.0, 0.5 },
        { "range default", writeRangedValue ("rate", makeValueRange (-12.0f, 12.0f, 0.5f, 6.0f)), "rate", 0.75, -12.0, 12.0, 0.5 },
    };

    // ValueTree keeps properties in the order they were first set, so the index reveals the order
    // of writing.
    const juce::Identifier order[] = { velqo::value, velqo::defaultValue, velqo::start, velqo::end, velqo::interval };

    for (const auto& c : cases)
    {
        const auto& e = c.element;
        EXPECT_EQ (e.getType().toString(), c.type) << c.description;
        // Stops here on a wrong count, because the loop below relies on five valid indices.
        ASSERT_EQ (e.getNumProperties(), 5) << c.description;

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (e.getPropertyName (i), order[i]) << c.description << " property " << i;
            // A bool or int stored as such would still convert to the right number, so the type is
            // checked by itself.
            EXPECT_TRUE (e[order[i]].isDouble()) << c.description << " property " << i;
        }

        // The values pass through float: 0.3f is off by about 1.2e-8 as a double, within the
        // tolerance. The edges and steps used here are exact in float, so they are compared
        // exactly.
        EXPECT_NEAR (static_cast<double> (e[velqo::value]), c.normalised, 1.0e-7) << c.description;
        EXPECT_NEAR (static_cast<double> (e[velqo::defaultValue]), c.normalised, 1.0e-7) << c.description;
        EXPECT_EQ (static_cast<double> (e[velqo::start]), c.start) << c.description;
        EXPECT_EQ (static_cast<double> (e[velqo::end]), c.end) << c.description;
        EXPECT_EQ (static_cast<double> (e[velqo::interval]), c.interval) << c.description;
    }
}

TEST (RangedValueNodes, ElementReadsBackAsTheSameRangeAlsoAfterXml)
{
    const auto range = makeValueRange (1.0f, 15.0f, 1.0f, 7.0f);
    const auto element = writeRangedValue ("gridSize", range);

    for (const auto& e : { element, juce::ValueTree::fromXml (element.toXmlString()) })
    {
        const ValueRange read (e);
        EXPECT_EQ (read.getRange().start, 1.0f);
        EXPECT_EQ (read.getRange().end, 15.0f);
        EXPECT_EQ (read.getRange().interval, 1.0f);
        EXPECT_FLOAT_EQ (read.getDefaultValue(), range.getDefaultValue());
        // 14 / 1 + 1, as an interval of 1 counts both ends.
        EXPECT_EQ (read.getNumSteps(), 15);
        EXPECT_TRUE (read.isDiscrete());
    }
}

TEST (RangedValueNodes, MakeValueRangeHasNoTextsAndNoSkew)
{
    const auto range = makeValueRange (20.0f, 200.0f, 0.0f, 110.0f);

    EXPECT_TRUE (range.getName().isEmpty());
    EXPECT_TRUE (range.getLabel().isEmpty());
    EXPECT_TRUE (range.getChoices().isEmpty());
    EXPECT_EQ (range.getRange().skew, 1.0f);
    EXPECT_FALSE (range.getRange().symmetricSkew);
    EXPECT_FLOAT_EQ (range.getDefaultValue(), 0.5f);
}

//==============================================================================
TEST (EnumConversions, StoredValuesOutsideTheEnumerationAreRejected)
{
    // Runs from two below the first index to one past the count; numBPMDivisions is itself a
    // count, so it must already be rejected.
    for (int stored = -2; stored <= numBPMDivisions + 1; ++stored)
    {
        const auto inside = stored >= 0 && stored < numBPMDivisions;
        const auto member = enumCast<BPMDivision> (stored);

        EXPECT_EQ (member.has_value(), inside) << stored;

        if (inside)
        {
            EXPECT_EQ (static_cast<int> (*member), stored);
            EXPECT_EQ (enumFromIndex<BPMDivision> (stored), *member);
        }
        else
        {
            // Caught by hand so that the message can be compared as well as the type.
            try
            {
                enumFromIndex<BPMDivision> (stored);
                ADD_FAILURE() << stored << " should throw";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_EQ (std::string (e.what()), "Bad enum index");
            }
        }
    }
}
} // namespace
