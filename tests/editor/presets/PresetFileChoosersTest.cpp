/*
 * Drives import, export and backup export through the preset bar, with the native dialog replaced
 * by a recorder. A test starts an operation, inspects the recorded request and the preset folder
 * while the dialog is notionally open, then supplies the files a user would have picked. An empty
 * answer stands for a cancel. The folder's archives are the main evidence, since an export creates
 * one before asking and must move or remove it afterwards.
 */
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

using namespace velqo::test;
using Request = velqo::gui::components::PresetFileChoosers::Request;
using Chosen = velqo::gui::components::PresetFileChoosers::Chosen;

namespace
{
/** Stands in for the dialog: records what was asked and answers later. */
class PresetFileChoosersTest : public PresetBarFixture
{
protected:
    Bar& openWithSeam()
    {
        auto& opened = open();
        // The launcher returns without answering, so a test can look at the state between question
        // and answer. A new request replaces the stored answer, hence one open dialog at a time.
        opened.getFileChoosers().setLauncher ([this] (const Request& request, juce::Component* parent, Chosen chosen) {
            requests.push_back (request);
            parents.push_back (parent);
            answer = std::move (chosen);
        });
        return opened;
    }

    void choose (juce::Array<juce::File> files)
    {
        ASSERT_TRUE (answer);
        // Emptied before the call, so each request is answered once: a second call without a new
        // request fails the assertion above instead of replaying the old callback.
        auto pending = std::exchange (answer, nullptr);
        pending (files);
    }

    // Paths are relative to the preset folder, so an archive in a sub-folder appears with that
    // folder in its name.
    juce::StringArray archiveNames() const
    {
        juce::StringArray names;
        for (const auto& archive : folder.archives())
            names.add (archive.getRelativePathFrom (folder.getFolder()));
        return names;
    }

    std::vector<Request> requests;
    std::vector<juce::Component*> parents;
    Chosen answer;
};

TEST_F (PresetFileChoosersTest, ImportTakesTheChosenPresetsAndListsThem)
{
    auto& opened = openWithSeam();
    const auto outside = folder.outside ("downloads");
    const auto file = outside.getChildFile ("Imported.velqo");
    const auto text = presetDocument ({ "Imported", "", -1, {}, "user" });
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    opened.importPresets();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (parents[0], &opened); // no editor around it here: the bar's top level
    EXPECT_NE (requests[0].flags & juce::FileBrowserComponent::openMode, 0);
    EXPECT_NE (requests[0].flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    EXPECT_TRUE (requests[0].patterns.contains ("*.zip"));
    EXPECT_TRUE (requests[0].patterns.contains ("*.velqo"));

    // The import runs inside the answer, so the file and the rebuilt menu can be checked straight
    // away without pumping messages.
    choose ({ file });
    EXPECT_TRUE (folder.presetFileNames().contains ("Imported.velqo")) << folder.presetFileNames().joinIntoString (",");
    // The true makes the iterator descend into sub-menus, where user presets are listed.
    juce::PopupMenu::MenuItemIterator it (opened.getPresetSelector().menu, true);
    bool listed = false;
    while (it.next())
        listed = listed || it.getItem().text == "Imported";
    EXPECT_TRUE (listed);
}

TEST_F (PresetFileChoosersTest, ACancelledImportChangesNothing)
{
    auto& opened = openWithSeam();
    const auto before = folder.presetFileNames();

    opened.importPresets();
    choose ({});

    EXPECT_EQ (folder.presetFileNames(), before);
    EXPECT_TRUE (archiveNames().isEmpty()); // no backup made either
}

TEST_F (PresetFileChoosersTest, ExportMovesTheArchiveWhereTheUserChose)
{
    folder.write ("Mine.velqo", PresetSpec { "Mine", "", -1, {}, "user" });
    auto& opened = openWithSeam();

    opened.exportPresets();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_NE (requests[0].flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_TRUE (requests[0].initialFileOrFolder.getFileName().startsWith ("PresetProduct_2023.4_presets_"));
    EXPECT_EQ (requests[0].initialFileOrFolder.getFileExtension(), ".zip");
    // The archive already exists in the preset folder while the dialog is open; the answer merely
    // decides where it goes.
    ASSERT_EQ (archiveNames().size(), 1);

    const auto destination = folder.outside ("exports").getChildFile ("all.zip");
    choose ({ destination });

    EXPECT_TRUE (destination.existsAsFile());
    // The entry is found under the path it has relative to the preset folder, which shows the
    // moved file is a readable archive with the user preset inside.
    EXPECT_TRUE (juce::ZipFile (destination).getIndexOfFileName ("Mine.velqo") >= 0);
    EXPECT_TRUE (archiveNames().isEmpty());
}

TEST_F (PresetFileChoosersTest, ACancelledOrAbandonedExportLeavesNoArchiveBehind)
{
    auto& opened = openWithSeam();

    opened.exportPresets();
    choose ({});
    EXPECT_TRUE (archiveNames().isEmpty());

    // Closed with the dialog still open: the answer that comes later does nothing.
    opened.exportPresets();
    ASSERT_EQ (archiveNames().size(), 1);
    // Taken out of the fixture but not called, so the callback outlives the bar that handed it
    // over.
    auto late = std::exchange (answer, nullptr);
    bar.reset();
    // Destroying the bar removes the archive still waiting for a destination.
    EXPECT_TRUE (archiveNames().isEmpty());
    // The callback must notice that its owner is gone: touching the destroyed bar here would be a
    // use after free, and there is no archive left to move.
    late ({ folder.outside ("late").getChildFile ("x.zip") });
    EXPECT_FALSE (folder.outside ("late").getChildFile ("x.zip").exists());
}

TEST_F (PresetFileChoosersTest, AnExportWithoutAnArchiveSaysSoAndOpensNoChooser)
{
    auto& opened = openWithSeam();
    // A plain file now occupies the folder's path, so no archive can be written below it. The
    // export has to stop before asking for a destination.
    ASSERT_TRUE (folder.getFolder().deleteRecursively());
    ASSERT_TRUE (folder.getFolder().replaceWithText ("a file where the folder belongs"));

    opened.exportPresets();

    EXPECT_TRUE (requests.empty());
    EXPECT_EQ (shown(), "Error/Can't export presets, try refreshing");
    // Removes the blocking file, so the path is free again when the fixture is torn down.
    ASSERT_TRUE (folder.getFolder().deleteFile());
}

TEST_F (PresetFileChoosersTest, AutoBackupsMoveIntoTheChosenFolderUnderFreeNames)
{
    // One backup at the top and one in a sub-folder: both have to be found, and both land directly
    // in the destination, old/b.zip as b.zip.
    folder.write ("a.zip", std::string ("first"));
    folder.write ("old/b.zip", std::string ("second"));
    auto& opened = openWithSeam();
    const auto destination = folder.outside ("saved");
    // Occupies the name of the first backup. The move must not overwrite it and takes the next
    // free name instead, so a.zip arrives as "a (2).zip".
    ASSERT_TRUE (destination.getChildFile ("a.zip").replaceWithText ("the user's own"));

    opened.exportAutoBackups();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_NE (requests[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    choose ({ destination });

    EXPECT_TRUE (archiveNames().isEmpty());
    EXPECT_EQ (destination.getChildFile ("a.zip").loadFileAsString(), "the user's own");
    EXPECT_EQ (destination.getChildFile ("a (2).zip").loadFileAsString(), "first");
    EXPECT_EQ (destination.getChildFile ("b.zip").loadFileAsString(), "second");
    EXPECT_FALSE (opened.hasAutoBackups());
}

TEST_F (PresetFileChoosersTest, ACancelledAutoBackupExportKeepsTheBackups)
{
    folder.write ("a.zip", std::string ("first"));
    auto& opened = openWithSeam();

    opened.exportAutoBackups();
    choose ({});
    // The cancel left the bar usable: a second request has to arrive, or the next answer would
    // fail its assertion.
    opened.exportAutoBackups();
    // A chosen path that is not a folder is treated like a cancel, and the backup stays where it
    // was.
    choose ({ folder.outside ("x").getChildFile ("not-a-folder.zip") });

    EXPECT_EQ (archiveNames(), juce::StringArray { "a.zip" });
}
} // namespace
