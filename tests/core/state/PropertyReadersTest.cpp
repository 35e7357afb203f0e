/*
 * Checks the typed property readers against ValueTrees in two forms: trees holding typed values,
 * and the same trees sent through XML, where the values come back as text. A small helper builds a
 * tree with one property under a shared key, and another does the XML round trip; the tests
 * combine them as needed. Expected results are paired with fallbacks that differ from them, so a
 * reader that wrongly gives up is told apart from one that converts. A table of texts covers
 * number syntax, range limits and words, and later tests cover non-finite, array and cross-type
 * values.
 */
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"
#include "core/state/StateTree.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace velqo::utilities;

namespace
{
// XML attributes have no types, so an int, double or bool property comes back as a string var. The
// readers then have to convert text, as they would for a state loaded from XML.
juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    return juce::ValueTree::fromXml (tree.toXmlString());
}

const juce::Identifier key { "key" };

// The value goes in with its own type, so callers who want text must pass a String or add
// throughXml. A void var is a useful input too: it gives the missing case a tree that was handed a
// value with nothing in it.
juce::ValueTree holding (const juce::var& value)
{
    juce::ValueTree tree { "test" };
    tree.setProperty (key, value, nullptr);
    return tree;
}

//==============================================================================
TEST (PropertyReaders, DefaultStateReadsBackAfterXml)
{
    const auto original = createDefaultState ("Vismeran", "2023.4");
    const auto state = throughXml (original);
    ASSERT_TRUE (state.isValid());

    const auto settings = getGlobalSettings (state);
    const auto configuration = getPluginConfiguration (state);
    // Proves that the round trip dropped the type. Without it the reads below could pass on a
    // double and never touch text conversion.
    ASSERT_TRUE (configuration[velqo::maxDelayTime].isString());

    // The fallback 99 differs from the stored 0, so a lost property cannot pass as a correct read.
    // The other reads choose their fallbacks the same way.
    EXPECT_EQ (readInt (configuration, velqo::activePatch, 99), 0);
    EXPECT_EQ (readInt (configuration, velqo::version, 0), 6);
    EXPECT_EQ (readInt (configuration, velqo::guiSize, 0), -1);
    EXPECT_DOUBLE_EQ (readDouble (configuration, velqo::maxDelayTime, 0.0), 2.0);
    EXPECT_DOUBLE_EQ (readDouble (configuration, velqo::fallbackBPM, 0.0), 120.0);
    EXPECT_FALSE (readBool (configuration, "Off", true));
    EXPECT_FALSE (readBool (configuration, velqo::mixLock, true));
    EXPECT_TRUE (readBool (settings, velqo::hintsEnabled, false));
    EXPECT_FALSE (readBool (settings, velqo::tooltipsEnabled, true));
    EXPECT_EQ (readInt (settings, velqo::lastUpdateStatus, 0), 1);
    EXPECT_EQ (readInt64 (settings, velqo::lastUpdateCheck, -5), 0);
    // Present but empty is a value, not a missing one.
    EXPECT_EQ (readString (settings, velqo::skin, "fallback"), "");
    EXPECT_EQ (readString (getProductData (state), velqo::name), "Vismeran");

    // The typed tree and its XML copy read the same.
    const auto typedConfiguration = getPluginConfiguration (original);
    // These reads start from int, double and bool vars, and must give the results that the text
    // copy gave above.
    EXPECT_EQ (readInt (typedConfiguration, velqo::activePatch, 99), 0);
    EXPECT_DOUBLE_EQ (readDouble (typedConfiguration, velqo::fallbackBPM, 0.0), 120.0);
    EXPECT_FALSE (readBool (typedConfiguration, "Off", true));
}

TEST (PropertyReaders, TypedValuesSurviveTheRoundTrip)
{
    juce::ValueTree tree { "test" };
    tree.setProperty ("int", -42, nullptr);
    tree.setProperty ("time", juce::int64 { 1700000000123 }, nullptr);
    tree.setProperty ("double", 0.1, nullptr);
    tree.setProperty ("tiny", 1.0e-300, nullptr);
    tree.setProperty ("yes", true, nullptr);
    // Quotes, ampersands and angle brackets must be escaped in an XML attribute, so this text
    // shows that they come back unchanged.
    tree.setProperty ("text", "a \"quoted\" & <text>", nullptr);

    // The first pass reads typed vars and the second reads their texts, with the same expectations
    // for both.
    for (const auto& t : { tree, throughXml (tree) })
    {
        EXPECT_EQ (readInt (t, "int", 0), -42);
        EXPECT_EQ (readInt64 (t, "time", 0), juce::int64 { 1700000000123 });
        EXPECT_EQ (readInt (t, "time", 7), 7); // beyond int
        // Compared exactly, not within a tolerance: the text must keep enough digits to restore
        // the very same double.
        EXPECT_EQ (readDouble (t, "double", 0.0), 0.1);
        EXPECT_EQ (readDouble (t, "tiny", 0.0), 1.0e-300);
        EXPECT_TRUE (readBool (t, "yes", false));
        EXPECT_EQ (readString (t, "text"), "a \"quoted\" & <text>");
    }
}

TEST (PropertyReaders, MissingGivesTheFallback)
{
    const juce::ValueTree empty { "test" };
    const juce::ValueTree invalid;

    // Three forms of missing: a valid tree without the property, an invalid tree, and a property
    // set to a void var.
    for (const auto& tree : { empty, invalid, holding (juce::var()) })
    {
        EXPECT_EQ (readInt (tree, key, 17), 17);
        EXPECT_EQ (readInt64 (tree, key, -3), -3);
        EXPECT_DOUBLE_EQ (readDouble (tree, key, 2.5), 2.5);
        // Asked with both fallbacks, because a single call could not tell a returned fallback from
        // a fixed answer.
        EXPECT_TRUE (readBool (tree, key, true));
        EXPECT_FALSE (readBool (tree, key, false));
        EXPECT_EQ (readString (tree, key, "none"), "none");
    }
}

//==============================================================================
struct TextCase
{
    const char* text;
    // Each reader has its own expectation because they can differ on one text. "2147483648" is one
    // past the int maximum, so readInt falls back while readInt64 and readDouble still return it.
    std::optional<int> asInt;
    std::optional<juce::int64> asInt64;
    std::optional<double> asDouble;
    std::optional<bool> asBool;
};

constexpr auto int64Max = std::numeric_limits<juce::int64>::max();
// Taken from numeric_limits because the minus sign in -9223372036854775808 applies to a positive
// literal that does not fit a signed 64-bit integer.
constexpr auto int64Min = std::numeric_limits<juce::int64>::lowest();

// nullopt: the reader gives its fallback.
const TextCase textCases[] = {
    { "0", 0, 0, 0.0, false },
    { "1", 1, 1, 1.0, true },
    { " 42 ", 42, 42, 42.0, true },
    { "+5", 5, 5, 5.0, true },
    { "-7", -7, -7, -7.0, true },
    { "2.7", 2, 2, 2.7, true },
    { "-2.7", -2, -2, -2.7, true },
    { "1e3", 1000, 1000, 1000.0, true },
    { "0.0", 0, 0, 0.0, false },
    { "2147483647", 2147483647, 2147483647, 2147483647.0, true },
    { "2147483648", std::nullopt, 2147483648, 2147483648.0, true },
    { "-2147483648", std::numeric_limits<int>::lowest(), -2147483648LL, -2147483648.0, true },
    { "9223372036854775807", std::nullopt, int64Max, 9223372036854775807.0, true },
    { "-9223372036854775808", std::nullopt, int64Min, -9223372036854775808.0, true },
    { "9223372036854775808", std::nullopt, std::nullopt, 9223372036854775808.0, true },
    { "1e300", std::nullopt, std::nullopt, 1e300, true },
    { "true", std::nullopt, std::nullopt, std::nullopt, true },
    { "FALSE", std::nullopt, std::nullopt, std::nullopt, false },
    { "", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "  ", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "12abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "1,5", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "0x10", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "-", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { ".", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "nan", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "inf", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "-inf", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    { "yes", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
};

TEST (PropertyReaders, TextValuesConvertOrFallBack)
{
    for (const auto& c : textCases)
    {
        // The quotes make empty and blank texts visible in a failure message.
        SCOPED_TRACE (std::string ("'") + c.text + "'");
        const auto tree = throughXml (holding (juce::String (c.text)));
        ASSERT_TRUE (tree[key].isString());

        // No text in the table stands for -999, so getting it back can only mean that the fallback
        // was used.
        EXPECT_EQ (readInt (tree, key, -999), c.asInt.value_or (-999));
        EXPECT_EQ (readInt64 (tree, key, -999), c.asInt64.value_or (-999));
        EXPECT_EQ (readDouble (tree, key, -999.0), c.asDouble.value_or (-999.0));

        // A text with a boolean meaning must win over both fallbacks; one without must return
        // whichever fallback it is given.
        if (c.asBool.has_value())
        {
            EXPECT_EQ (readBool (tree, key, false), *c.asBool);
            EXPECT_EQ (readBool (tree, key, true), *c.asBool);
        }
        else
        {
            EXPECT_FALSE (readBool (tree, key, false));
            EXPECT_TRUE (readBool (tree, key, true));
        }

        // Text is returned as it stands, even where the numeric readers reject it: "" stays "" and
        // " 42 " keeps its spaces.
        EXPECT_EQ (readString (tree, key, "fallback"), juce::String (c.text));
    }
}

TEST (PropertyReaders, NonFiniteAndNonScalarValuesFallBack)
{
    const juce::var values[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        juce::var (juce::Array<juce::var> { 1, 2 }),
    };

    for (const auto& value : values)
    {
        // Used without XML, so the readers meet a real NaN, infinity or array var and not its
        // text.
        const auto tree = holding (value);
        EXPECT_DOUBLE_EQ (readDouble (tree, key, 3.5), 3.5);
        EXPECT_EQ (readInt (tree, key, 9), 9);
        EXPECT_EQ (readInt64 (tree, key, 9), 9);
        EXPECT_TRUE (readBool (tree, key, true));
    }
}

TEST (PropertyReaders, NumericValuesConvertAcrossTypes)
{
    // The fraction is cut off, not rounded: 3.9 gives 3.
    EXPECT_EQ (readInt (holding (3.9), key, 0), 3);
    EXPECT_EQ (readInt (holding (true), key, 0), 1);
    // 1 << 40 is 1099511627776, beyond int, so the fallback 5 is expected and not a truncated
    // number. readInt64 returns the full value.
    EXPECT_EQ (readInt (holding (juce::int64 { 1 } << 40), key, 5), 5);
    EXPECT_EQ (readInt64 (holding (juce::int64 { 1 } << 40), key, 5), juce::int64 { 1 } << 40);
    EXPECT_DOUBLE_EQ (readDouble (holding (-1), key, 0.0), -1.0);
    EXPECT_FALSE (readBool (holding (0.0), key, true));
    // Any non-zero number counts as true, negative ones included.
    EXPECT_TRUE (readBool (holding (-1), key, false));
    EXPECT_EQ (readString (holding (-1), key), "-1");
    // A bool turns into "0" here, not "false", which is also how it is written to XML.
    EXPECT_EQ (readString (holding (false), key), "0");
}
} // namespace
