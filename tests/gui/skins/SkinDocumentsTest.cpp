/*
 * Checks how skin documents turn into skins, first through the colour and bounds parsers alone and
 * then through whole loads. The document tests put their JSON into the fixture resource
 * "skins_json", load, and read the outcome back through the getters. The order matters: a load
 * reads the document as it is at that moment, so it has to be set first. Broken documents go
 * through loadSkins directly, because there a failed result is what is expected.
 */
#include "SkinTestSupport.h"

#include "gui/skins/SkinDocuments.h"

using namespace velqo::gui;
namespace fixture = velqo::test::fixtureResources;

namespace
{
using SkinDocuments = velqo::test::SkinTest;

/** A product document over the fixture's common document. */
std::string productDocument (const std::string& members)
{
    // The members are spliced in as raw text after a comma, so an empty string would make invalid
    // JSON. Being text, they may also repeat a name. "import" stands first because it is ignored
    // anywhere else.
    return R"({"import": "common_json", "defaultSkin": "Default", )" + members + "}";
}

// Returns an empty skin when the name is unknown, so the test goes on after the reported failure.
// A following colours.at() then throws, which also counts as a failure.
Skin requireSkin (std::string_view name)
{
    auto skin = findSkin (name);
    EXPECT_TRUE (skin.has_value()) << name;
    return skin.value_or (Skin {});
}

struct ColourCase
{
    const char* text;
    juce::uint32 argb;
};

class SkinColourTest : public ::testing::TestWithParam<ColourCase>
{
};

struct BoundsCase
{
    const char* json;
    juce::Rectangle<int> expected;
};

class SkinBoundsTest : public ::testing::TestWithParam<BoundsCase>
{
};

struct BrokenDocumentCase
{
    const char* description;
    // A std::string, not a literal, because most cases are put together by productDocument at run
    // time.
    std::string productDocument;
};

// SkinTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second ::testing::Test base.
class BrokenSkinDocumentTest : public velqo::test::SkinTest,
                               public ::testing::WithParamInterface<BrokenDocumentCase>
{
};
} // namespace

TEST_P (SkinColourTest, ReadsHexadecimalDigitsAlphaFirst)
{
    EXPECT_EQ (parseSkinColour (GetParam().text).getARGB(), GetParam().argb) << GetParam().text;
}

// Six digits leave the alpha at zero, so "#FF0000" is a red that cannot be seen. A document has to
// write all eight digits, as in "#FFFF0000", to get an opaque colour.
INSTANTIATE_TEST_SUITE_P (Colours, SkinColourTest,
                          ::testing::Values (ColourCase { "#80FF0000", 0x80FF0000 },
                                             ColourCase { "#ff202020", 0xFF202020 },
                                             ColourCase { "#FF0000", 0x00FF0000 },        // six digits: alpha 0
                                             ColourCase { "#1122334455", 0x22334455 },    // the last eight count
                                             ColourCase { "#ghijkl", 0x00000000 },         // no digits: transparent black
                                             ColourCase { "", 0x00000000 }));

TEST_P (SkinBoundsTest, TruncatesTheFirstFourNumbers)
{
    auto value = nlohmann::ordered_json::parse (GetParam().json);
    EXPECT_EQ (parseSkinBounds (value), GetParam().expected) << GetParam().json;
}

// Fractions are cut towards zero: -3.7 gives -3, where rounding down would give -4. The fifth
// number, 99, is dropped. Values beyond the range of int stop at its limits, since a plain cast of
// 1e30 would be undefined behaviour.
INSTANTIATE_TEST_SUITE_P (Bounds, SkinBoundsTest,
                          ::testing::Values (BoundsCase { "[1.9, 2.5, -3.7, 10, 99]", { 1, 2, -3, 10 } },
                                             BoundsCase { "[0, 0, 800, 332]", { 0, 0, 800, 332 } },
                                             BoundsCase { "[1e30, -1e30, 0, 0]", { std::numeric_limits<int>::max(), std::numeric_limits<int>::lowest(), 0, 0 } }));

TEST (SkinBounds, RefuseWhatIsNotFourNumbers)
{
    // Neither the text "3" nor true is converted to a number. The short array has to raise
    // type_error as well, not the out_of_range that a bare at() on a missing element would give.
    for (const auto* json : { "null", "[1, 2, 3]", "[1, 2, \"3\", 4]", "[1, 2, true, 4]", "\"0, 0, 1, 1\"", "{\"x\": 1}" })
    {
        auto value = nlohmann::ordered_json::parse (json);
        EXPECT_THROW (parseSkinBounds (value), nlohmann::json::type_error) << json;
    }
}

// "bg" is defined in A, B and Own, so each level of precedence shows in its last byte: 0C from Own
// itself, AA from the first parent, and BB never.
TEST_F (SkinDocuments, OwnEntriesBeatTheFirstParentWhichBeatsTheSecond)
{
    fixture::set ("skins_json", productDocument (R"(
        "A": {"public": false, "colours": {"bg": "#FF0000AA", "fg": "#FF0000A1"}},
        "B": {"public": false, "colours": {"bg": "#FF0000BB", "only_b": "#FF0000B2"}},
        "Default": {"public": true, "parents": ["A", "B"]},
        "Own": {"public": true, "parents": ["A", "B"], "colours": {"bg": "#FF00000C"}})"));

    loadValidSkins();
    const auto inherited = requireSkin ("Default");
    EXPECT_EQ (inherited.colours.at ("bg"), juce::Colour (0xFF0000AA));
    // Sections are merged entry by entry: although A already supplied colours, an entry that only
    // B has still comes through.
    EXPECT_EQ (inherited.colours.at ("only_b"), juce::Colour (0xFF0000B2));
    EXPECT_EQ (requireSkin ("Own").colours.at ("bg"), juce::Colour (0xFF00000C));

    // The imported skins came first: CommonDefault over CommonBase.
    EXPECT_EQ (requireSkin ("CommonDefault").colours.at ("bg"), juce::Colour (0xFF303030));
    EXPECT_EQ (requireSkin ("CommonDefault").bounds.at ("header"), juce::Rectangle<int> (0, 0, 800, 32));
}

// Parents are resolved while the document is read from top to bottom, with no second pass. "Later"
// has no colours yet when "Default" copies from it, so a parent must stand above its children.
TEST_F (SkinDocuments, AParentDefinedLaterOrNeverGivesNothing)
{
    fixture::set ("skins_json", productDocument (R"(
        "Default": {"public": true, "parents": ["Later", "Never"]},
        "Later": {"public": true, "colours": {"bg": "#FF123456"}})"));

    loadValidSkins();
    EXPECT_TRUE (requireSkin ("Default").colours.empty());
    EXPECT_EQ (requireSkin ("Later").colours.at ("bg"), juce::Colour (0xFF123456));

    // The missing parent stays as an empty skin that is never offered.
    const auto never = requireSkin ("Never");
    EXPECT_FALSE (never.isPublic);
    EXPECT_EQ (never.name, "Never");
    // The imported skins are missing from this list too, as they are not public.
    EXPECT_EQ (getPublicSkinNames(), (std::vector<std::string> { "Default", "Later" }));
}

// An image is looked up by resource name, with the dot of the file name turned into an underscore:
// "bell.png" is found as "bell_png". A name already in that form passes unchanged. An unknown name
// does not fail the load.
TEST_F (SkinDocuments, ImageFileNamesBecomeResourcesAndUnknownOnesTheErrorPicture)
{
    fixture::set ("skins_json", productDocument (R"(
        "Default": {"public": true, "images": {"ok": "bell.png", "missing": "missing.png", "dotted": "bell_png"}})"));

    loadValidSkins();
    const auto skin = requireSkin ("Default");
    EXPECT_EQ (skin.images.at ("ok"), findResourceIndex ("bell_png"));
    EXPECT_EQ (skin.images.at ("missing"), findResourceIndex ("error_png"));
    EXPECT_EQ (skin.images.at ("dotted"), findResourceIndex ("bell_png"));
}

// The document is written out in full because productDocument would put "import" first. Here it
// comes second, so "CommonBase" is just an undefined parent and exists only as an empty skin. A
// whole section may be null, while a null entry inside "bounds" fails the load.
TEST_F (SkinDocuments, OnlyALeadingImportCountsAndANullSectionIsEmpty)
{
    fixture::set ("skins_json", R"({"defaultSkin": "Default", "import": "common_json",
        "Default": {"public": true, "parents": ["CommonBase"], "colours": null, "bounds": null}})");

    loadValidSkins();
    EXPECT_FALSE (findSkin ("CommonBase").value_or (Skin {}).isPublic);
    EXPECT_TRUE (requireSkin ("CommonBase").images.empty()) << "nothing was imported";
    EXPECT_TRUE (requireSkin ("Default").colours.empty());
}

TEST_F (SkinDocuments, AnImportThatNamesNoResourceImportsNothing)
{
    // Unlike an image, an import must give the resource name itself, "common_json". The file name
    // "common.json" matches nothing, and that is not an error.
    fixture::set ("skins_json", R"({"import": "common.json", "defaultSkin": "Default", "Default": {"public": true}})");

    loadValidSkins();
    EXPECT_EQ (getSkinNames(), (std::vector<std::string> { "Default" }));
}

// The ordered JSON object keeps a repeated key at its first position and overwrites the value
// there. The skins are thus read as "Default" with 000002, then "Child". Were the second position
// used, "Child" would come first and inherit no "bg".
TEST_F (SkinDocuments, ALaterMemberOfTheSameNameCountsAtThePlaceOfTheFirst)
{
    fixture::set ("skins_json", productDocument (R"(
        "Default": {"public": true, "colours": {"bg": "#FF000001"}},
        "Child": {"public": true, "parents": ["Default"]},
        "Default": {"public": true, "colours": {"bg": "#FF000002"}})"));

    loadValidSkins();
    // The second definition replaced the first before "Child" was read.
    EXPECT_EQ (requireSkin ("Default").colours.at ("bg"), juce::Colour (0xFF000002));
    EXPECT_EQ (requireSkin ("Child").colours.at ("bg"), juce::Colour (0xFF000002));
}

// Only the wrong container is tolerated: a plain text is skipped without error, whereas an array
// that holds something other than texts fails the load.
TEST_F (SkinDocuments, ParentsThatAreNoArrayAreIgnored)
{
    fixture::set ("skins_json", productDocument (R"("Default": {"public": true, "parents": "CommonBase"})"));

    loadValidSkins();
    EXPECT_TRUE (requireSkin ("Default").colours.empty());
}

// A failed load still registers its user, so callers must pair each loadSkins with a releaseSkins
// whatever the result says.
TEST_P (BrokenSkinDocumentTest, FailsToLoadWithoutThrowingAndCountsTheUser)
{
    fixture::set ("skins_json", GetParam().productDocument);

    // Starts as ok so that an exception, which would leave it unassigned, also fails the check for
    // a failed result.
    juce::Result result = juce::Result::ok();
    EXPECT_NO_THROW (result = loadSkins());
    EXPECT_TRUE (result.failed()) << GetParam().description;
    EXPECT_EQ (getSkinUserCount(), 1);

    // Every getter still answers.
    EXPECT_EQ (getSkinColour ("bg"), juce::Colour());
    EXPECT_TRUE (getSkinImage ("anything").isValid());

    // A failed load can leave skins behind that were read before the error; the last release has
    // to remove these too.
    releaseSkins();
    EXPECT_EQ (getSkinUserCount(), 0);
    EXPECT_EQ (getSkinCacheSizes().skins, 0u);
}

// The first two cases fail as JSON, the others are valid JSON of the wrong shape. A value of the
// wrong type is refused, not converted: 1 is no boolean, and a number is no colour.
INSTANTIATE_TEST_SUITE_P (
    Documents, BrokenSkinDocumentTest,
    ::testing::Values (
        BrokenDocumentCase { "not JSON", "{\"Default\": " },
        BrokenDocumentCase { "no bytes", "" },
        BrokenDocumentCase { "no public", productDocument (R"("Default": {"colours": {}})") },
        BrokenDocumentCase { "public not a boolean", productDocument (R"("Default": {"public": 1})") },
        BrokenDocumentCase { "a parent not a text", productDocument (R"("Default": {"public": true, "parents": [1]})") },
        BrokenDocumentCase { "an image not a text", productDocument (R"("Default": {"public": true, "images": {"bell": 3}})") },
        BrokenDocumentCase { "a colour not a text", productDocument (R"("Default": {"public": true, "colours": {"bg": 4278190080}})") },
        BrokenDocumentCase { "bounds null", productDocument (R"("Default": {"public": true, "bounds": {"plugin": null}})") },
        BrokenDocumentCase { "bounds short", productDocument (R"("Default": {"public": true, "bounds": {"plugin": [0, 0, 1]}})") },
        BrokenDocumentCase { "bounds an object", productDocument (R"("Default": {"public": true, "bounds": {"plugin": {"x": 0}}})") },
        BrokenDocumentCase { "a section an array", productDocument (R"("Default": {"public": true, "images": ["bell.png"]})") },
        BrokenDocumentCase { "a section a number", productDocument (R"("Default": {"public": true, "fonts": 12})") },
        BrokenDocumentCase { "defaultSkin not a text", R"({"defaultSkin": 1})" },
        BrokenDocumentCase { "import not a text", R"({"import": 1})" },
        BrokenDocumentCase { "a document that is an array", R"([{"public": true}])" }));

// Nothing is rolled back on an error. "Bad" lacks "public" and stops the reading, so "Good" and
// the imported skins before it remain while "After" is never reached.
TEST_F (SkinDocuments, AFormatErrorKeepsTheSkinsReadBeforeIt)
{
    fixture::set ("skins_json", productDocument (R"("Good": {"public": true}, "Bad": {"colours": {}}, "After": {"public": true})"));

    EXPECT_TRUE (loadSkins().failed());
    EXPECT_TRUE (findSkin ("Good").has_value());
    EXPECT_TRUE (findSkin ("CommonBase").has_value());
    EXPECT_FALSE (findSkin ("After").has_value());
}
