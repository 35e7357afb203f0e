/*
 * Checks how a product's state manager finds, orders, loads, compares, saves, moves and deletes
 * presets, and how a host sees them as programs. A test typically writes user files into the
 * preset folder, builds a PresetProduct from factory documents and calls refresh(), which fills
 * the list that the other calls work on. Loading a preset fills the active patch and the live
 * parameters, and the modification test then compares the live values with that preset. User files
 * and the hooks on the product have to be in place before refresh() runs, because the scan depends
 * on both. A Preset is written as name, category (0 built-in, 1 user), sub-category and
 * subCatOrder.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace velqo::test;
namespace ids = velqo;
using velqo::utilities::getPatch;
using velqo::utilities::getPatchParameters;

namespace
{
/** A small factory set: three groups ordered by subCatOrder, out of order here. */
std::vector<std::string> fixtureFactorySet()
{
    // Deep and Bright share order 1 and the sub-category "Bass", so only their names decide
    // between them: the sorted list is Init (0), Bright, Deep (1), Airy (2).
    return { presetDocument ({ "Deep", "Bass", 1, { { "Gain", "0.1" } } }),
             presetDocument ({ "Airy", "Pads", 2, { { "Gain", "0.7" }, { "Depth", "0.9" } } }),
             presetDocument ({ "Bright", "Bass", 1, { { "Gain", "0.3" }, { "Mode", "1.0" } } }),
             presetDocument ({ "Init", "", 0, {} }) };
}

// GoogleTest builds a new fixture object for each test, so a test starts with no product and has
// to assign one before it uses manager(), refresh() or flush().
class PresetLibraryTest : public ::testing::Test
{
protected:
    // Builds a product and scans at once, so user files must be written before the call and hooks
    // cannot be set in between; tests that need hooks build the product themselves and call
    // refresh() later. Passing {} gives an empty factory set, which leaves only the Default preset
    // and the user's files.
    std::unique_ptr<PresetProduct> makeScanned (std::vector<std::string> factory = fixtureFactorySet())
    {
        auto made = std::make_unique<PresetProduct> (std::move (factory));
        // The result is kept in the fixture because the return value is already taken by the
        // product.
        lastRefresh = made->refresh();
        return made;
    }

    // Dereferences product, which stays null until the test assigns it.
    velqo::utilities::StateManager& manager() { return product->getStateManager(); }

    // Hands the result straight back and leaves lastRefresh as makeScanned() set it, so a test
    // that scans again must look at this return value.
    RefreshResult refresh() { return product->refresh(); }

    /** Pending parameter values into the tree, then the message thread's
        tasks (the modification test among them). */
    void flush()
    {
        // The values go into the tree first, so that the tasks run afterwards compare the new
        // values; the other way round the flag would lag one flush behind.
        product->getAudioParameterValueTree().copyState();
        product->runMessageThreadTasksForTesting();
    }

    // Declared before product, so it is constructed first and destroyed last, and the product is
    // gone before its folder is.
    PresetFolder folder;
    RefreshResult lastRefresh;
    std::unique_ptr<PresetProduct> product;
};

// The same name, sub-category and order as the "Airy" document of fixtureFactorySet(); the two
// must be changed together.
const Preset airy { "Airy", 0, "Pads", 2 };
} // namespace

//==============================================================================
TEST_F (PresetLibraryTest, ListsDefaultThenTheFactorySetInOrderThenTheUsersPresets)
{
    // The order in the file does not reach the list: "Zed" is written with order 5, and its
    // sub-category "Alpha" comes from the document, not from the folder "deep" it lies in.
    folder.write ("Mine.velqo", PresetSpec { "Mine", "", -1, {}, "user" });
    folder.write ("deep/Zed.velqo", PresetSpec { "Zed", "Alpha", 5, {}, "user" });
    product = makeScanned();

    EXPECT_TRUE (lastRefresh.folderOk);
    EXPECT_TRUE (lastRefresh.allLoaded);
    // Default has order -1 and so comes before Init with 0. Both user presets have -1 as well, so
    // the sub-category decides, and the empty one of Mine sorts before "Alpha".
    EXPECT_EQ (names (manager().getPresets()),
               (juce::StringArray { "B:Default", "B:Init", "B:Bass/Bright", "B:Bass/Deep", "B:Pads/Airy", "U:Mine", "U:Alpha/Zed" }));

    const auto first = manager().getPresets().front();
    EXPECT_EQ (first.subCatOrder, -1);
    EXPECT_EQ (first.category, 0);

    // A user preset's order is always -1, whatever its file says.
    EXPECT_EQ (manager().getPresets().back().subCatOrder, -1);
    // The order 99 is not the listed -1, yet the file is found: a lookup goes by name, category
    // and sub-category and passes over subCatOrder. The same holds for the built-in lookup with
    // 12345 below.
    EXPECT_EQ (manager().findPresetFile ({ "Zed", 1, "Alpha", 99 }), folder.getFolder().getChildFile ("deep/Zed.velqo"));
    // A built-in preset has no file of its own, so the answer is an empty juce::File, while its
    // tree can still be found.
    EXPECT_EQ (manager().findPresetFile (airy), juce::File());
    EXPECT_TRUE (manager().findPresetTree ({ "Airy", 0, "Pads", 12345 }).isValid());
    EXPECT_EQ (manager().findPresetTree (airy)[ids::presetCategory].toString(), "builtIn");
}

TEST_F (PresetLibraryTest, OrderComparesTextsAsUtf8Bytes)
{
    // The keys are tried in turn: category, subCatOrder, sub-category, name. In the last case
    // "Bass" is a prefix of "Bassline" and wins, so the names "x" and "a" are not reached. The
    // e-acute case needs bytes compared as unsigned: 0xC3 is above "z" (0x7A), but would be below
    // it as a signed char.
    const struct
    {
        Preset a, b;
        bool aFirst;
    } cases[] = {
        { { "Z", 0, "", 5 }, { "A", 1, "", -1 }, true },             // built-in before user
        { { "Z", 0, "Z", 1 }, { "A", 0, "A", 2 }, true },            // subCatOrder before texts
        { { "A", 0, "b", 1 }, { "A", 0, "B", 1 }, false },           // case-sensitive: "B" < "b"
        { { "Lead", 1, "", -1 }, { "Lead 2", 1, "", -1 }, true },    // a prefix first
        { { juce::CharPointer_UTF8 ("\xc3\xa9"), 1, "", -1 }, { "z", 1, "", -1 }, false },    // e-acute (0xC3 0xA9) after z
        { { "x", 1, "Bass", -1 }, { "a", 1, "Bassline", -1 }, true } // sub-category before name
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (velqo::utilities::StateManager::comparePresets (c.a, c.b), c.aFirst) << c.a.name << " / " << c.b.name;
        // Swapping the arguments must turn the answer round. That holds for these pairs because
        // none of them is equal; for two equal presets a strict ordering gives false both ways.
        EXPECT_EQ (velqo::utilities::StateManager::comparePresets (c.b, c.a), ! c.aFirst) << c.a.name << " / " << c.b.name;
    }
}

TEST_F (PresetLibraryTest, TheProgramCountLeavesRoomAndNeverChanges)
{
    const struct
    {
        // The expected counts fit a power of two that is at least twice the number of listed
        // presets, Default included, and not below 128. 64 factory presets make 65 entries,
        // doubled 130, hence 256; 100 and 100 make 201, doubled 402, hence 512.
        int factory, user, expected;
    } cases[] = { { 0, 0, 128 }, { 3, 0, 128 }, { 64, 0, 256 }, { 0, 65, 256 }, { 100, 100, 512 } };

    for (const auto& c : cases)
    {
        // Each case has a folder of its own, so the user files of one case are not counted in the
        // next.
        PresetFolder own;
        std::vector<std::string> factory;
        for (int i = 0; i < c.factory; ++i)
            factory.push_back (presetDocument ({ "F" + juce::String (i), "", i }));
        for (int i = 0; i < c.user; ++i)
            own.write ("U" + juce::String (i) + ".velqo", PresetSpec { "U" + juce::String (i), "", -1, {}, "user" });

        PresetProduct scanned (factory);
        // The count is settled by the first scan; until then the product reports a single program
        // rather than none.
        EXPECT_EQ (scanned.getNumPrograms(), 1) << "before the first scan";
        scanned.refresh();
        EXPECT_EQ (scanned.getNumPrograms(), c.expected) << c.factory << " + " << c.user;

        // Later saves and refreshes leave the host's list as it is.
        EXPECT_TRUE (scanned.getStateManager().savePreset ("", "Later"));
        scanned.refresh();
        scanned.refresh (true);
        EXPECT_EQ (scanned.getNumPrograms(), c.expected);
    }
}

TEST_F (PresetLibraryTest, FactoryDocumentsThatCannotBeUsedAreLeftOutSilently)
{
    const std::string broken = "velqoPatch name=\"PresetProduct\"";
    // The new attribute name has the same 11 characters as "subCatOrder", so the document stays
    // well formed and merely lacks that attribute.
    auto missingAttribute = presetDocument ({ "NoOrder" });
    missingAttribute.replace (missingAttribute.find ("subCatOrder"), 11, "somethingEl");

    // The search text holds the value as well as the name, so it cannot stop at the version of an
    // XML declaration. Both texts are 16 characters long.
    auto older = presetDocument ({ "Old", "", 0 });
    older.replace (older.find ("version=\"2023.4\""), 16, "version=\"1999.1\"");

    auto refused = std::make_unique<PresetProduct> (std::vector<std::string> {
        broken, "not xml at all", presetDocument ({ "Foreign", "", 0, {}, "builtIn", "2023.4", "OtherProduct" }),
        missingAttribute, older, presetDocument ({ "Kept", "", 3 }) });
    // Returning false refuses the upgrade. The hook is set before the product is scanned, because
    // the scan of this factory set already upgrades what it reads.
    refused->upgradePatch = [] (juce::ValueTree&, const juce::String& from) { return from != "1999.1"; };
    product = std::move (refused);

    const auto result = refresh();
    // Factory documents that are left out do not clear allLoaded and write nothing to the log,
    // unlike broken user files. Five of the six documents drop out here and only "Kept" stays.
    EXPECT_TRUE (result.allLoaded);
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "B:Kept" }));
    // The refused document is recorded too, so upgradedFrom tells which upgrades were tried, not
    // which succeeded.
    EXPECT_EQ (product->upgradedFrom, (juce::StringArray { "1999.1" }));
    EXPECT_EQ (folder.errorLog(), "");
}

TEST_F (PresetLibraryTest, AFactoryPresetOfAnOlderVersionIsUpgradedAndMarkedBuiltIn)
{
    // The document claims to be a "user" preset; coming from the factory set, it must end up
    // marked "builtIn" whatever it says.
    auto older = presetDocument ({ "Old", "", 0, {}, "user" });
    older.replace (older.find ("version=\"2023.4\""), 16, "version=\"2022.1\"");
    product = makeScanned ({ older });

    // Without verifiedFactorySet the upgrade happens during the scan itself, so the version is
    // recorded before any preset is loaded.
    EXPECT_EQ (product->upgradedFrom, (juce::StringArray { "2022.1" }));
    const auto tree = manager().findPresetTree ({ "Old", 0, "", 0 });
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree[ids::version].toString(), "2023.4");
    EXPECT_EQ (tree[ids::presetCategory].toString(), "builtIn");
}

TEST_F (PresetLibraryTest, AVerifiedFactorySetIsListedFromItsRootsAndUpgradedWhenUsed)
{
    auto older = presetDocument ({ "Old", "Keys", 4, { { "Gain", "0.3" } } });
    older.replace (older.find ("version=\"2023.4\""), 16, "version=\"2022.1\"");
    auto factory = fixtureFactorySet();
    factory.push_back (older);
    // Even in a set that is only read at its roots, a document of another product and a text that
    // is not XML are kept off the list.
    factory.push_back (presetDocument ({ "Foreign", "", 0, {}, "builtIn", "2023.4", "OtherProduct" }));
    factory.push_back ("not xml at all");

    auto verified = std::make_unique<PresetProduct> (factory);
    // Has to be set before refresh(), since it decides how far the scan reads into each factory
    // document.
    verified->verifiedFactorySet = true;
    product = std::move (verified);
    refresh();

    EXPECT_EQ (names (manager().getPresets()),
               (juce::StringArray { "B:Default", "B:Init", "B:Bass/Bright", "B:Bass/Deep", "B:Pads/Airy", "B:Keys/Old" }));
    EXPECT_TRUE (product->upgradedFrom.isEmpty()) << "nothing was read past the roots";

    // The first load reads the document past its root, and that is when the upgrade from 2022.1
    // runs.
    ASSERT_TRUE (manager().loadPreset ({ "Old", 0, "Keys", 4 }));
    EXPECT_EQ (product->upgradedFrom, (juce::StringArray { "2022.1" }));
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.3f, 1.0e-6f);
    EXPECT_EQ (manager().findPresetTree ({ "Old", 0, "Keys", 4 })[ids::presetCategory].toString(), "builtIn");
    EXPECT_FALSE (manager().getModifiedFlag());

    // Read once: loading it again, or the modification test, reads nothing more.
    setValue (*product, "Gain", 0.9f);
    flush();
    EXPECT_TRUE (manager().getModifiedFlag());
    ASSERT_TRUE (manager().loadPreset ({ "Old", 0, "Keys", 4 }));
    EXPECT_EQ (product->upgradedFrom.size(), 1);

    ASSERT_TRUE (manager().loadPreset (airy));
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.7f, 1.0e-6f);
}

TEST_F (PresetLibraryTest, AProductWithoutTheDefaultPresetListsOnlyItsOwn)
{
    auto own = std::make_unique<PresetProduct> (fixtureFactorySet());
    own->defaultOffered = false;
    product = std::move (own);
    // The list is still empty before the scan, with Default left out just as with it.
    EXPECT_FALSE (manager().hasListedPresets());
    refresh();

    EXPECT_TRUE (manager().hasListedPresets());
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Init", "B:Bass/Bright", "B:Bass/Deep", "B:Pads/Airy" }));
    // With no Default in the list there is no preset to compare the starting patch with, and a
    // patch without a match counts as unmodified.
    EXPECT_FALSE (manager().isModified()) << "the starting patch matches no preset";
    EXPECT_EQ (product->getProgramName (0), "Init");
}

TEST_F (PresetLibraryTest, AVerifiedFactoryDocumentThatFailsWhenUsedChangesNothing)
{
    // Both documents have a readable root and so get past a scan of the roots; each fails only
    // when it is read in full, one at the upgrade and the other at the parser.
    auto refusedUpgrade = presetDocument ({ "Refused", "", 1, { { "Gain", "0.3" } } });
    refusedUpgrade.replace (refusedUpgrade.find ("version=\"2023.4\""), 16, "version=\"1999.1\"");
    auto cutShort = presetDocument ({ "Cut", "", 2, { { "Gain", "0.3" } } });
    // Cuts the text 12 characters after the start of its first "<PARAM", which leaves the root tag
    // whole and breaks the document inside a parameter element.
    cutShort.resize (cutShort.find ("<PARAM") + 12);

    auto verified = std::make_unique<PresetProduct> (std::vector<std::string> { refusedUpgrade, cutShort, presetDocument ({ "Kept", "", 3 }) });
    verified->verifiedFactorySet = true;
    verified->upgradePatch = [] (juce::ValueTree&, const juce::String& from) { return from != "1999.1"; };
    product = std::move (verified);
    refresh();
    // Loading "Kept" first gives a known state other than the starting one, so a failed load that
    // fell back to Default would be noticed.
    ASSERT_TRUE (manager().loadPreset ({ "Kept", 0, "", 3 }));

    for (const auto& preset : { Preset { "Refused", 0, "", 1 }, Preset { "Cut", 0, "", 2 } })
    {
        SCOPED_TRACE (preset.name);
        const auto before = Snapshot::of (*product);

        // The second round checks that a failure is remembered: the two calls in two rounds ask
        // for the preset four times, yet its upgrade may be tried only once.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            EXPECT_FALSE (manager().findPresetTree (preset).isValid());
            EXPECT_FALSE (manager().loadPreset (preset));
        }

        EXPECT_TRUE (Snapshot::of (*product) == before);
        EXPECT_EQ (manager().getPresetInfo(), (Preset { "Kept", 0, "", 3 }));
    }

    EXPECT_EQ (product->upgradedFrom, (juce::StringArray { "1999.1" })) << "tried once";
    EXPECT_EQ (folder.errorLog(), "");
}

TEST_F (PresetLibraryTest, AnUpToDateUserFileIsListedFromItsRootAndReadWhenAskedFor)
{
    // Its root is all the list needs; the damage past it shows only when the
    // preset is loaded, and is reported then, once.
    auto damaged = presetDocument ({ "Damaged", "Leads", -1, { { "Gain", "0.2" } }, "user" });
    damaged.resize (damaged.find ("<PARAM") + 12);
    folder.write ("Damaged.velqo", damaged);
    folder.write ("Fine.velqo", PresetSpec { "Fine", "Leads", -1, { { "Gain", "0.4" } }, "user" });

    product = makeScanned ({});
    // The damage lies past the root, so the scan does not see it, counts the file as loaded and
    // logs nothing.
    EXPECT_TRUE (lastRefresh.allLoaded);
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "U:Leads/Damaged", "U:Leads/Fine" }));
    EXPECT_EQ (folder.errorLog(), "");

    EXPECT_TRUE (manager().loadPreset ({ "Fine", 1, "Leads", -1 }));
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.4f, 1.0e-6f);

    // Loaded after "Fine", so that the check below can tell a load that changed nothing (Gain
    // stays 0.4) from one that took the 0.2 or fell back to the default.
    EXPECT_FALSE (manager().loadPreset ({ "Damaged", 1, "Leads", -1 }));
    EXPECT_FALSE (manager().loadPreset ({ "Damaged", 1, "Leads", -1 }));
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.4f, 1.0e-6f) << "nothing of it was taken";
    const auto log = folder.errorLog();
    EXPECT_TRUE (log.contains ("Error loading preset file 'Damaged.velqo': Could not parse XML")) << log;
    // The first and the last match are at the same place when the name occurs once. Both would
    // also be -1 for no match, which the check above rules out.
    EXPECT_EQ (log.indexOf ("Damaged.velqo"), log.lastIndexOf ("Damaged.velqo")) << "reported once";
}

TEST_F (PresetLibraryTest, InstancesListTheSameFactoryPresetsWithoutSharingWhatTheyChange)
{
    product = makeScanned();
    const auto other = makeScanned();

    const auto mine = manager().findPresetTree (airy);
    const auto theirs = other->getStateManager().findPresetTree (airy);
    ASSERT_TRUE (mine.isValid() && theirs.isValid());
    // isEquivalentTo() compares the contents, whereas comparing two ValueTrees with == or != asks
    // whether they refer to the same underlying node. Equal contents in different nodes is what
    // keeps a change in one instance out of the other.
    EXPECT_TRUE (mine.isEquivalentTo (theirs));
    EXPECT_NE (mine, theirs) << "each instance prepares a copy of its own";
}

TEST_F (PresetLibraryTest, UserFilesAreMarkedAndUpdatedAfterOneBackup)
{
    // Only this file is already right in both mark and version. Marked claims to be built-in,
    // Unmarked has an empty mark, and Old has the right mark but version 2021.2.
    const auto current = folder.write ("Current.velqo", PresetSpec { "Current", "", -1, {}, "user" });
    const auto marked = folder.write ("Marked.velqo", PresetSpec { "Marked", "", 4, {}, "builtIn" });
    const auto unmarked = folder.write ("sub/Unmarked.velqo", PresetSpec { "Unmarked", "", -1, {}, "" });
    const auto old = folder.write ("Old.velqo", PresetSpec { "Old", "", -1, {}, "user", "2021.2" });
    const auto currentBefore = current.loadFileAsString();

    product = makeScanned ({});

    // "sub/Unmarked.velqo" is listed without a sub-category: the folder a file lies in does not
    // count, only what its document says.
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "U:Current", "U:Marked", "U:Old", "U:Unmarked" }));
    EXPECT_EQ (product->upgradedFrom, (juce::StringArray { "2021.2" }));

    for (const auto& file : { marked, unmarked, old })
    {
        const auto reread = velqo::utilities::StateManager::readStateFile (file);
        ASSERT_TRUE (reread.succeeded()) << file.getFileName();
        EXPECT_EQ (reread.getTree()[ids::presetCategory].toString(), "user") << file.getFileName();
        EXPECT_EQ (reread.getTree()[ids::version].toString(), "2023.4") << file.getFileName();
    }
    // An up-to-date file must not be rewritten, even though others in the same refresh are.
    EXPECT_EQ (current.loadFileAsString(), currentBefore);

    // One backup for the whole refresh, holding the files as they were.
    const auto archives = folder.archives();
    ASSERT_EQ (archives.size(), 1);
    // The archive holds Current.velqo too, although that file was not going to change: the backup
    // covers the whole set of presets, with paths relative to the folder.
    EXPECT_EQ (entryNames (archives[0]), (juce::StringArray { "Current.velqo", "Marked.velqo", "Old.velqo", "sub/Unmarked.velqo" }));

    // Nothing is left to update: the next refresh makes no backup.
    refresh();
    EXPECT_EQ (folder.archives().size(), 1);
}

TEST_F (PresetLibraryTest, BrokenUserFilesAreLoggedAndTheOthersListed)
{
    folder.write ("Broken.velqo", std::string ("no XML here"));
    folder.write ("Foreign.velqo", PresetSpec { "Foreign", "", -1, {}, "user", "2023.4", "OtherProduct" });
    folder.write ("Good.velqo", PresetSpec { "Good", "", -1, {}, "user" });
    folder.write ("notes.txt", std::string ("ignored"));

    product = makeScanned ({});

    EXPECT_TRUE (lastRefresh.folderOk);
    // One unusable user file is enough to clear allLoaded, while folderOk stays true because the
    // folder itself could be read.
    EXPECT_FALSE (lastRefresh.allLoaded);
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "U:Good" }));

    const auto log = folder.errorLog();
    // The newlines on both sides make sure that the message stands on a line of its own. A file
    // that cannot be parsed and one of another product get different messages.
    EXPECT_TRUE (log.contains ("\nError loading preset file 'Broken.velqo': Could not parse XML\n")) << log;
    EXPECT_TRUE (log.contains ("\nPreset Foreign.velqo is incompatible\n")) << log;
}

TEST_F (PresetLibraryTest, TheFirstOfTwoEqualUserPresetsIsListedWithoutAMessage)
{
    // The two files differ only in their folder and in Gain, so they count as the same preset. The
    // one in "a" comes first and is listed; the other is passed over without counting as a
    // failure.
    folder.write ("a/Twin.velqo", PresetSpec { "Twin", "Keys", -1, { { "Gain", "0.2" } }, "user" });
    folder.write ("b/Twin.velqo", PresetSpec { "Twin", "Keys", -1, { { "Gain", "0.9" } }, "user" });
    product = makeScanned ({});

    EXPECT_TRUE (lastRefresh.allLoaded);
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "U:Keys/Twin" }));
    EXPECT_EQ (manager().findPresetFile ({ "Twin", 1, "Keys", -1 }), folder.getFolder().getChildFile ("a/Twin.velqo"));
    EXPECT_EQ (folder.errorLog(), "");
}

TEST_F (PresetLibraryTest, AFolderThatCannotBeMadeKeepsTheBuiltInPresets)
{
    // A file where the product's folder should be.
    ASSERT_TRUE (folder.getFolder().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (folder.getFolder().replaceWithText ("in the way"));

    product = makeScanned();
    EXPECT_FALSE (lastRefresh.folderOk);
    // No user file was tried, so none failed; the trouble with the folder shows in folderOk alone.
    EXPECT_TRUE (lastRefresh.allLoaded);
    // Default and the four presets of the factory set.
    EXPECT_EQ (manager().getPresets().size(), 5u);
    EXPECT_EQ (product->getNumPrograms(), 128);
}

TEST_F (PresetLibraryTest, TheScanRunsWhenTheProductIsComplete)
{
    folder.write ("Mine.velqo", PresetSpec { "Mine", "", -1, {}, "user" });
    // No refresh() is called here: constructing the LiveProcessor is enough to have the presets
    // scanned.
    velqo::LiveProcessor<PresetProduct> live (fixtureFactorySet());

    EXPECT_EQ (live.getNumPrograms(), 128);
    // Default, Init, Bright, Deep and Airy take the programs 0 to 4, so the first user preset is
    // number 5.
    EXPECT_EQ (live.getProgramName (5), "Mine");
}

TEST_F (PresetLibraryTest, ParameterValuesOfPresetFilesAreBroughtIntoRange)
{
    folder.write ("Wild.velqo", PresetSpec { "Wild", "", -1, { { "Gain", "7" }, { "Mode", "-3" }, { "Depth", "nan" }, { "Switch", "abc" } }, "user" });
    product = makeScanned ({});

    ASSERT_TRUE (manager().loadPreset ({ "Wild", 1, "", -1 }));
    // 7 is brought down to the upper end 1 and -3 up to the lower end 0, while "nan", which no
    // range can hold, gives way to the parameter's default.
    EXPECT_FLOAT_EQ (valueOf (*product, "Gain"), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (*product, "Mode"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (*product, "Depth"), 0.25f); // its default
    EXPECT_FLOAT_EQ (valueOf (*product, "Switch"), 0.0f);
    // The live 1.0 must not count as a change from the stored "7", so the comparison has to use
    // the values as they were brought into range.
    EXPECT_FALSE (manager().isModified());
}

TEST_F (PresetLibraryTest, ParametersOfAPresetFileAreMatchedByIdNotByPosition)
{
    // The same preset with its parameter elements in the opposite order.
    const auto document = presetDocument (PresetSpec { "Turned", "", -1, { { "Gain", "0.8" }, { "Mode", "0.0" } }, "user" });
    auto patch = juce::ValueTree::fromXml (document);
    auto parametersTree = patch.getChildWithName (velqo::parameters);
    std::vector<juce::ValueTree> params;
    for (const auto& child : parametersTree)
        if (child.getType().toString() == "PARAM")
            params.push_back (child);
    for (const auto& param : params)
        parametersTree.removeChild (param, nullptr);
    for (auto it = params.rbegin(); it != params.rend(); ++it)
        parametersTree.addChild (*it, 0, nullptr);

    juce::MemoryBlock block;
    velqo::utilities::StateManager::writeStateXml (*patch.createXml(), block);
    folder.write ("Turned.velqo", block.toString().toStdString());
    product = makeScanned ({});

    ASSERT_TRUE (manager().loadPreset ({ "Turned", 1, "", -1 }));
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.8f, 1.0e-6f);
    EXPECT_FLOAT_EQ (valueOf (*product, "Mode"), 0.0f);
}

//==============================================================================
TEST_F (PresetLibraryTest, LoadingAPresetFillsTheActivePatchAndTheLiveParameters)
{
    product = makeScanned();
    // Locked before the load, so that the product's merge is given the lock along with the patch.
    product->getStateManager().setParameterLocked ("Mode", true);

    EXPECT_TRUE (manager().loadPreset (airy));
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.7f, 1.0e-6f);
    EXPECT_NEAR (valueOf (*product, "Depth"), 0.9f, 1.0e-6f);
    EXPECT_EQ (displayNameOfActivePatch (*product), "Airy");
    // The patch takes over the order 2 with the name and the sub-category, so the preset's full
    // description can be read back from it.
    EXPECT_EQ (manager().getPresetInfo(), (Preset { "Airy", 0, "Pads", 2 }));
    EXPECT_NEAR (storedValue (getPatchParameters (product->getStateTree(), 0), "Gain"), 0.7, 1.0e-6);
    EXPECT_FALSE (manager().getModifiedFlag());

    // The product's merge saw the copy in loading mode, with the locks.
    ASSERT_FALSE (product->mergeCalls.empty());
    // The first part of a recorded call is its mode, false while a preset is loaded; the second
    // part is the list of locked parameter ids. Calls in the other mode are skipped.
    const auto loadCall = std::find_if (product->mergeCalls.begin(), product->mergeCalls.end(), [] (const auto& call) { return ! call.first; });
    ASSERT_NE (loadCall, product->mergeCalls.end());
    EXPECT_NE (std::find (loadCall->second.begin(), loadCall->second.end(), juce::var ("Mode")), loadCall->second.end());

    // Patch B is untouched.
    EXPECT_NEAR (storedValue (getPatchParameters (product->getStateTree(), 1), "Gain"), 0.5, 1.0e-6);

    const auto before = Snapshot::of (*product);
    // Neither lookup finds a preset: the first has an unknown name, the second asks for Airy among
    // the user presets. A load that fails must leave the whole state as it was.
    EXPECT_FALSE (manager().loadPreset ({ "Nope", 0, "Pads", 2 }));
    EXPECT_FALSE (manager().loadPreset ({ "Airy", 1, "Pads", -1 }));
    EXPECT_TRUE (Snapshot::of (*product) == before);
}

TEST_F (PresetLibraryTest, TheProductsMergeKeepsWhatItKeeps)
{
    product = makeScanned();
    // Flushed before the load, because the merge below reads Gain from the live tree, and a value
    // still pending would not be there yet.
    setValue (*product, "Gain", 0.05f);
    flush();

    // A lock the product's merge honours: the live Gain is carried into the copy.
    product->presetMerge = [] (const juce::ValueTree& live, juce::ValueTree& patch, bool, const std::vector<juce::var>&) {
        findParam (patch.getChildWithName (ids::parameters), "Gain").setProperty (ids::value, findParam (live, "Gain")[ids::value], nullptr);
    };

    ASSERT_TRUE (manager().loadPreset (airy));
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.05f, 1.0e-6f);
    EXPECT_NEAR (valueOf (*product, "Depth"), 0.9f, 1.0e-6f);

    // Nor does it count as a change.
    setValue (*product, "Gain", 0.55f);
    flush();
    EXPECT_FALSE (manager().isModified());
    setValue (*product, "Depth", 0.1f);
    flush();
    EXPECT_TRUE (manager().isModified());
}

TEST_F (PresetLibraryTest, TheModificationTestFollowsTheLiveParameters)
{
    product = makeScanned();
    ASSERT_TRUE (manager().loadPreset (airy));
    EXPECT_FALSE (manager().isModified());

    setValue (*product, "Gain", 0.2f);
    flush();
    EXPECT_TRUE (manager().getModifiedFlag()) << "the live tree's listener updates the flag";
    EXPECT_TRUE (manager().isModified());

    // Back to the stored text "0.7" by way of a float: not a change.
    setValue (*product, "Gain", 0.7f);
    flush();
    EXPECT_FALSE (manager().getModifiedFlag());

    // Saving the host state writes floats into the live tree; still unchanged.
    juce::MemoryBlock chunk;
    product->getStateInformation (chunk);
    EXPECT_FALSE (manager().isModified());
    // updateModifiedFlag() works out the flag anew and returns it, so a flag that was merely out
    // of date would show here.
    EXPECT_FALSE (manager().updateModifiedFlag());

    // An active patch that matches no preset is never modified.
    getPatch (product->getStateTree(), 0).setProperty (ids::displayName, "Nothing like it", nullptr);
    EXPECT_FALSE (manager().isModified());
}

TEST_F (PresetLibraryTest, StoredTextsCompareAsTheNumbersTheyHold)
{
    struct Case
    {
        const char* storedGain;
        float live;
        bool modified;
    };

    // "0.699999988079071" is the float 0.7f written out as a double, and must read back as the
    // same float. The rows with 0.71 and 0.2 guard against a comparison that is too lenient, or
    // that lets texts with an exponent pass as equal.
    const Case cases[] = {
        { "0.7", 0.7f, false },         { " 0.7 ", 0.7f, false },      { "7e-1", 0.7f, false },
        { "+0.70000", 0.7f, false },    { "0.699999988079071", 0.7f, false },
        { "0.7", 0.71f, true },         { "7e-1", 0.2f, true },        { "1", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedGain);
        product = makeScanned ({ presetDocument ({ "Case", "", 0, { { "Gain", c.storedGain } } }) });
        ASSERT_TRUE (manager().loadPreset ({ "Case", 0, "", 0 }));
        EXPECT_FALSE (manager().getModifiedFlag());

        // Where the live value equals the loaded one, nothing may change; the other rows have to
        // set the flag by way of the tree's listener.
        setValue (*product, "Gain", c.live);
        flush();
        EXPECT_EQ (manager().getModifiedFlag(), c.modified);
        EXPECT_EQ (manager().isModified(), c.modified);
    }
}

TEST_F (PresetLibraryTest, TheModifiedFlagFollowsEveryChangeAndItsUndo)
{
    product = makeScanned();
    ASSERT_TRUE (manager().loadPreset (airy));
    auto& undoManager = product->getUndoManager();
    // The first parameter in the randomisable part of the live tree; its "on" property can be
    // changed through an undo manager, which setValue() does not offer.
    auto live = product->getAudioParameterValueTree().getState().getChildWithName (ids::randomisable).getChild (0);
    ASSERT_TRUE (live.isValid());

    // A burst of changes, each compared once the message thread comes round.
    for (int step = 0; step < 3; ++step)
    {
        // A transaction for each step, so that one undo() takes back one step and not the whole
        // burst.
        undoManager.beginNewTransaction();
        // "on" becomes true, false, true over the three steps, and Airy has it off, so steps 0 and
        // 2 count as modified and step 1 does not.
        live.setProperty (ids::on, step % 2 == 0, &undoManager);
        flush();
        EXPECT_EQ (manager().getModifiedFlag(), step % 2 == 0) << step;
    }

    // Takes back step 2, which leaves "on" false as in Airy. The next undo takes back step 1 and
    // gives true, and the redo makes it false again.
    ASSERT_TRUE (undoManager.undo());
    flush();
    EXPECT_FALSE (manager().getModifiedFlag()) << "back to the preset's value";
    ASSERT_TRUE (undoManager.undo());
    flush();
    EXPECT_TRUE (manager().getModifiedFlag());
    ASSERT_TRUE (undoManager.redo());
    flush();
    EXPECT_FALSE (manager().getModifiedFlag());
}

TEST_F (PresetLibraryTest, LoadingAPresetTouchesOnlyTheValuesItChanges)
{
    // Notes each property change as "type.property", so a test can tell which values were written
    // and not only that something was.
    struct Counter final : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key) override
        {
            changed.add (tree.getType().toString() + "." + key.toString());
        }

        juce::StringArray changed;
    };

    product = makeScanned();
    auto live = product->getAudioParameterValueTree().getState();
    auto randomised = live.getChildWithName (ids::randomisable).getChild (0);
    Counter counter;
    // A juce::ValueTree listener belongs to the handle it was added to, so live has to stay in
    // scope for as long as changes are counted. Changes in child trees are reported to it as well.
    live.addListener (&counter);

    // The Default preset holds, as texts, the very values the live tree has.
    ASSERT_TRUE (manager().loadPreset ({ "Default", 0, "", -1 }));
    EXPECT_EQ (counter.changed, juce::StringArray()) << counter.changed.joinIntoString (", ");

    randomised.setProperty (ids::on, true, nullptr);
    // Setting "on" just above was itself counted; without clearing, the list would hold two
    // entries after the load.
    counter.changed.clear();
    ASSERT_TRUE (manager().loadPreset ({ "Default", 0, "", -1 }));
    EXPECT_EQ (counter.changed, (juce::StringArray { "parameter.on" }));
    EXPECT_FALSE (static_cast<bool> (randomised[ids::on]));
    EXPECT_FALSE (manager().isModified());

    // A text that reads as the same number but is written otherwise is taken
    // as it stands: the state's text is kept as loaded.
    auto patch = getPatchParameters (product->getStateTree(), 0).getChildWithName (ids::randomisable).getChild (0);
    juce::ValueTree loaded ("parameters");
    loaded.appendChild (juce::ValueTree (ids::randomisable), nullptr);
    // The id is copied from the patch so that the merge pairs this element with the one already
    // there; only the text of "on" is new.
    loaded.getChild (0).appendChild (juce::ValueTree (ids::parameter, { { ids::id, patch[ids::id] }, { ids::on, "0.0" } }), nullptr);
    velqo::utilities::mergeTreeByKind (loaded, getPatchParameters (product->getStateTree(), 0));
    EXPECT_EQ (patch[ids::on].toString(), "0.0");

    // counter was declared after live and is destroyed first, so it is taken off before the handle
    // could call a listener that no longer exists.
    live.removeListener (&counter);
}

TEST_F (PresetLibraryTest, ApplyingAPatchNeverMarksThePresetModified)
{
    product = makeScanned();
    ASSERT_TRUE (manager().loadPreset (airy));
    setValue (*product, "Gain", 0.2f);
    flush();
    ASSERT_TRUE (manager().getModifiedFlag());

    // B holds the Default patch; going there and back applies A again.
    manager().setActivePatchIndex (1);
    // The flag refers to the patch that is now active, and B still matches its own preset.
    EXPECT_FALSE (manager().getModifiedFlag());
    manager().setActivePatchIndex (0);

    // The two checks ask different things: getModifiedFlag() reads a stored flag, which applying a
    // patch leaves cleared, while isModified() compares on the spot. Patch A comes back with Gain
    // 0.2 against Airy's 0.7, so they disagree here.
    EXPECT_FALSE (manager().getModifiedFlag()) << "changes made while a patch is applied do not count";
    EXPECT_TRUE (manager().isModified()) << "though the live values differ from Airy";
}

TEST_F (PresetLibraryTest, PreviousAndNextWrapAround)
{
    product = makeScanned();
    // A copy of the list, in which the presets are 0 Default, 1 Init, 2 Bright, 3 Deep and 4 Airy.
    const auto list = manager().getPresets();

    // The active patch is Default, the first entry.
    ASSERT_EQ (manager().loadPresetAt (-1), list.back());
    EXPECT_EQ (displayNameOfActivePatch (*product), "Airy");
    ASSERT_EQ (manager().loadPresetAt (1), list.front());
    // Only the sign of the argument counts: five steps in a list of five would end on Default
    // again, but the call moves on by one, to Init. Below, 0 goes one back, from Init to Default.
    ASSERT_EQ (manager().loadPresetAt (5), list[1]);
    ASSERT_EQ (manager().loadPresetAt (0), list.front());

    // A patch matching nothing goes to the first entry either way.
    for (const auto direction : { 1, -1 })
    {
        getPatch (product->getStateTree(), 0).setProperty (ids::displayName, "Unknown", nullptr);
        EXPECT_EQ (manager().loadPresetAt (direction), list.front());
        EXPECT_EQ (displayNameOfActivePatch (*product), "Default");
    }

    // Never refreshed, so its list is empty and there is no preset to go to; the call answers with
    // nullopt.
    PresetProduct empty;
    EXPECT_EQ (empty.getStateManager().loadPresetAt (1), std::nullopt);
}

//==============================================================================
TEST_F (PresetLibraryTest, ABuiltInPresetIsSavedAsANumberedModifiedCopy)
{
    product = makeScanned();
    juce::StringArray fileContents;

    for (const auto* expected : { "Modified Airy", "Modified Airy 2", "Modified Airy 3" })
    {
        // Airy has to be loaded again in each round, because the save before made the new user
        // copy the active preset, and saving that one would follow the rules for user presets.
        ASSERT_TRUE (manager().loadPreset (airy));
        setValue (*product, "Gain", 0.25f);
        ASSERT_TRUE (manager().savePreset ("Pads", "Airy")) << expected;

        // The patch keeps the order 2 it took from Airy, while the listed user preset has -1, as
        // the look-up below writes it.
        EXPECT_EQ (manager().getPresetInfo(), (Preset { expected, 1, "Pads", 2 }));
        const auto file = manager().findPresetFile ({ expected, 1, "Pads", -1 });
        // The file name is the sub-category, an underscore and the name.
        EXPECT_EQ (file, folder.getFolder().getChildFile (juce::String ("Pads_") + expected + ".velqo"));
        fileContents.add (file.loadFileAsString());
    }

    // No earlier copy was overwritten.
    for (int i = 0; i < fileContents.size(); ++i)
        for (int j = i + 1; j < fileContents.size(); ++j)
            EXPECT_NE (fileContents[i], fileContents[j]);

    // The names are in text order, where the blank in "Airy 2" sorts below the dot in
    // "Airy.velqo"; that puts the first copy last.
    EXPECT_EQ (folder.presetFileNames(), (juce::StringArray { "Pads_Modified Airy 2.velqo", "Pads_Modified Airy 3.velqo", "Pads_Modified Airy.velqo" }));

    // A saved file reads back as the preset it was saved as.
    const auto reread = velqo::utilities::StateManager::readStateFile (folder.getFolder().getChildFile ("Pads_Modified Airy.velqo"));
    ASSERT_TRUE (reread.succeeded());
    EXPECT_EQ (reread.getTree()[ids::presetCategory].toString(), "user");
    EXPECT_NEAR (storedValue (reread.getTree().getChildWithName (ids::parameters), "Gain"), 0.25, 1.0e-6);
    EXPECT_FALSE (manager().isModified());
}

TEST_F (PresetLibraryTest, AUserPresetIsOverwrittenUnderItsOwnNameOnly)
{
    product = makeScanned ({});
    setValue (*product, "Gain", 0.3f);
    // Default is active, but the name given is another one, so the preset is saved as "Lead"
    // without the "Modified" that a built-in preset's own name would bring.
    ASSERT_TRUE (manager().savePreset ("", "Lead"));
    const auto lead = manager().findPresetFile ({ "Lead", 1, "", -1 });

    // There is no flush() before the save, so savePreset() has to collect the pending parameter
    // values itself; the 0.6 expected below depends on it.
    setValue (*product, "Gain", 0.6f);
    ASSERT_TRUE (manager().savePreset ("", "Lead"));
    EXPECT_EQ (manager().findPresetFile ({ "Lead", 1, "", -1 }), lead);
    EXPECT_NEAR (storedValue (manager().findPresetTree ({ "Lead", 1, "", -1 }).getChildWithName (ids::parameters), "Gain"), 0.6, 1.0e-6);
    EXPECT_EQ (folder.presetFileNames(), (juce::StringArray { "Lead.velqo" }));

    setValue (*product, "Gain", 0.9f);
    // A new name makes a new preset, even with the user preset "Lead" active. Lead's file must
    // keep its 0.6, which is read from disk below to leave the manager's own copy out of it.
    ASSERT_TRUE (manager().savePreset ("", "Lead Two"));
    EXPECT_EQ (folder.presetFileNames(), (juce::StringArray { "Lead Two.velqo", "Lead.velqo" }));
    EXPECT_NEAR (storedValue (velqo::utilities::StateManager::readStateFile (lead).getTree().getChildWithName (ids::parameters), "Gain"), 0.6, 1.0e-6);

    // The lists match what a fresh scan finds.
    const auto listed = manager().getPresets();
    // Saving updates the list without a scan, so a scan must come to the same presets in the same
    // order.
    refresh();
    EXPECT_EQ (manager().getPresets(), listed);
}

TEST_F (PresetLibraryTest, MovingAPresetToAnotherSubCategoryReplacesItsFile)
{
    product = makeScanned ({});
    ASSERT_TRUE (manager().savePreset ("Bass", "Wobble"));
    // The first save made Bass/Wobble the active preset. Saving it under the same name with
    // another sub-category is a move, so the old file goes.
    ASSERT_TRUE (manager().savePreset ("Lead", "Wobble"));

    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "U:Lead/Wobble" }));
    EXPECT_EQ (folder.presetFileNames(), (juce::StringArray { "Lead_Wobble.velqo" }));

    // Into a sub-category that already has the name: a numbered name.
    ASSERT_TRUE (manager().loadPreset ({ "Default", 0, "", -1 }));
    ASSERT_TRUE (manager().savePreset ("Bass", "Wobble"));
    ASSERT_TRUE (manager().loadPreset ({ "Wobble", 1, "Bass", -1 }));
    // Lead/Wobble is another preset and must not be overwritten by the move, so the moved one
    // becomes "Wobble 2"; its old file under Bass is still removed.
    ASSERT_TRUE (manager().savePreset ("Lead", "Wobble"));
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "U:Lead/Wobble", "U:Lead/Wobble 2" }));
    EXPECT_EQ (folder.presetFileNames(), (juce::StringArray { "Lead_Wobble 2.velqo", "Lead_Wobble.velqo" }));
}

TEST_F (PresetLibraryTest, NamesWithoutALegalFileNameAreNotSaved)
{
    product = makeScanned ({});

    // Once the characters that a file name cannot hold are taken out, nothing is left of these
    // names, so there is no file to write to.
    for (const auto* name : { "", "???", "/\\:" })
        EXPECT_FALSE (manager().savePreset ("", name)) << name;

    EXPECT_EQ (folder.presetFileNames(), juce::StringArray());
    EXPECT_EQ (displayNameOfActivePatch (*product), "Default");
}

TEST_F (PresetLibraryTest, TwoPresetsNeverShareAFile)
{
    // Pairs of (sub-category, name) whose legal file names are the same.
    const struct
    {
        const char* firstSub;
        const char* firstName;
        const char* secondSub;
        const char* secondName;
        const char* secondFile;
    } cases[] = {
        { "A", "B", "", "A_B", "A_B (2).velqo" },
        { "", "Bass", "", "Bass?", "Bass (2).velqo" },
        { "", "Pad", "", "Pad*", "Pad (2).velqo" },
        { "X", "Y_Z", "X_Y", "Z", "X_Y_Z (2).velqo" },
    };

    for (const auto& c : cases)
    {
        PresetFolder own;
        PresetProduct saving;
        saving.refresh();
        auto& presets = saving.getStateManager();

        setValue (saving, "Gain", 0.1f);
        ASSERT_TRUE (presets.savePreset (c.firstSub, c.firstName)) << c.secondName;
        const auto firstFile = presets.findPresetFile ({ c.firstName, 1, c.firstSub, -1 });
        const auto firstText = firstFile.loadFileAsString();

        setValue (saving, "Gain", 0.8f);
        ASSERT_TRUE (presets.savePreset (c.secondSub, c.secondName)) << c.secondName;

        // The first file was saved with Gain 0.1 and the second with 0.8, so an overwrite would
        // change this text.
        EXPECT_EQ (firstFile.loadFileAsString(), firstText) << c.secondName;
        EXPECT_EQ (presets.findPresetFile ({ c.secondName, 1, c.secondSub, -1 }).getFileName(), c.secondFile);

        // Both survive a fresh scan.
        saving.refresh();
        EXPECT_TRUE (presets.findPresetTree ({ c.firstName, 1, c.firstSub, -1 }).isValid()) << c.secondName;
        EXPECT_TRUE (presets.findPresetTree ({ c.secondName, 1, c.secondSub, -1 }).isValid()) << c.secondName;
    }
}

TEST_F (PresetLibraryTest, AFailedSaveChangesNothing)
{
    product = makeScanned();
    ASSERT_TRUE (manager().loadPreset (airy));
    setValue (*product, "Gain", 0.2f);

    const ScopedLockedFolder locked (folder.getFolder());
    VELQO_SKIP_UNLESS_LOCKED (locked);

    // Taken after the load and just before the failing save, so that a difference afterwards can
    // only come from the save.
    const auto listed = manager().getPresets();
    const auto patchBefore = getPatch (product->getStateTree(), 0).createCopy();

    EXPECT_FALSE (manager().savePreset ("Pads", "Stuck"));
    EXPECT_EQ (manager().getPresets(), listed);
    EXPECT_TRUE (getPatch (product->getStateTree(), 0).isEquivalentTo (patchBefore));
    EXPECT_EQ (manager().getPresetInfo().name, "Airy");
    // A file left half written under a preset's name would be listed here, and a later scan would
    // try to read it.
    EXPECT_EQ (folder.presetFileNames(), juce::StringArray());
}

TEST_F (PresetLibraryTest, AnExistingPresetThatCannotBeWrittenIsNotSaved)
{
    product = makeScanned ({});
    ASSERT_TRUE (manager().savePreset ("", "Lead"));
    const auto file = manager().findPresetFile ({ "Lead", 1, "", -1 });

    // A folder now stands where its file was.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory().wasOk());

    // Lead is the active preset, so this is an overwrite of its own file. It must fail rather than
    // move on to a numbered file name.
    EXPECT_FALSE (manager().savePreset ("", "Lead"));
    EXPECT_TRUE (file.isDirectory());
}

TEST_F (PresetLibraryTest, AMoveWhoseOldFileStaysIsReported)
{
    product = makeScanned ({});
    // In a folder of its own, so that the place of the old file can be locked while the new file
    // can still be written beside it.
    folder.write ("kept/Wobble.velqo", PresetSpec { "Wobble", "Bass", -1, {}, "user" });
    refresh();
    ASSERT_TRUE (manager().loadPreset ({ "Wobble", 1, "Bass", -1 }));

    const ScopedLockedFolder locked (folder.getFolder().getChildFile ("kept"));
    VELQO_SKIP_UNLESS_LOCKED (locked);

    // False means here that the move is incomplete, not that nothing was saved: the new preset is
    // written and listed, and the old one stays listed because its file is still there.
    EXPECT_FALSE (manager().savePreset ("Lead", "Wobble"));
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "U:Bass/Wobble", "U:Lead/Wobble" }));
    EXPECT_TRUE (folder.getFolder().getChildFile ("kept/Wobble.velqo").existsAsFile());
}

TEST_F (PresetLibraryTest, DeletingRemovesOnlyTheActiveUserPreset)
{
    product = makeScanned();
    ASSERT_TRUE (manager().loadPreset (airy));
    EXPECT_FALSE (manager().deletePreset()) << "a built-in preset";

    // Saving makes "Gone" the active preset, which is the one that deletePreset() works on.
    ASSERT_TRUE (manager().savePreset ("", "Gone"));
    const auto file = manager().findPresetFile ({ "Gone", 1, "", -1 });
    ASSERT_TRUE (file.existsAsFile());

    EXPECT_TRUE (manager().deletePreset());
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (manager().findPresetTree ({ "Gone", 1, "", -1 }).isValid());
    EXPECT_EQ (displayNameOfActivePatch (*product), "Gone") << "the patch itself stays";

    // The patch is still called "Gone", but no listed preset matches it any more, so there is no
    // file to remove.
    EXPECT_FALSE (manager().deletePreset()) << "nothing left to delete";
}

TEST_F (PresetLibraryTest, AFailedDeleteIsReportedAndTheFileStaysListed)
{
    product = makeScanned ({});
    ASSERT_TRUE (manager().savePreset ("", "Stays"));
    const auto file = manager().findPresetFile ({ "Stays", 1, "", -1 });

    {
        // The block ends the lock, so the delete after it can succeed; that works only if the
        // failed attempt left the preset both listed and active.
        const ScopedLockedFolder locked (folder.getFolder());
        VELQO_SKIP_UNLESS_LOCKED (locked);

        EXPECT_FALSE (manager().deletePreset());
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (manager().findPresetFile ({ "Stays", 1, "", -1 }), file);
    }

    EXPECT_TRUE (manager().deletePreset());
}

//==============================================================================
TEST_F (PresetLibraryTest, ScansAndWritesNeverFollowALinkOutOfTheFolder)
{
    const auto outside = folder.outside ("presets");
    const auto outsideFile = outside.getChildFile ("Outside.velqo");
    // Marked "builtIn" on purpose: a scan that reached this file would correct the mark and so
    // change the text compared below.
    ASSERT_TRUE (outsideFile.replaceWithText (juce::String (presetDocument ({ "Outside", "", -1, {}, "builtIn" }))));
    ASSERT_TRUE (outside.getChildFile ("deeper").createDirectory().wasOk());
    ASSERT_TRUE (outside.getChildFile ("deeper/Far.velqo").replaceWithText (juce::String (presetDocument ({ "Far", "", -1, {}, "builtIn" }))));
    const auto outsideText = outsideFile.loadFileAsString();

    const auto inside = folder.write ("Inside.velqo", PresetSpec { "Inside", "", -1, {}, "user" });
    const auto preset = folder.getFolder();
    // In JUCE the file the call is made on is the target and the argument is the link to create,
    // so the links lie in the preset folder and point out of it.
    ASSERT_TRUE (outsideFile.createSymbolicLink (preset.getChildFile ("Link.velqo"), true));
    ASSERT_TRUE (outside.createSymbolicLink (preset.getChildFile ("linked"), true));
    // A link to the preset folder itself: a scan that followed it would meet the same files again
    // at each level down.
    ASSERT_TRUE (preset.createSymbolicLink (preset.getChildFile ("loop"), true));
    // Points to a file that is in the folder anyway; Inside must still be listed once, with the
    // real file as its place.
    ASSERT_TRUE (inside.createSymbolicLink (preset.getChildFile ("Again.velqo"), true));
    ASSERT_TRUE (outside.getChildFile ("missing.velqo").createSymbolicLink (preset.getChildFile ("Dangling.velqo"), true));

    product = makeScanned ({});

    // The outside files (which would be rewritten as "user") are not seen.
    EXPECT_EQ (names (manager().getPresets()), (juce::StringArray { "B:Default", "U:Inside" }));
    EXPECT_EQ (manager().findPresetFile ({ "Inside", 1, "", -1 }), inside);
    EXPECT_EQ (outsideFile.loadFileAsString(), outsideText);
    // The one file that was read is up to date, so there was nothing to rewrite and no reason for
    // a backup.
    EXPECT_TRUE (folder.archives().isEmpty());

    // Saving under a name whose file is a link never writes through it.
    ASSERT_TRUE (manager().savePreset ("", "Link"));
    EXPECT_EQ (outsideFile.loadFileAsString(), outsideText);
    EXPECT_EQ (manager().findPresetFile ({ "Link", 1, "", -1 }).getFileName(), "Link (2).velqo");

    ASSERT_TRUE (manager().savePreset ("", "Dangling"));
    // The link has no target, and writing through it would create the missing file outside the
    // folder. The name counts as taken all the same, so the preset goes to "Dangling (2).velqo".
    EXPECT_FALSE (outside.getChildFile ("missing.velqo").exists());
    EXPECT_EQ (manager().findPresetFile ({ "Dangling", 1, "", -1 }).getFileName(), "Dangling (2).velqo");

    // A backup holds the files inside, the linked one by its content.
    const auto backup = manager().backupPresets();
    ASSERT_TRUE (backup.result.wasOk()) << backup.result.getErrorMessage();
    // None of the five links gives an entry: neither those to files nor the two to folders.
    EXPECT_EQ (entryNames (backup.archive), (juce::StringArray { "Dangling (2).velqo", "Inside.velqo", "Link (2).velqo" }));
}

//==============================================================================
TEST_F (PresetLibraryTest, ThePresetsAreTheHostsPrograms)
{
    folder.write ("Mine.velqo", PresetSpec { "Mine", "", -1, { { "Gain", "0.4" } }, "user" });
    product = makeScanned();
    // Calls go through the JUCE base class, the way a host makes them, and not through whatever
    // the product's own type offers under these names.
    auto& processor = static_cast<juce::AudioProcessor&> (*product);

    EXPECT_EQ (processor.getNumPrograms(), 128);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (2), "Bass | Bright");
    EXPECT_EQ (processor.getProgramName (5), "Mine");
    // Numbers past the listed presets, up to the reported 128, are free places and read "Empty",
    // as does a negative number.
    EXPECT_EQ (processor.getProgramName (6), "Empty");
    EXPECT_EQ (processor.getProgramName (-1), "Empty");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Reading the notice also clears it, so the true expected below can only come from
    // setCurrentProgram().
    manager().consumePresetChanged();
    processor.setCurrentProgram (4);
    EXPECT_EQ (displayNameOfActivePatch (*product), "Airy");
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_TRUE (manager().consumePresetChanged());

    processor.setCurrentProgram (5);
    EXPECT_NEAR (valueOf (*product, "Gain"), 0.4f, 1.0e-6f);
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    // 6 is the first number after the six listed presets, 127 the last one the host is told of,
    // and 1000 and -1 lie outside the reported range.
    for (const auto outOfRange : { 6, 127, 1000, -1 })
    {
        // Airy is loaded first, so that ending on Default is a real change and not the state left
        // by the round before.
        processor.setCurrentProgram (4);
        processor.setCurrentProgram (outOfRange);
        EXPECT_EQ (displayNameOfActivePatch (*product), "Default") << outOfRange;
        EXPECT_EQ (processor.getCurrentProgram(), 0) << outOfRange;
        EXPECT_TRUE (manager().consumePresetChanged()) << outOfRange;
    }

    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST_F (PresetLibraryTest, TheCurrentProgramIsTheFirstAfterTheActivePresetWasDeleted)
{
    product = makeScanned();
    ASSERT_TRUE (manager().savePreset ("Zzz", "Mine"));
    auto& processor = static_cast<juce::AudioProcessor&> (*product);
    // The only user preset comes after Default and the four factory presets, hence number 5.
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    ASSERT_TRUE (manager().deletePreset());
    // The patch stays as it was but matches no preset, and since a host expects some valid number,
    // the first is reported.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (5), "Empty");
}

TEST_F (PresetLibraryTest, WithoutPresetsTheProgramCallsChangeNothing)
{
    // Before the first scan the list is empty.
    product = std::make_unique<PresetProduct> (fixtureFactorySet());
    auto& processor = static_cast<juce::AudioProcessor&> (*product);
    setValue (*product, "Gain", 0.3f);
    const auto before = Snapshot::of (*product);
    // Clears a notice that may be left from construction, so that the check below sees only what
    // the program calls did.
    manager().consumePresetChanged();

    // Number 0 is within the single program reported, yet there is no preset behind it, so it must
    // do as little as the 3, which is out of range.
    processor.setCurrentProgram (0);
    processor.setCurrentProgram (3);
    EXPECT_TRUE (Snapshot::of (*product) == before);
    EXPECT_FALSE (manager().consumePresetChanged());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Empty");
}
