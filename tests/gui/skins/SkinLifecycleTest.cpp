/*
 * Checks the life of the shared skin state, which is counted by users: the first loadSkins reads
 * the documents, further calls only add to the count, and the releaseSkins that brings it to zero
 * empties the state. Other tests cover which skin becomes current, the fallback from a broken
 * override folder to the built-in documents, and loads and releases from several threads. A
 * changed document takes effect only after the count has been at zero.
 */
#include "SkinTestSupport.h"

#include <thread>

using namespace velqo::gui;
using velqo::test::ScopedOverrideVariable;
using velqo::test::TemporaryFolder;
namespace fixture = velqo::test::fixtureResources;

namespace
{
using SkinLifecycle = velqo::test::SkinTest;

struct OverrideFallbackCase
{
    const char* description;
    // File name and content of each file written to the override folder.
    std::vector<std::pair<juce::String, std::string>> files;
};

class SkinOverrideFallbackTest : public velqo::test::SkinTest,
                                 public ::testing::WithParamInterface<OverrideFallbackCase>
{
};
} // namespace

TEST_F (SkinLifecycle, TheFirstUserLoadsTheLastOneEmptiesEverything)
{
    loadValidSkins();
    EXPECT_EQ (getCurrentSkinName(), "Default");
    EXPECT_EQ (getPublicSkinNames(), (std::vector<std::string> { "Bright", "Default" }));

    // A second processor only counts.
    fixture::set ("skins_json", R"({"Other": {"public": true}})");
    loadValidSkins();
    EXPECT_EQ (getSkinUserCount(), 2);
    EXPECT_EQ (getPublicSkinNames(), (std::vector<std::string> { "Bright", "Default" }));

    // Called only to put one picture into the cache, so that the releases below have something to
    // keep and then to drop.
    getSkinImage ("bell");
    releaseSkins();
    EXPECT_EQ (getSkinCacheSizes().cachedImages, 1u) << "the first release only counts";

    releaseSkins();
    const auto sizes = getSkinCacheSizes();
    EXPECT_EQ (sizes.users, 0);
    EXPECT_EQ (sizes.skins, 0u);
    EXPECT_EQ (sizes.cachedImages, 0u);
    EXPECT_EQ (sizes.overrides, 0u);
    EXPECT_EQ (getCurrentSkinName(), "");

    // A third processor loads again, from what the documents hold now.
    loadValidSkins();
    EXPECT_EQ (getPublicSkinNames(), (std::vector<std::string> { "Other" }));
}

TEST_F (SkinLifecycle, CurrentSkinIsTheDocumentsDefaultOrDefault)
{
    fixture::set ("skins_json", R"({"defaultSkin": "Bright", "Bright": {"public": true}, "Default": {"public": true}})");
    loadValidSkins();
    EXPECT_EQ (getCurrentSkinName(), "Bright");
    // Needed before the next document: with a user still registered, the second load would only
    // count and never read it.
    releaseSkins();

    // Without "defaultSkin" the name of the last document that had one stays.
    fixture::set ("skins_json", R"({"Bright": {"public": true}, "Default": {"public": true}})");
    loadValidSkins();
    // The default name is remembered apart from the current skin: it survives the last release,
    // although getCurrentSkinName is empty while nobody uses the skins. That is why "Bright" wins
    // here over the existing "Default".
    EXPECT_EQ (getCurrentSkinName(), "Bright");
}

// Reading has a side effect: a getter that does not find the current skin adds an empty one under
// that name. The call to setSkin therefore has to come after the getters.
TEST_F (SkinLifecycle, ADefaultSkinThatIsNoSkinReadsAsAnEmptySkinThatSetSkinThenFinds)
{
    fixture::set ("skins_json", R"({"defaultSkin": "Nowhere", "Bright": {"public": true, "colours": {"bg": "#FF111111"}}})");
    loadValidSkins();

    EXPECT_EQ (getSkinColour ("bg"), juce::Colour());
    EXPECT_TRUE (getSkinImage ("bell").isValid()) << "the broken picture";
    EXPECT_EQ (setSkin ("Nowhere"), "Nowhere") << "the getters added it";
}

TEST_P (SkinOverrideFallbackTest, ABrokenOverrideFallsBackToTheBuiltInDocuments)
{
    const TemporaryFolder folder;
    for (const auto& [name, bytes] : GetParam().files)
        folder.write (name, bytes);
    // Set once the files are written and before the load. It is also destroyed before the folder,
    // so the variable never outlives the folder it names.
    const ScopedOverrideVariable variable (folder.get().getFullPathName());

    juce::Result result = juce::Result::ok();
    EXPECT_NO_THROW (result = loadSkins());
    // A failed result does not mean that there are no skins: the message reports the fallback, and
    // the built-in ones are fully loaded.
    EXPECT_TRUE (result.failed()) << GetParam().description;
    EXPECT_TRUE (result.getErrorMessage().contains ("built-in")) << result.getErrorMessage();

    // The built-in documents and pictures are used; nothing is left overridden.
    EXPECT_EQ (getSkinUserCount(), 1);
    EXPECT_EQ (getPublicSkinNames(), (std::vector<std::string> { "Bright", "Default" }));
    EXPECT_EQ (getSkinCacheSizes().overrides, 0u);
    // One case overrides this picture with the single byte "x", which could not give a width of
    // 16.
    EXPECT_EQ (getSkinImage ("bell").getWidth(), 16);

    releaseSkins();
    EXPECT_EQ (getSkinUserCount(), 0);
}

// An override needs both documents; leaving out either one discards the whole folder. In the third
// case the product document is the valid default, so the failure comes from "CommonBase" lacking
// "public".
INSTANTIATE_TEST_SUITE_P (
    Overrides, SkinOverrideFallbackTest,
    ::testing::Values (OverrideFallbackCase { "a product document that is not JSON", { { "skins.json", "{ broken" } } },
                       OverrideFallbackCase { "an override without the product document", { { "bell.png", "x" } } },
                       OverrideFallbackCase { "a common document that breaks the format",
                                              { { "skins.json", fixture::getDefault ("skins_json") },
                                                { "common.json", R"({"CommonBase": {}})" } } },
                       OverrideFallbackCase { "an override without the common document",
                                              { { "skins.json", fixture::getDefault ("skins_json") } } }));

// Makes 200 load and release pairs. Depending on how the threads interleave, a load may find other
// users or be the first again, so counting, loading and emptying must hold together under both.
TEST_F (SkinLifecycle, UsersAreCountedAcrossThreads)
{
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([] {
            for (int i = 0; i < 50; ++i)
            {
                EXPECT_TRUE (loadSkins().wasOk());
                getSkinColour ("bg");
                releaseSkins();
            }
        });

    // The totals are final only when all threads have ended.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (getSkinUserCount(), 0);
    EXPECT_EQ (getSkinCacheSizes().skins, 0u);
}
