/*
 * Checks how enumeration members are stored as fractions of 0..1 and how stored settings are read
 * back as numbers. Member k of n is stored as k / (n - 1); reading multiplies by n - 1 and
 * truncates toward zero, then refuses an index outside the members. The try form reports a refusal
 * as an empty optional and the other form throws, and one table drives both so that they can't
 * drift apart. The last test covers the step before that, turning a juce::var of some type into a
 * finite double.
 */
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/StoredNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

using namespace velqo::dsp::modulation;
using velqo::utilities::BPMDivision;
using velqo::utilities::BPMType;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

/** The message of the runtime error the conversion raises, or nothing. */
std::optional<std::string> conversionError (float stored, int numMembers)
{
    // Only runtime errors are turned into a message. An exception of another type passes through
    // and fails the calling test.
    try
    {
        enumIndexFromNormalised (stored, numMembers);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }

    return std::nullopt;
}

//==============================================================================
TEST (ModulationEnums, StoredValuesConvertByTruncation)
{
    struct Case
    {
        const char* description;
        float stored;
        int numMembers;
        // Empty means that the stored value must be refused.
        std::optional<int> member;
    };

    // With 13 kinds the factor is 12: 1.05 gives 12.6 and so 12, while 1.1 gives 13.2 and falls
    // outside. Truncation toward zero lets -0.05 (-0.6) through as 0, but -0.1 (-1.2) becomes -1.
    // With two members, everything from 0 up to just below 1 is member 0. A count of zero has no
    // valid index, so even 0.0 is refused.
    const Case cases[] = {
        { "kind 1.0 is the last member", 1.0f, numModulatorKinds, 12 },
        { "kind 1.05 truncates to the last member", 1.05f, numModulatorKinds, 12 },
        { "kind 1.1 is outside", 1.1f, numModulatorKinds, std::nullopt },
        { "kind -0.05 truncates toward zero", -0.05f, numModulatorKinds, 0 },
        { "kind -0.1 is outside", -0.1f, numModulatorKinds, std::nullopt },
        { "kind 0.5", 0.5f, numModulatorKinds, 6 },
        { "camera 0", 0.0f, numCameraAlgorithms, 0 },
        { "camera 0.5", 0.5f, numCameraAlgorithms, 0 },
        { "camera just below 1", 0.99999994f, numCameraAlgorithms, 0 },
        { "camera 1", 1.0f, numCameraAlgorithms, 1 },
        { "BPM type default", 1.0f / 6.0f, velqo::utilities::numBPMTypes, 1 },
        { "BPM division default", 0.25f, velqo::utilities::numBPMDivisions, 2 },
        { "grid size default", 6.0f / 14.0f, numCustomLFOGridSizes, 6 },
        { "not a number", notANumber, numModulatorKinds, std::nullopt },
        { "infinite", infinity, numModulatorKinds, std::nullopt },
        { "minus infinity", -infinity, numModulatorKinds, std::nullopt },
        { "beyond int's range", 1.0e30f, numModulatorKinds, std::nullopt },
        { "no members", 0.0f, 0, std::nullopt },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (tryEnumIndexFromNormalised (c.stored, c.numMembers), c.member) << c.description;

        if (c.member.has_value())
        {
            EXPECT_EQ (enumIndexFromNormalised (c.stored, c.numMembers), *c.member) << c.description;
            EXPECT_EQ (conversionError (c.stored, c.numMembers), std::nullopt) << c.description;
        }
        else
        {
            // The text is compared exactly, so rewording the exception breaks this test.
            EXPECT_EQ (conversionError (c.stored, c.numMembers), std::optional<std::string> ("Bad enum index")) << c.description;
        }
    }
}

TEST (ModulationEnums, EveryMemberReadsBackFromItsStoredValue)
{
    for (const auto numMembers : { numModulatorKinds, numFollowerSources, numLFOShapes, numRandomDistributions, numCameraAlgorithms, velqo::utilities::numBPMDivisions, velqo::utilities::numBPMTypes, numCustomLFOGridSizes })
    {
        // Truncation leaves no room for rounding down: if k / (n - 1) times n - 1 came out just
        // below k, the member would read back as k - 1. Hence each member of each enumeration is
        // tried.
        for (int member = 0; member < numMembers; ++member)
        {
            const auto stored = normalisedFromEnumIndex (member, numMembers);
            EXPECT_EQ (stored, static_cast<float> (member) / static_cast<float> (numMembers - 1));

            // States keep the float widened to a double; read back as a float.
            const auto widened = static_cast<double> (stored);
            EXPECT_EQ (enumIndexFromNormalised (static_cast<float> (widened), numMembers), member) << member << " of " << numMembers;
        }
    }

    // With one member the divisor n - 1 is 0, so this case must give 0 and not the result of 0 /
    // 0.
    EXPECT_EQ (normalisedFromEnumIndex (0, 1), 0.0f);
}

TEST (ModulationEnums, TypedConversions)
{
    EXPECT_EQ (enumFromNormalised<BPMType> (1.0f / 6.0f), BPMType::Regular);
    EXPECT_EQ (enumFromNormalised<BPMDivision> (0.25f), BPMDivision::OneBar);
    EXPECT_EQ (enumFromNormalised<FollowerSource> (1.0f), FollowerSource::Output);
    // 0.34 * 3 = 1.02 truncates to 1. The stored value need not be the exact fraction 1/3.
    EXPECT_EQ (enumFromNormalised<FollowerSource> (0.34f), FollowerSource::SideChainA);
    EXPECT_EQ (tryEnumFromNormalised<FollowerSource> (1.4f), std::nullopt);
    EXPECT_THROW (enumFromNormalised<BPMType> (-0.2f), std::runtime_error);

    EXPECT_EQ (normalisedFromEnum (FollowerSource::SideChainB), 2.0f / 3.0f);
    EXPECT_EQ (normalisedFromEnum (BPMDivision::SixtyFourth), 1.0f);
}

//==============================================================================
TEST (StoredNumber, AcceptsNumbersAndNumericTextOnly)
{
    struct Case
    {
        const char* description;
        juce::var stored;
        std::optional<double> number;
    };

    // The list holds a valid number, which shows that an array is refused for its type and not for
    // its content.
    juce::Array<juce::var> list;
    list.add (1.0);

    // Text must be numeric as a whole apart from surrounding spaces, so "1.0x" is refused and not
    // read as 1.0. "1e999" is well formed but too large for a double, and is refused just as
    // infinity is.
    const Case cases[] = {
        { "double", 0.5, 0.5 },
        { "int", 3, 3.0 },
        { "int64", juce::int64 { -7 }, -7.0 },
        { "bool", true, 1.0 },
        { "text from XML", "0.1666666716337204", 0.1666666716337204 },
        { "text with spaces", " 0.75 ", 0.75 },
        { "exponent", "1e-3", 0.001 },
        { "negative text", "-0.05", -0.05 },
        { "empty text", "", std::nullopt },
        { "words", "abc", std::nullopt },
        { "trailing rubbish", "1.0x", std::nullopt },
        { "void", juce::var(), std::nullopt },
        { "array", list, std::nullopt },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { "infinite", std::numeric_limits<double>::infinity(), std::nullopt },
        { "infinite text", "1e999", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readStoredNumber (c.stored), c.number) << c.description;
}
} // namespace
