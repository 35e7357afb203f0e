/*
 * Writes files into temporary folders, names those folders in the override variable and loads the
 * skins, then reads resources by name to see whether their bytes come from a folder, from the
 * built-in fixture or from nowhere. The order matters: the variable is read when the first user
 * loads, so each test fills its folders and sets the variable before loadValidSkins. Once a folder
 * is in use, a resource it does not hold reads empty and does not fall back to the built-in bytes.
 */
#include "SkinTestSupport.h"

using namespace velqo::gui;
using velqo::test::ScopedOverrideVariable;
using velqo::test::TemporaryFolder;
namespace fixture = velqo::test::fixtureResources;

namespace
{
using ResourceOverrides = velqo::test::SkinTest;

// The index is dereferenced unchecked, so the name must be a known resource. A resource without
// bytes gives an empty string.
std::string bytesOf (std::string_view name)
{
    const auto data = getSkinResource (*findResourceIndex (name));
    return data.isEmpty() ? std::string() : std::string (data.data, data.size);
}

std::vector<juce::String> paths (const std::vector<juce::File>& folders)
{
    std::vector<juce::String> result;
    for (const auto& folder : folders)
        result.push_back (folder.getFullPathName());
    return result;
}
} // namespace

TEST (OverrideFolders, SplitAtEverySemicolonSkippingEmptyPieces)
{
    // The text splits into four pieces, two of them empty: one between the double semicolon and
    // one after the last.
    EXPECT_EQ (paths (splitOverrideFolders ("/a/one;;/b/two;")), (std::vector<juce::String> { "/a/one", "/b/two" }));
    EXPECT_TRUE (splitOverrideFolders ("").empty());
    EXPECT_TRUE (splitOverrideFolders (";;").empty());

    // Relative folders are taken from the current folder; nothing is trimmed.
    const auto here = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (paths (splitOverrideFolders ("art; x")),
               (std::vector<juce::String> { here.getChildFile ("art").getFullPathName(), here.getChildFile (" x").getFullPathName() }));
}

TEST_F (ResourceOverrides, AFolderReplacesTheProductDocumentAndEveryOtherResourceReadsEmpty)
{
    const TemporaryFolder folder;
    // The file skins.json answers for the resource skins_json. It imports nothing, so it loads
    // although common_json reads empty here.
    folder.write ("skins.json", R"({"Only": {"public": true}})");
    const ScopedOverrideVariable variable (folder.get().getFullPathName());

    loadValidSkins();
    EXPECT_EQ (getPublicSkinNames(), (std::vector<std::string> { "Only" }));
    EXPECT_EQ (bytesOf ("skins_json"), R"({"Only": {"public": true}})");
    EXPECT_TRUE (bytesOf ("bell_png").empty());
    EXPECT_TRUE (bytesOf ("common_json").empty());
}

TEST_F (ResourceOverrides, TheFirstFolderWins)
{
    const TemporaryFolder first, second;
    first.write ("bell.png", "first");
    second.write ("bell.png", "second");
    // Only the second folder holds the documents, so the load succeeds only if folders are
    // combined resource by resource; the first wins just for the name both have.
    second.writeDocuments();
    const ScopedOverrideVariable variable (first.get().getFullPathName() + ";" + second.get().getFullPathName());

    loadValidSkins();
    EXPECT_EQ (bytesOf ("bell_png"), "first");
}

TEST_F (ResourceOverrides, AFolderIsTakenInNameOrderWhateverTheFileSystemLists)
{
    // "bell.png" and "bell_png" are the same resource; the sorted first wins,
    // whichever was written first.
    for (const auto writeDottedFirst : { true, false })
    {
        const TemporaryFolder folder;
        folder.writeDocuments();
        // The two passes write the same pair in opposite order. A point sorts before an
        // underscore, so "bell.png" must win both times.
        folder.write (writeDottedFirst ? "bell.png" : "bell_png", writeDottedFirst ? "dotted" : "underscored");
        folder.write (writeDottedFirst ? "bell_png" : "bell.png", writeDottedFirst ? "underscored" : "dotted");
        const ScopedOverrideVariable variable (folder.get().getFullPathName());

        loadValidSkins();
        EXPECT_EQ (bytesOf ("bell_png"), "dotted");
        // Without this release the next pass would be a second user and would still see the folder
        // of this one.
        releaseSkins();
    }
}

TEST_F (ResourceOverrides, OnlyResourceNamesAndPlainFilesOfTheFolderCount)
{
    const TemporaryFolder folder;
    folder.writeDocuments();
    folder.write ("notes.txt", "not a resource");
    // A directory with a resource's name must not count as its file, and the error.png below is
    // one level too deep to be found.
    folder.get().getChildFile ("bell.png").createDirectory();
    folder.get().getChildFile ("sub").createDirectory();
    folder.get().getChildFile ("sub").getChildFile ("error.png").replaceWithText ("nested");
    const ScopedOverrideVariable variable (folder.get().getFullPathName());

    loadValidSkins();
    EXPECT_TRUE (bytesOf ("bell_png").empty());
    EXPECT_TRUE (bytesOf ("error_png").empty());
    // This shows that the folder was really in use, so the empty results above are not due to a
    // failed override.
    EXPECT_FALSE (bytesOf ("skins_json").empty());
}

TEST_F (ResourceOverrides, AMissingFolderRegistersNothing)
{
    const ScopedOverrideVariable variable ("/nonexistent/velqo/art;");

    loadValidSkins();
    EXPECT_EQ (getSkinCacheSizes().overrides, 0u);
    // With no override registered, the built-in bytes are served again; this differs from an
    // existing folder that merely lacks the file.
    EXPECT_EQ (bytesOf ("bell_png"), fixture::getDefault ("bell_png"));
}

TEST_F (ResourceOverrides, AreReadWhenTheFirstUserLoadsAndDroppedByTheLast)
{
    const TemporaryFolder folder;
    folder.writeDocuments();
    folder.write ("bell.png", "override");
    ScopedOverrideVariable variable (folder.get().getFullPathName());

    loadValidSkins();
    EXPECT_EQ (bytesOf ("bell_png"), "override");

    // A second user only counts: the variable is not read again.
    variable.set ("");
    loadValidSkins();
    EXPECT_EQ (bytesOf ("bell_png"), "override");

    // Two loads need two releases before the count is back to zero and the overrides are dropped.
    releaseSkins();
    releaseSkins();
    EXPECT_EQ (getSkinCacheSizes().overrides, 0u);

    // The next first user reads the variable anew.
    loadValidSkins();
    EXPECT_EQ (bytesOf ("bell_png"), fixture::getDefault ("bell_png"));
}
