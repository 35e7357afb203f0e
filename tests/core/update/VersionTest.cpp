/*
 * Checks how version texts are read and ordered and how the address of a version file is put
 * together. The parsing test runs a lenient parser, which gives numbers even for text that is no
 * version, beside a strict one, which then gives nothing. The address tests change an override and
 * an environment variable that belong to the whole process, so their fixture clears both before
 * and after a test.
 */
#include "core/update/UpdateServer.h"
#include "core/update/Version.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velqo::utilities
{
namespace
{
void setEnvironment (const char* name, const char* value)
{
   #if JUCE_WINDOWS
    // _putenv_s removes a variable that is given an empty value, so null and "" do the same here,
    // while setenv keeps an empty one.
    _putenv_s (name, value != nullptr ? value : "");
   #else
    if (value == nullptr)
        ::unsetenv (name);
    else
        ::setenv (name, value, 1);
   #endif
}

struct VersionCase
{
    const char* text;
    Version expected;
    // Tells whether the strict parser accepts the text. The lenient result is checked either way,
    // so ".5" still has to give year 0 and release 5.
    bool isVersion;
};

TEST (Version, ParsesReleaseTexts)
{
    // In "- 3.1" no digit follows the sign, so the year is 0 and only the 1 behind the dot counts.
    // Numbers too large for an int stop at its limits.
    const VersionCase cases[] = {
        { "2023.4", { 2023, 4 }, true },
        { "2023", { 2023, 0 }, true },
        { "2023.10\n", { 2023, 10 }, true },
        { " -3.x", { -3, 0 }, true },
        { "", { 0, 0 }, false },
        { "abc", { 0, 0 }, false },
        { "\t+2024.1.7", { 2024, 1 }, true },
        { ".5", { 0, 5 }, false },
        { "- 3.1", { 0, 1 }, false },
        { "99999999999.-99999999999", { 2147483647, -2147483647 - 1 }, true },
        { "<html>2024.1</html>", { 0, 1 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text).replace ("\n", "\\n").toStdString());

        const auto parsed = parseVersion (c.text);
        EXPECT_EQ (parsed.year, c.expected.year);
        EXPECT_EQ (parsed.release, c.expected.release);

        const auto strict = tryParseVersion (c.text);
        ASSERT_EQ (strict.has_value(), c.isVersion);

        if (strict)
        {
            EXPECT_EQ (*strict, parsed);
        }
    }
}

TEST (Version, OrdersByYearThenRelease)
{
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_LT ((Version { 2023, 4 }), (Version { 2023, 5 }));
    EXPECT_LT ((Version { 2023, 10 }), (Version { 2024, 0 }));
    EXPECT_GT ((Version { 2023, 4 }), (Version { 2022, 9 }));
    EXPECT_EQ ((Version { 2023, 4 }), parseVersion ("2023.4"));
}

//==============================================================================
class UpdateServerAddress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Needed before the test too, since the variable may be set on the machine that runs it.
        setUpdateServerAddressOverride (std::nullopt);
        setEnvironment (updateServerVariable, nullptr);
    }

    void TearDown() override
    {
        setUpdateServerAddressOverride (std::nullopt);
        setEnvironment (updateServerVariable, nullptr);
    }
};

TEST_F (UpdateServerAddress, DefaultsToTheMakersServer)
{
    EXPECT_EQ (getUpdateServerAddress(), juce::String (defaultUpdateServerAddress));
    EXPECT_EQ (makeVersionFileAddress ("Tarnelo"), juce::String (defaultUpdateServerAddress) + "Tarnelo.version");
}

TEST_F (UpdateServerAddress, OverrideWinsOverEnvironmentWhichWinsOverDefault)
{
    setEnvironment (updateServerVariable, "http://127.0.0.1:8123/env/");
    EXPECT_EQ (makeVersionFileAddress ("Tarnelo"), "http://127.0.0.1:8123/env/Tarnelo.version");

    // Has no slash at its end, so one must be added; the address above has one and must not get a
    // second.
    setUpdateServerAddressOverride ("http://127.0.0.1:8124/set");
    EXPECT_EQ (makeVersionFileAddress ("Tarnelo"), "http://127.0.0.1:8124/set/Tarnelo.version");

    setUpdateServerAddressOverride (std::nullopt);
    EXPECT_EQ (getUpdateServerAddress(), "http://127.0.0.1:8123/env/");
}

TEST_F (UpdateServerAddress, IgnoresAddressesThatAreNotHttp)
{
    for (const auto* unusable : { "file:///etc/", "/tmp/", "", "ftp://127.0.0.1/", "https://" })
    {
        SCOPED_TRACE (unusable);
        setUpdateServerAddressOverride (juce::String (unusable));
        // Both sources get the unusable text, so each has to be passed over before the default is
        // reached.
        setEnvironment (updateServerVariable, unusable);
        EXPECT_EQ (getUpdateServerAddress(), juce::String (defaultUpdateServerAddress));
    }
}

TEST_F (UpdateServerAddress, EscapesTheProductName)
{
    setUpdateServerAddressOverride ("http://127.0.0.1:1/");
    // The escaped slash keeps the name a single part of the path.
    EXPECT_EQ (makeVersionFileAddress ("A b/c"), "http://127.0.0.1:1/A%20b%2Fc.version");
}
} // namespace
} // namespace velqo::utilities
