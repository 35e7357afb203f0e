/*
 * Checks how file names, resource names and indexes map to one another, and how a resource's bytes
 * are read as text or as JSON. The name tests run from tables of cases. The reader tests first
 * replace a resource's bytes with fixture::set, then read them back, with attention to where the
 * bytes end.
 */
#include "SkinTestSupport.h"

#include "gui/resources/ResourceJson.h"

using namespace velqo::gui;
namespace fixture = velqo::test::fixtureResources;

namespace
{
struct NameCase
{
    const char* name;
    bool found;
};

class FindResourceIndexTest : public ::testing::TestWithParam<NameCase>
{
};

struct FileNameCase
{
    const char* fileName;
    const char* resourceName;
};

class ToResourceNameTest : public ::testing::TestWithParam<FileNameCase>
{
};

using ResourceReaders = velqo::test::SkinTest;
} // namespace

// The lookup converts nothing: a file name such as error.png has to go through toResourceName
// first, and another case or a trailing space misses too.
TEST_P (FindResourceIndexTest, MatchesWholeNamesExactly)
{
    EXPECT_EQ (findResourceIndex (GetParam().name).has_value(), GetParam().found) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Names, FindResourceIndexTest,
                          ::testing::Values (NameCase { "error_png", true },
                                             NameCase { "error.png", false },
                                             NameCase { "Error_png", false },
                                             NameCase { "error_png ", false },
                                             NameCase { "", false },
                                             NameCase { "skins_json", true }));

// Inner points are replaced as well as the one before the extension, and underscores stay, so
// "bell.png" and "bell_png" end up as one name.
TEST_P (ToResourceNameTest, ReplacesEveryPoint)
{
    EXPECT_EQ (toResourceName (GetParam().fileName), GetParam().resourceName);
}

INSTANTIATE_TEST_SUITE_P (Names, ToResourceNameTest,
                          ::testing::Values (FileNameCase { "error.png", "error_png" },
                                             FileNameCase { "WorkSans_Medium.ttf", "WorkSans_Medium_ttf" },
                                             FileNameCase { "a.b.c", "a_b_c" },
                                             FileNameCase { "name.part.png", "name_part_png" },
                                             FileNameCase { "plain", "plain" }));

TEST (ResourceRegistry, IndexesAndNamesAgree)
{
    for (std::uint32_t i = 0; i < getNumResources(); ++i)
    {
        const auto name = getResourceName (static_cast<ResourceId> (i));
        // The round trip also fails if two resources share a name, since the lookup can return
        // only one of their indexes.
        EXPECT_EQ (findResourceIndex (name), static_cast<ResourceId> (i)) << name;
    }

    // The id for no resource can be passed to both functions and gives empty results.
    EXPECT_TRUE (getResourceName (getNoResource()).empty());
    EXPECT_TRUE (getSkinResource (getNoResource()).isEmpty());
}

TEST_F (ResourceReaders, TextIsExactlyItsOwnBytes)
{
    // The byte after the text is not a zero, as in a plug-in's constant data.
    fixture::set ("greek_txt", "Καλημέρα", true);
    // The reader has to stop at the stored size; one that looked for a terminating zero would run
    // into the byte behind the text.
    EXPECT_EQ (readResource ("greek_txt"), juce::String (juce::CharPointer_UTF8 ("Καλημέρα")));

    fixture::set ("greek_txt", "");
    EXPECT_TRUE (readResource ("greek_txt").isEmpty());
}

TEST_F (ResourceReaders, BrokenUtf8AtTheEndStaysWithinTheBytes)
{
    // A lead byte whose continuation is missing: the decoder must not look past the end.
    fixture::set ("greek_txt", "ab\xCE", true);
    // 0xCE starts a two-byte character. Only the "ab" before it is checked, so what the broken
    // byte turns into is left open.
    EXPECT_TRUE (readResource ("greek_txt").startsWith ("ab"));
}

TEST_F (ResourceReaders, JsonKeepsItsMembersInOrderAndFailsOnNoBytes)
{
    fixture::set ("common_json", R"({"z": 1, "a": 2})");
    const auto document = parseResourceJson (*findResourceIndex ("common_json"));
    ASSERT_EQ (document.size(), 2u);
    // The default nlohmann::json sorts its keys and would give "a" first, so the document type
    // must be one that keeps insertion order.
    EXPECT_EQ (document.begin().key(), "z");

    fixture::set ("common_json", "");
    // Empty bytes are an error for JSON, whereas readResource returns an empty text for them.
    EXPECT_THROW (parseResourceJson (*findResourceIndex ("common_json")), nlohmann::json::parse_error);
}
