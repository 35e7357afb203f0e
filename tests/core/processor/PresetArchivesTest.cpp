/*
 * Exercises the life of preset archives: backing up the preset folder into a zip, moving that zip
 * where the user wants it, and importing presets from archives or single files. A test puts files
 * into a temporary preset folder, calls the state manager and then compares the files on disk, the
 * lists in the import result and the messages queued for the user. An import first makes a backup
 * of its own and then judges each entry by path, kind and size, so many tests feed it archives
 * built or patched to break one of these rules. Failures of the file system are brought about by
 * locking a folder for the length of a scope, and the checks mostly follow once the lock is gone.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace velqo::test;
namespace ids = velqo;
using velqo::utilities::StateManager;

namespace
{
class PresetArchivesTest : public ::testing::Test
{
protected:
    // Members are initialised before this body runs, so the product exists here although it is
    // declared last.
    PresetArchivesTest() { product->refresh(); }

    StateManager& manager() { return product->getStateManager(); }

    /** Every preset file under the application-data base, as paths relative to it. */
    juce::StringArray allPresetFilesUnderTheBase() const
    {
        // Two levels above the preset folder, so a file that climbed out by one or two steps is
        // still found. Links are not followed, which keeps the search to files really stored below
        // the base.
        const auto base = folder.getFolder().getParentDirectory().getParentDirectory();
        juce::StringArray found;
        for (const auto& file : base.findChildFiles (juce::File::findFiles, true, "*.velqo", juce::File::FollowSymlinks::no))
            found.add (file.getRelativePathFrom (base));
        // The order in which a folder lists its files is not fixed, hence the sort.
        found.sort (false);
        return found;
    }

    juce::StringArray popMessages()
    {
        juce::StringArray messages;
        // Taking a message removes it, so each call returns only what was queued since the last
        // one.
        while (const auto message = product->popUserMessage())
            messages.add (*message);
        return messages;
    }

    // The zip is written outside the preset folder, so it never counts among the backups found
    // there. Every call uses the same path.
    StateManager::ImportResult importArchive (const std::vector<ArchiveEntry>& entries, const StateManager::ImportLimits& limits = {})
    {
        const auto archive = writeArchive (folder.outside ("chosen").getChildFile ("import.zip"), makeArchive (entries));
        return manager().importPresets ({ archive }, limits);
    }

    // Declared before the product, which is therefore built with the folder in place and destroyed
    // before it.
    PresetFolder folder;
    std::unique_ptr<PresetProduct> product = std::make_unique<PresetProduct>();
};

// Marked as "user" on purpose: a document marked "builtIn" is rewritten by a refresh, as the last
// tests show, and comparisons of file contents would then fail.
std::string preset (const juce::String& name, const juce::String& subCategory = {})
{
    return presetDocument ({ name, subCategory, -1, {}, "user" });
}

// Problems come back as marker texts instead of failures here, so the comparison in the calling
// test prints what went wrong.
juce::String contentOf (const juce::File& archive, const juce::String& entryName)
{
    juce::ZipFile zip (archive);
    const auto index = zip.getIndexOfFileName (entryName);
    if (index < 0)
        return "<missing>";

    const std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
    return stream != nullptr ? stream->readEntireStreamAsString() : juce::String ("<unreadable>");
}
} // namespace

//==============================================================================
TEST_F (PresetArchivesTest, ArchivesAreNamedByProductVersionAndLocalTime)
{
    // JUCE counts months from 0, so 2 is March and gives 0305, and 11 is December. In the second
    // case the 999 milliseconds are dropped, not rounded up: the name ends in 58, not 59.
    EXPECT_EQ (velqo::utilities::makeArchiveName ("Tarnelo", "2023.4", juce::Time (2024, 2, 5, 7, 8, 9, 0, true)),
               "Tarnelo_2023.4_presets_20240305-070809.zip");
    EXPECT_EQ (velqo::utilities::makeArchiveName ("Umbrax", "2023.4", juce::Time (1999, 11, 31, 23, 59, 58, 999, true)),
               "Umbrax_2023.4_presets_19991231-235958.zip");
}

TEST_F (PresetArchivesTest, ABackupHoldsEveryPresetFileUnderItsRelativePath)
{
    const auto top = folder.write ("Top.velqo", preset ("Top"));
    const auto deep = folder.write ("sub/deeper/Deep.velqo", preset ("Deep"));
    // Neither file may enter the backup. If archives did, each backup would carry all the earlier
    // ones inside it.
    folder.write ("notes.txt", std::string ("not a preset"));
    folder.write ("older.zip", std::string ("an older archive"));

    const auto backup = manager().backupPresets();
    ASSERT_TRUE (backup.result.wasOk()) << backup.result.getErrorMessage();

    EXPECT_EQ (backup.archive.getParentDirectory(), folder.getFolder());
    // The moment of the backup is not known here, so eight and six wildcards stand for the date
    // and time digits. The final false makes the match case-sensitive.
    EXPECT_TRUE (backup.archive.getFileName().matchesWildcard ("PresetProduct_2023.4_presets_" + juce::String::repeatedString ("?", 8) + "-" + juce::String::repeatedString ("?", 6) + ".zip", false))
        << backup.archive.getFileName();
    EXPECT_EQ (entryNames (backup.archive), (juce::StringArray { "Top.velqo", "sub/deeper/Deep.velqo" }));
    EXPECT_EQ (contentOf (backup.archive, "Top.velqo"), top.loadFileAsString());
    EXPECT_EQ (contentOf (backup.archive, "sub/deeper/Deep.velqo"), deep.loadFileAsString());

    EXPECT_TRUE (manager().hasAutoBackups());
}

TEST_F (PresetArchivesTest, ABackupWithoutPresetsIsAnEmptyArchive)
{
    // Having no presets is not an error. An import into an empty folder needs its backup to
    // succeed as well, or it would be stopped.
    const auto backup = manager().backupPresets();
    ASSERT_TRUE (backup.result.wasOk());
    ASSERT_TRUE (backup.archive.existsAsFile());

    juce::ZipFile zip (backup.archive);
    EXPECT_EQ (zip.getNumEntries(), 0);
}

TEST_F (PresetArchivesTest, BackupsMadeInTheSameSecondNeverShareAFile)
{
    folder.write ("One.velqo", preset ("One"));

    // Whatever second the backup lands in, an archive of that name is there.
    const auto now = juce::Time::currentTimeMillis();
    juce::Array<juce::File> taken;
    // Takes the names of the current second and the next two, which leaves the backups some time
    // to run and still collide.
    for (int second = 0; second < 3; ++second)
        taken.add (folder.write (velqo::utilities::makeArchiveName ("PresetProduct", "2023.4", juce::Time (now + 1000 * second)),
                                 std::string ("an earlier archive")));

    const auto first = manager().backupPresets();
    // If this lands in the same second as the first, it has to avoid both the planted archive and
    // the first backup.
    const auto second = manager().backupPresets();
    ASSERT_TRUE (first.result.wasOk() && second.result.wasOk());

    EXPECT_NE (first.archive, second.archive);
    EXPECT_FALSE (taken.contains (first.archive));
    EXPECT_FALSE (taken.contains (second.archive));
    EXPECT_TRUE (first.archive.getFileNameWithoutExtension().endsWith ("_2") || first.archive.getFileNameWithoutExtension().endsWith ("_3"))
        << first.archive.getFileName();

    // Avoiding a clash must not be done by overwriting: the planted files keep their text.
    for (const auto& file : taken)
        EXPECT_EQ (file.loadFileAsString(), "an earlier archive");

    for (const auto& archive : { first.archive, second.archive })
        EXPECT_EQ (entryNames (archive), (juce::StringArray { "One.velqo" })) << archive.getFileName();
}

//==============================================================================
TEST_F (PresetArchivesTest, TheBackupDialogsAnswerDecidesWhereTheArchiveGoes)
{
    folder.write ("One.velqo", preset ("One"));
    const auto destinationFolder = folder.outside ("chosen");

    {
        // An empty File stands for a cancelled dialog. Here that counts as success and removes the
        // archive; exportAutoBackup treats the same answer as a stop and keeps it.
        const auto backup = manager().backupPresets();
        EXPECT_TRUE (manager().keepBackup (backup.archive, {}).wasOk());
        EXPECT_FALSE (backup.archive.exists()) << "cancelled";
    }
    {
        // Choosing the archive's own path leaves it where it is. Treating this as a normal move,
        // with a copy followed by a delete, would lose the only file.
        const auto backup = manager().backupPresets();
        EXPECT_TRUE (manager().keepBackup (backup.archive, backup.archive).wasOk());
        EXPECT_TRUE (backup.archive.existsAsFile()) << "its own path";
        // Clears the archive away so that the next case starts without it.
        ASSERT_TRUE (backup.archive.deleteFile());
    }
    {
        const auto backup = manager().backupPresets();
        // Read before the call, since the archive is gone from its place afterwards. Loading a zip
        // as text is good enough here, because both sides of the comparison are read the same way.
        const auto bytes = backup.archive.loadFileAsString();
        const auto destination = destinationFolder.getChildFile ("mine.zip");
        // The destination exists beforehand, which shows that a chosen file is replaced and not
        // avoided.
        ASSERT_TRUE (destination.replaceWithText ("replaced"));

        EXPECT_TRUE (manager().keepBackup (backup.archive, destination).wasOk());
        EXPECT_FALSE (backup.archive.exists());
        EXPECT_EQ (destination.loadFileAsString(), bytes);
    }

    // Only backups in the preset folder are ever deleted.
    const auto presetFile = folder.getFolder().getChildFile ("One.velqo");
    // With an empty answer a backup would be deleted, so a preset passed in its place has to be
    // turned down and left on disk.
    EXPECT_FALSE (manager().keepBackup (presetFile, {}).wasOk());
    EXPECT_TRUE (presetFile.existsAsFile());
    EXPECT_TRUE (popMessages().isEmpty());
}

TEST_F (PresetArchivesTest, ABackupThatCannotBeCopiedIsKeptAndTheUserTold)
{
    const auto destinationFolder = folder.outside ("readonly");
    const auto backup = manager().backupPresets();

    {
        const ScopedLockedFolder locked (destinationFolder);
        // Where the lock does not take hold, the expected failure could not occur, so the test is
        // skipped instead of failing.
        VELQO_SKIP_UNLESS_LOCKED (locked);
        EXPECT_FALSE (manager().keepBackup (backup.archive, destinationFolder.getChildFile ("copy.zip")).wasOk());
    }

    // The copy never came about, so the archive in the preset folder is the only one and has to
    // stay. The message names it so that the user can find it.
    EXPECT_TRUE (backup.archive.existsAsFile());
    const auto messages = popMessages();
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (backup.archive.getFileName())) << messages[0];

    // Copied, but the archive cannot leave the preset folder: reported too.
    {
        // This time the destination can be written but the source folder cannot be changed, so
        // copying works and removing fails. Both files then exist, and the result is still a
        // failure.
        const ScopedLockedFolder locked (folder.getFolder());
        EXPECT_FALSE (manager().keepBackup (backup.archive, destinationFolder.getChildFile ("copy.zip")).wasOk());
    }
    EXPECT_TRUE (backup.archive.existsAsFile());
    EXPECT_TRUE (destinationFolder.getChildFile ("copy.zip").existsAsFile());
    // The first message was taken above, so this counts only the one from the second failure.
    EXPECT_EQ (popMessages().size(), 1);
}

TEST_F (PresetArchivesTest, AutomaticBackupsAreExportedOneAfterAnother)
{
    folder.write ("One.velqo", preset ("One"));
    juce::Array<juce::File> made;
    // The three are likely to fall in the same second and differ only by the suffix of their
    // names. The comparison with made below therefore also checks that they are offered in the
    // order they were made.
    for (int i = 0; i < 3; ++i)
        made.add (manager().backupPresets().archive);
    const auto destinationFolder = folder.outside ("exported");

    // Cancelling the second dialog leaves the second and third.
    auto offered = manager().findAutoBackups();
    ASSERT_EQ (offered, made);
    EXPECT_TRUE (manager().exportAutoBackup (offered[0], destinationFolder.getChildFile ("first.zip")).wasOk());
    // Asked for again after the export: the first archive has been moved out, so made[1] is now at
    // the front.
    offered = manager().findAutoBackups();
    EXPECT_EQ (offered, (juce::Array<juce::File> { made[1], made[2] }));
    // An empty destination, meaning a cancelled dialog, reports failure so that a run of dialogs
    // ends, and leaves the archive alone.
    EXPECT_FALSE (manager().exportAutoBackup (offered[0], {}).wasOk());
    EXPECT_EQ (manager().findAutoBackups().size(), 2);

    // A folder as the answer, or the archive itself, stops without losing it.
    EXPECT_FALSE (manager().exportAutoBackup (offered[0], destinationFolder).wasOk());
    EXPECT_FALSE (manager().exportAutoBackup (offered[0], offered[0]).wasOk());
    EXPECT_EQ (manager().findAutoBackups().size(), 2);

    int dialogs = 0;
    // Plays the run of dialogs. Each successful export removes its archive, so the loop ends by
    // itself after the two that are left; the limit of ten only keeps a failed removal from
    // looping for ever.
    while (manager().hasAutoBackups() && dialogs < 10)
    {
        const auto next = manager().findAutoBackups()[0];
        const auto destination = destinationFolder.getChildFile ("copy" + juce::String (dialogs) + ".zip");
        ASSERT_TRUE (manager().exportAutoBackup (next, destination).wasOk());
        EXPECT_EQ (entryNames (destination), (juce::StringArray { "One.velqo" }));
        ++dialogs;
    }

    EXPECT_EQ (dialogs, 2);
    EXPECT_TRUE (folder.archives().isEmpty());
    EXPECT_TRUE (popMessages().isEmpty());
}

TEST_F (PresetArchivesTest, AFailedExportKeepsTheBackupAndTellsTheUser)
{
    // No presets were written, so this archive is empty, which is enough for a test about moving
    // files.
    const auto archive = manager().backupPresets().archive;
    const auto destinationFolder = folder.outside ("readonly");

    {
        const ScopedLockedFolder locked (destinationFolder);
        VELQO_SKIP_UNLESS_LOCKED (locked);
        EXPECT_FALSE (manager().exportAutoBackup (archive, destinationFolder.getChildFile ("copy.zip")).wasOk());
    }
    // The failed copy costs nothing: the archive stays in the preset folder and can be offered
    // again.
    EXPECT_TRUE (archive.existsAsFile());
    EXPECT_EQ (popMessages().size(), 1);

    // A backup that cannot be deleted would be offered for ever: the export stops.
    {
        const ScopedLockedFolder locked (folder.getFolder());
        EXPECT_FALSE (manager().exportAutoBackup (archive, destinationFolder.getChildFile ("copy.zip")).wasOk());
    }
    EXPECT_TRUE (archive.existsAsFile());
    EXPECT_EQ (popMessages().size(), 1);
}

//==============================================================================
TEST_F (PresetArchivesTest, AnExportedArchiveImportsBackTheSamePresets)
{
    ASSERT_TRUE (manager().savePreset ("", "Top"));
    ASSERT_TRUE (manager().savePreset ("Bass", "Low"));
    // Written straight to disk, past the manager, so the refresh below is needed before the list
    // includes it.
    folder.write ("sub/Deep.velqo", preset ("Deep", "Keys"));
    product->refresh();
    // A copy of the list, as auto drops any reference, so the later refreshes cannot change what
    // is compared.
    const auto listed = manager().getPresets();

    juce::StringArray contents;
    // Contents are gathered in the order findFilesInside gives. The comparison at the end uses the
    // same call, so it relies on that order being the same for the same set of files.
    for (const auto& file : velqo::utilities::findFilesInside (folder.getFolder(), "*.velqo"))
        contents.add (file.loadFileAsString());

    const auto exported = folder.outside ("exported").getChildFile ("presets.zip");
    const auto backup = manager().backupPresets();
    // Moves the backup out of the preset folder, so the only archive found there at the end is the
    // one made by the import.
    ASSERT_TRUE (manager().keepBackup (backup.archive, exported).wasOk());

    for (const auto& file : velqo::utilities::findFilesInside (folder.getFolder(), "*.velqo"))
        ASSERT_TRUE (file.deleteFile());
    product->refresh();
    // One preset stays listed although the folder holds no preset file, so the list is never just
    // a picture of the folder.
    ASSERT_EQ (manager().getPresets().size(), 1u);

    const auto result = manager().importPresets ({ exported });
    EXPECT_TRUE (result.attempted);
    EXPECT_TRUE (result.backup.wasOk());
    EXPECT_EQ (result.written, (juce::StringArray { "Bass_Low.velqo", "Top.velqo", "sub/Deep.velqo" }));
    EXPECT_TRUE (result.refresh.folderOk && result.refresh.allLoaded);

    // Equal lists show that names, categories and order came through, beyond the mere file
    // contents.
    EXPECT_EQ (manager().getPresets(), listed);
    juce::StringArray reimported;
    for (const auto& file : velqo::utilities::findFilesInside (folder.getFolder(), "*.velqo"))
        reimported.add (file.loadFileAsString());
    EXPECT_EQ (reimported, contents);

    // The import left its own backup behind (of the then empty folder).
    EXPECT_EQ (folder.archives(), (juce::Array<juce::File> { result.backupArchive }));
    EXPECT_EQ (entryNames (result.backupArchive), juce::StringArray());
}

TEST_F (PresetArchivesTest, AChosenPresetFileIsImportedUnderItsAddressName)
{
    const auto chosen = folder.outside ("chosen");
    const auto spaced = chosen.getChildFile ("My Preset.velqo");
    ASSERT_TRUE (spaced.replaceWithText (juce::String (preset ("Spaced")).replace ("\r\n", "\n")));
    const auto upper = chosen.getChildFile ("LOUD.VELQO");
    ASSERT_TRUE (upper.replaceWithText (juce::String (preset ("Loud"))));

    // For files chosen one by one, the case of the extension does not matter, unlike for entries
    // of an archive. The text file appears nowhere in the written list.
    const auto result = manager().importPresets ({ spaced, upper, chosen.getChildFile ("readme.txt") });
    EXPECT_EQ (result.written, (juce::StringArray { "My%20Preset.velqo", "LOUD.VELQO" }));

    const auto imported = folder.getFolder().getChildFile ("My%20Preset.velqo");
    EXPECT_TRUE (imported.loadFileAsString().contains ("\r\n"));
    // With each pair of \r\n removed first, any \n still found would be a lone one.
    EXPECT_FALSE (imported.loadFileAsString().replace ("\r\n", "").contains ("\n"));
    // The lookup uses the name inside the document, Spaced, which has nothing to do with the file
    // name.
    EXPECT_TRUE (manager().findPresetTree ({ "Spaced", 1, "", -1 }).isValid());
}

TEST_F (PresetArchivesTest, AnImportAlwaysLeavesABackupButOnlyWhenSomethingWasChosen)
{
    // An empty choice, as from a cancelled dialog, does not count as an attempt and leaves no
    // archive.
    const auto nothing = manager().importPresets ({});
    EXPECT_FALSE (nothing.attempted);
    EXPECT_TRUE (folder.archives().isEmpty());

    const auto chosen = folder.outside ("chosen");
    ASSERT_TRUE (chosen.getChildFile ("readme.txt").replaceWithText ("hello"));
    // One file is of the wrong type and the other does not exist. The import still counts as
    // attempted, and its backup is made although nothing gets written.
    const auto unusable = manager().importPresets ({ chosen.getChildFile ("readme.txt"), chosen.getChildFile ("missing.velqo") });
    EXPECT_TRUE (unusable.attempted);
    EXPECT_TRUE (unusable.written.isEmpty());
    EXPECT_EQ (folder.archives().size(), 1);
}

TEST_F (PresetArchivesTest, OnlyEntriesEndingInTheExactExtensionAreExtracted)
{
    // Only the last name ends in .velqo exactly, so the first two are left out despite holding
    // valid presets.
    const auto result = importArchive ({ { "Upper.VELQO", preset ("Upper") },
                                         { "Mixed.Velqo", preset ("Mixed") },
                                         { "readme.txt", "text" },
                                         { "sub/Kept.velqo", preset ("Kept") } });

    EXPECT_EQ (result.written, (juce::StringArray { "sub/Kept.velqo" }));
    EXPECT_EQ (folder.presetFileNames(), (juce::StringArray { "sub/Kept.velqo" }));
    EXPECT_TRUE (manager().findPresetTree ({ "Kept", 1, "", -1 }).isValid());
}

TEST_F (PresetArchivesTest, EntriesLeadingOutOfThePresetFolderAreRefused)
{
    // Several ways out of the folder: climbing directly or after a step down (sub/../../ goes down
    // one and up two), absolute and drive paths, backslashes, and parts made only of dots and
    // spaces.
    const juce::StringArray escaping { "../escape.velqo", "sub/../../escape.velqo", "/tmp/absolute.velqo",
                                       "C:/drive.velqo", "..\\back.velqo", "a/.../dots.velqo", "a/. ./dots.velqo",
                                       "../../../../../../../../tmp/far.velqo" };
    std::vector<ArchiveEntry> entries;
    for (const auto& name : escaping)
        entries.push_back ({ name, preset ("Escaping") });
    // These two look odd but stay inside. The "." part and the empty part are dropped, giving
    // here.velqo and a/b.velqo.
    entries.push_back ({ "./here.velqo", preset ("Here") });
    entries.push_back ({ "a//b.velqo", preset ("B") });

    // Files that exist before the import are noted so that they can be taken out of the later
    // list.
    const auto before = allPresetFilesUnderTheBase();
    const auto result = importArchive (entries);

    // Comparing whole lists checks that every name is reported just as it was stored, and in the
    // order of the archive.
    EXPECT_EQ (result.refused, escaping);
    EXPECT_EQ (result.written, (juce::StringArray { "here.velqo", "a/b.velqo" }));
    EXPECT_FALSE (juce::File ("/tmp/absolute.velqo").exists());
    EXPECT_FALSE (juce::File ("/tmp/far.velqo").exists());

    // Nothing new anywhere but in the preset folder.
    auto after = allPresetFilesUnderTheBase();
    for (const auto& path : before)
        after.removeString (path);
    for (const auto& path : after)
        EXPECT_TRUE (path.startsWith ("Velqo/PresetProduct/")) << path;
}

TEST_F (PresetArchivesTest, EntryPathsAreCheckedPartByPart)
{
    // The cases show the rules at work. Both slashes separate parts, and empty parts and "."
    // vanish. A leading slash, a colon or a part of only dots and spaces refuses the whole path,
    // so sub/.. fails even though it would stay inside. Two dots with other characters, as in
    // ..a.velqo, are an ordinary name. A path with no parts left, such as "./.", is refused too.
    const struct
    {
        const char* stored;
        const char* expected; // nullptr: refused
    } cases[] = {
        { "a.velqo", "a.velqo" }, { "sub/a.velqo", "sub/a.velqo" }, { "sub\\a.velqo", "sub/a.velqo" },
        { "./a.velqo", "a.velqo" }, { "sub//./a.velqo", "sub/a.velqo" }, { "..a.velqo", "..a.velqo" },
        { "", nullptr }, { "/", nullptr }, { "/a.velqo", nullptr }, { "\\a.velqo", nullptr }, { "../a.velqo", nullptr },
        { "sub/..", nullptr }, { "...", nullptr }, { ". .", nullptr }, { "a/.. /b.velqo", nullptr },
        { "c:a.velqo", nullptr }, { "a.velqo:stream", nullptr }, { "./.", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto checked = velqo::utilities::checkedEntryPath (c.stored);
        if (c.expected == nullptr)
            EXPECT_FALSE (checked.has_value()) << c.stored << " gave " << checked.value_or ("");
        else
            EXPECT_EQ (checked.value_or ("<refused>"), juce::String (c.expected)) << c.stored;
    }
}

TEST_F (PresetArchivesTest, LinkAndFolderEntriesAreSkipped)
{
    // The first three names end in .velqo like any preset, so only the attributes patched in below
    // can tell that they are no files. The fourth gives itself away by its trailing slash.
    auto archive = makeArchive ({ { "link.velqo", "/etc/passwd" },
                                  { "dosfolder.velqo", "" },
                                  { "unixfolder.velqo", "" },
                                  { "slashed.velqo/", "" },
                                  { "Real.velqo", preset ("Real") } });
    // In a zip central record the external attributes start at byte 38, with the Unix mode in the
    // upper half. The three patches mark a symbolic link, a DOS folder and a Unix folder in turn.
    patchCentralRecord (archive, "link.velqo", [] (juce::uint8* record) { setLittleEndian32 (record + 38, 0xA1ED0000); });
    patchCentralRecord (archive, "dosfolder.velqo", [] (juce::uint8* record) { setLittleEndian32 (record + 38, 0x10); });
    patchCentralRecord (archive, "unixfolder.velqo", [] (juce::uint8* record) { setLittleEndian32 (record + 38, 0x41ED0000); });

    const auto file = writeArchive (folder.outside ("chosen").getChildFile ("crafted.zip"), archive);
    const auto result = manager().importPresets ({ file });

    EXPECT_EQ (result.written, (juce::StringArray { "Real.velqo" }));
    // Entries that are no files go to the skipped list, apart from the refused one, which holds
    // entries turned down for their path or size.
    EXPECT_EQ (result.skipped, (juce::StringArray { "link.velqo", "dosfolder.velqo", "unixfolder.velqo", "slashed.velqo/" }));
    EXPECT_EQ (folder.presetFileNames(), (juce::StringArray { "Real.velqo" }));
    EXPECT_FALSE (folder.getFolder().getChildFile ("link.velqo").exists());
}

TEST_F (PresetArchivesTest, AnArchiveOfARealLinkImportsNoLink)
{
    // JUCE's builder stores a linked file as a link entry.
    const auto target = folder.outside ("secret").getChildFile ("secret.txt");
    ASSERT_TRUE (target.replaceWithText ("secret"));
    const auto link = folder.outside ("links").getChildFile ("evil.velqo");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    juce::ZipFile::Builder builder;
    builder.addFile (link, 9, "evil.velqo");
    // The stream is closed at the end of the inner scope, which trims the block to the bytes
    // really written before it is used.
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    const auto archive = writeArchive (folder.outside ("chosen").getChildFile ("links.zip"), block);
    juce::ZipFile zip (archive);
    // Makes sure that the archive does hold a link; if the builder had stored the target's text
    // instead, the checks below would prove nothing.
    ASSERT_EQ (zip.getNumEntries(), 1);
    ASSERT_TRUE (zip.getEntry (0)->isSymbolicLink);

    const auto result = manager().importPresets ({ archive });
    EXPECT_TRUE (result.written.isEmpty());
    EXPECT_FALSE (folder.getFolder().getChildFile ("evil.velqo").exists());
    // Needed beside exists(), which follows links and would be false for a link whose target is
    // gone.
    EXPECT_FALSE (folder.getFolder().getChildFile ("evil.velqo").isSymbolicLink());
}

TEST_F (PresetArchivesTest, EntrySizesAndTotalsAreCapped)
{
    // Presets padded to a size, with a comment after the declaration.
    const auto padded = [] (const juce::String& name, size_t size) {
        auto text = preset (name);
        const auto declarationEnd = text.find ("?>") + 2;
        // The 7 covers the comment's own signs, four to open and three to close. A text of 300
        // characters padded to 3900 thus gets 3593 fillers. The size has to be at least the text
        // plus 7, or the unsigned subtraction wraps round.
        const auto room = size - text.size() - 7;
        return text.insert (declarationEnd, "<!--" + std::string (room, 'x') + "-->");
    };

    StateManager::ImportLimits limits;
    limits.maxEntryBytes = 4000;
    limits.maxTotalBytes = 9000;
    limits.maxEntries = 6;

    const auto small = [&] (const juce::String& name) { return padded (name, 3900); };
    const auto large = padded ("Large", 4001);
    ASSERT_EQ (large.size(), 4001u);

    // An entry whose record claims it is tiny.
    auto lying = makeArchive ({ { "liar.velqo", padded ("Liar", 50000) } });
    // Byte 24 of the central record holds the unpacked size. It now claims 10 bytes for an entry
    // of 50000, so the stated size passes the limit of 4000 and only the real amount of data can
    // give it away.
    patchCentralRecord (lying, "liar.velqo", [] (juce::uint8* record) { setLittleEndian32 (record + 24, 10); });
    const auto lyingFile = writeArchive (folder.outside ("chosen").getChildFile ("liar.zip"), lying);
    const auto lied = manager().importPresets ({ lyingFile }, limits);
    EXPECT_EQ (lied.refused, (juce::StringArray { "liar.velqo" }));
    EXPECT_FALSE (folder.getFolder().getChildFile ("liar.velqo").exists());

    // The large entry fails by one byte and does not count towards the total. A and B take 7800 of
    // 9000 bytes, C would make it 11700 and is refused, yet the small E still fits, so a refusal
    // does not end the import. The text file brings the archive to six entries, just within the
    // limit.
    const auto result = importArchive ({ { "large.velqo", large }, { "a.velqo", small ("A") }, { "b.velqo", small ("B") },
                                         { "c.velqo", small ("C") }, { "d.txt", "" }, { "e.velqo", preset ("E") } },
                                       limits);
    EXPECT_EQ (result.written, (juce::StringArray { "a.velqo", "b.velqo", "e.velqo" }));
    EXPECT_EQ (result.refused, (juce::StringArray { "large.velqo", "c.velqo" }));
    EXPECT_EQ (result.refusedBecause, (juce::StringArray { "larger than the 4000 bytes a preset may have",
                                                           "more than the 9000 bytes one import takes in all" }));

    // A chosen preset file counts the same way.
    const auto big = folder.outside ("chosen").getChildFile ("Big.velqo");
    ASSERT_TRUE (big.replaceWithText (juce::String (large)));
    // A chosen file is reported by its full path, where an archive's entry is reported by its
    // stored name.
    EXPECT_EQ (manager().importPresets ({ big }, limits).refused, (juce::StringArray { big.getFullPathName() }));

    // So does an archive of more entries than an import takes, before any is read.
    std::vector<ArchiveEntry> many;
    // Seven entries against a limit of six: the archive is refused as a whole, with one line in
    // the refused list and not seven.
    for (int i = 0; i < 7; ++i)
        many.push_back ({ "many" + juce::String (i) + ".velqo", preset ("Many " + juce::String (i)) });
    const auto crowded = importArchive (many, limits);
    EXPECT_EQ (crowded.refused.size(), 1);
    EXPECT_TRUE (crowded.refusedBecause[0].startsWith ("it holds 7 entries")) << crowded.refusedBecause[0];
    EXPECT_TRUE (crowded.written.isEmpty());
}

TEST_F (PresetArchivesTest, TheDefaultLimitsHoldABomb)
{
    // 17 MB of zeros pack into a few kilobytes.
    const auto result = importArchive ({ { "bomb.velqo", std::string (17 * 1024 * 1024, '\0') }, { "ok.velqo", preset ("Ok") } });
    // Judged by unpacked size, not by the few kilobytes in the zip. The entry after it is still
    // imported.
    EXPECT_EQ (result.refused, (juce::StringArray { "bomb.velqo" }));
    EXPECT_EQ (result.written, (juce::StringArray { "ok.velqo" }));
}

TEST_F (PresetArchivesTest, AnEntryNeverGoesThroughALinkedSubFolder)
{
    const auto outside = folder.outside ("victim");
    // The link has to be placed inside the preset folder, so that folder must exist first.
    ASSERT_TRUE (folder.getFolder().createDirectory().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (folder.getFolder().getChildFile ("linked"), true));

    // Both paths are harmless as text. They can be refused only by looking at what "linked" is on
    // disk.
    const auto result = importArchive ({ { "linked/planted.velqo", preset ("Planted") }, { "linked/deeper/planted.velqo", preset ("Planted") } });
    EXPECT_EQ (result.refused, (juce::StringArray { "linked/planted.velqo", "linked/deeper/planted.velqo" }));
    // Folders are counted as well, so creating "deeper" on the far side of the link would be
    // noticed even if no file followed.
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetArchivesTest, AnImportNeverReplacesADifferentPreset)
{
    // The two files in place differ in kind: Lead holds a readable preset, Pad only a broken
    // beginning of a document.
    const auto lead = folder.write ("Lead.velqo", preset ("Lead"));
    const auto pad = folder.write ("Pad.velqo", std::string ("<velqoPatch broken"));
    const auto leadText = lead.loadFileAsString();

    // The entry Lead.velqo holds a preset named Other, so it goes beside the existing file as
    // "Lead (2).velqo". The broken Pad.velqo holds no preset that could be lost and is
    // overwritten.
    const auto result = importArchive ({ { "Lead.velqo", preset ("Other") }, { "Pad.velqo", preset ("Pad") } });
    EXPECT_EQ (result.written, (juce::StringArray { "Lead (2).velqo", "Pad.velqo" }));
    EXPECT_EQ (lead.loadFileAsString(), leadText);
    EXPECT_TRUE (manager().findPresetTree ({ "Lead", 1, "", -1 }).isValid());
    EXPECT_TRUE (manager().findPresetTree ({ "Other", 1, "", -1 }).isValid());
    EXPECT_TRUE (manager().findPresetTree ({ "Pad", 1, "", -1 }).isValid()) << "a file that was no preset is replaced";

    // The same preset again replaces its file.
    auto changed = presetDocument ({ "Lead", "", -1, { { "Gain", "0.125" } }, "user" });
    // The preset inside has the same name and category as the file in place and differs only in
    // its Gain value, so it counts as the same one and no numbered copy appears.
    const auto again = importArchive ({ { "Lead.velqo", changed } });
    EXPECT_EQ (again.written, (juce::StringArray { "Lead.velqo" }));
    EXPECT_EQ (lead.loadFileAsString(), juce::String (changed));
}

TEST_F (PresetArchivesTest, WithoutABackupNothingIsImported)
{
    const auto lead = folder.write ("Lead.velqo", preset ("Lead"));
    const auto archive = writeArchive (folder.outside ("chosen").getChildFile ("import.zip"),
                                       makeArchive ({ { "Lead.velqo", preset ("Lead", "Changed") } }));
    const auto before = lead.loadFileAsString();

    // Declared outside the locked scope, so that the checks run once the folder can be used again.
    StateManager::ImportResult result;
    {
        const ScopedLockedFolder locked (folder.getFolder());
        VELQO_SKIP_UNLESS_LOCKED (locked);
        // The archive itself is readable, as it lies outside the locked folder. What fails is the
        // backup due first, and the import stops there.
        result = manager().importPresets ({ archive });
    }

    EXPECT_TRUE (result.attempted);
    EXPECT_FALSE (result.backup.wasOk());
    EXPECT_TRUE (result.written.isEmpty());
    EXPECT_EQ (lead.loadFileAsString(), before);
    EXPECT_EQ (popMessages().size(), 1);
}

//==============================================================================
TEST_F (PresetArchivesTest, FilesThatCannotBeBackedUpAreNotRewritten)
{
    // The file is marked "builtIn", which makes a refresh want to rewrite it. It lies in a
    // subfolder, while the lock is on the top folder, where the backup has to be written.
    const auto marked = folder.write ("sub/Marked.velqo", PresetSpec { "Marked", "", -1, {}, "builtIn" });
    const auto before = marked.loadFileAsString();

    {
        const ScopedLockedFolder locked (folder.getFolder());
        VELQO_SKIP_UNLESS_LOCKED (locked);
        product->refresh();
    }

    EXPECT_EQ (marked.loadFileAsString(), before);
    // Being unable to rewrite the file does not keep its preset from loading.
    EXPECT_TRUE (manager().findPresetTree ({ "Marked", 1, "", -1 }).isValid());
    EXPECT_TRUE (folder.archives().isEmpty());

    // Once a backup can be made again, the file is brought up to date.
    product->refresh();
    // A refresh rewrites only after a backup, so the changed file and the single archive belong
    // together.
    EXPECT_NE (marked.loadFileAsString(), before);
    EXPECT_EQ (folder.archives().size(), 1);
}

TEST_F (PresetArchivesTest, AFileThatCannotBeRewrittenIsReported)
{
    const auto marked = folder.write ("stuck/Marked.velqo", PresetSpec { "Marked", "", -1, {}, "builtIn" });
    const auto before = marked.loadFileAsString();

    RefreshResult result;
    {
        // Here only the subfolder is locked. The backup in the top folder succeeds, as the last
        // check shows, and just the rewriting fails.
        const ScopedLockedFolder locked (folder.getFolder().getChildFile ("stuck"));
        VELQO_SKIP_UNLESS_LOCKED (locked);
        result = product->refresh();
    }

    // The preset is loaded and can be found all the same; allLoaded also turns false when a file
    // could not be updated.
    EXPECT_FALSE (result.allLoaded);
    EXPECT_EQ (marked.loadFileAsString(), before);
    EXPECT_TRUE (manager().findPresetTree ({ "Marked", 1, "", -1 }).isValid());
    EXPECT_TRUE (folder.errorLog().contains ("Failed to update preset file 'Marked.velqo'")) << folder.errorLog();
    EXPECT_EQ (folder.archives().size(), 1);
}
