/*
 * Checks how settings shared by all instances travel between the live state tree and the files in
 * the application data folder. A typical test writes a file, creates a product that loads it, and
 * reads the tree or the state manager; others change a setting and create a second product to see
 * what was stored. Creation order matters, because the tree is filled when a product is made,
 * while the update and hint getters consult the file again on each call. Bad or absent files must
 * lead to defaults, and failed writes to an error result.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace velqo::test;
namespace ids = velqo;
using velqo::utilities::getGlobalSettings;
using velqo::utilities::getPluginConfiguration;
using velqo::utilities::UpdateStatus;

namespace
{
// Milliseconds in a day, 24 * 60 * 60 * 1000, the unit in which the last check is stored.
constexpr juce::int64 day = 86400000;

// Gives each test its own application data folder, so files from one test cannot influence
// another.
class GlobalSettingsTest : public ::testing::Test
{
protected:
    juce::File settingsFile() const { return folder.getSettingsFile ("TestProduct"); }

    // The text is placed into the element unescaped, so it must already be valid XML attributes.
    // Properties left out of it are absent from the file.
    void writeSettings (const juce::String& attributes) const
    {
        folder.writeProductFile ("TestProduct", "settings.global",
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<globalSettings " + attributes + "/>\n");
    }

    // Writes the file before the product is made, and uses a new product for each text so that
    // nothing read earlier can linger.
    std::optional<int> frameRateFrom (const juce::String& text) const
    {
        folder.writeProductFile ("TestProduct", "framerate.txt", text);
        return makeProduct()->getStateManager().readFrameRate();
    }

    ScopedAppDataFolder folder;
};
} // namespace

TEST_F (GlobalSettingsTest, AFreshFolderGivesTheDefaultsAndTheFirstChangeWritesTheFile)
{
    auto product = makeProduct();
    const auto defaults = getGlobalSettings (velqo::utilities::createDefaultState ("TestProduct", "2023.4"));
    EXPECT_TRUE (getGlobalSettings (product->getStateTree()).isEquivalentTo (defaults));
    // Merely creating a product must leave the disk untouched; even the folder appears only with
    // the first save.
    EXPECT_FALSE (folder.getProductFolder ("TestProduct").exists());

    getGlobalSettings (product->getStateTree()).setProperty (ids::tooltipsEnabled, true, nullptr);
    ASSERT_TRUE (product->getStateManager().saveGlobalSettings().wasOk());
    ASSERT_TRUE (settingsFile().existsAsFile());

    // The file holds the live element, attribute for attribute, in order.
    const auto read = velqo::utilities::StateManager::readStateFile (settingsFile());
    ASSERT_TRUE (read.succeeded());
    const auto live = getGlobalSettings (product->getStateTree());
    // Equal counts make the loop below complete: without this, an additional attribute in the file
    // would go unnoticed.
    ASSERT_EQ (read.getTree().getNumProperties(), live.getNumProperties());
    for (int i = 0; i < live.getNumProperties(); ++i)
    {
        EXPECT_EQ (read.getTree().getPropertyName (i), live.getPropertyName (i));
        // Compared as text, because XML brings every value back as a string: a live true is read
        // as "1".
        EXPECT_EQ (read.getTree()[live.getPropertyName (i)].toString(), live[live.getPropertyName (i)].toString());
    }

    // The next instance reads it; only the settings file was written.
    auto next = makeProduct();
    EXPECT_TRUE (static_cast<bool> (getGlobalSettings (next->getStateTree())[ids::tooltipsEnabled]));
    EXPECT_EQ (folder.getProductFolder ("TestProduct").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (GlobalSettingsTest, ASettingsFileWithOnlyASkinChangesOnlyTheSkin)
{
    writeSettings ("skin=\"Night\"");
    auto product = makeProduct();

    const auto settings = getGlobalSettings (product->getStateTree());
    EXPECT_EQ (settings[ids::skin].toString(), "Night");
    // The global skin also becomes the skin of this instance's own configuration.
    EXPECT_EQ (getPluginConfiguration (product->getStateTree())[ids::skin].toString(), "Night");

    // The expectation is the full set of defaults with one value replaced, so a setting that is
    // lost because the file does not mention it shows up here.
    auto expected = getGlobalSettings (velqo::utilities::createDefaultState ("TestProduct", "2023.4")).createCopy();
    expected.setProperty (ids::skin, "Night", nullptr);
    for (int i = 0; i < expected.getNumProperties(); ++i)
        EXPECT_EQ (settings[expected.getPropertyName (i)].toString(), expected[expected.getPropertyName (i)].toString())
            << expected.getPropertyName (i).toString();
}

TEST_F (GlobalSettingsTest, AGlobalSizeAppliesToInstancesWithoutTheirOwn)
{
    // A positive global size is taken over by an instance that has none of its own, while -1
    // leaves it at the normal 1.0.
    writeSettings ("guiSize=\"1.5\"");
    EXPECT_DOUBLE_EQ (static_cast<double> (getPluginConfiguration (makeProduct()->getStateTree())[ids::guiSize]), 1.5);

    writeSettings ("guiSize=\"-1\"");
    EXPECT_DOUBLE_EQ (static_cast<double> (getPluginConfiguration (makeProduct()->getStateTree())[ids::guiSize]), 1.0);
}

TEST_F (GlobalSettingsTest, UnreadableSettingsFilesAreIgnored)
{
    // Text that is no XML, another root element, an entity defined in the document, a cut-off
    // attribute and a mismatched tag. Several would set the skin to "Wrong", so accepting any part
    // of them would make the settings differ from the defaults.
    const juce::String contents[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?><velqoPluginData skin=\"Wrong\"/>",
        "<?xml version=\"1.0\"?><!DOCTYPE globalSettings [<!ENTITY s \"Wrong\">]><globalSettings skin=\"&s;\"/>",
        "<globalSettings skin=\"Wro",
        "<globalSettings skin=\"Wrong\"><unclosed></globalSettings>",
    };

    const auto defaults = getGlobalSettings (velqo::utilities::createDefaultState ("TestProduct", "2023.4"));

    for (const auto& text : contents)
    {
        folder.writeProductFile ("TestProduct", "settings.global", text);
        auto product = makeProduct();
        EXPECT_TRUE (getGlobalSettings (product->getStateTree()).isEquivalentTo (defaults)) << text;

        // Saving replaces the bad file with a good one.
        ASSERT_TRUE (product->getStateManager().saveGlobalSettings().wasOk()) << text;
        EXPECT_TRUE (velqo::utilities::StateManager::readStateFile (settingsFile()).succeeded()) << text;
    }

    // A folder in the place of the file: nothing is read, and saving fails.
    settingsFile().deleteFile();
    // A directory with the file's name cannot be read as settings or replaced by a file, so this
    // is the case where saving must report failure.
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    auto product = makeProduct();
    EXPECT_TRUE (getGlobalSettings (product->getStateTree()).isEquivalentTo (defaults));
    EXPECT_TRUE (product->getStateManager().saveGlobalSettings().failed());
}

TEST_F (GlobalSettingsTest, AFailedWriteIsReportedAndTheSettingStaysInMemory)
{
    // A file where the maker's folder should be.
    ASSERT_TRUE (folder.getBase().getChildFile ("Velqo").replaceWithText ("in the way"));
    auto product = makeProduct();

    const auto result = product->getStateManager().setLastUpdateStatus (UpdateStatus::UpdateAvailable);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    // UpdateAvailable is stored as 2. The tree has to hold it even though writing failed, so the
    // session goes on with the new value.
    EXPECT_EQ (static_cast<int> (getGlobalSettings (product->getStateTree())[ids::lastUpdateStatus]), 2);
    EXPECT_TRUE (product->getStateManager().setLastUpdateCheck().failed());
}

TEST_F (GlobalSettingsTest, WithoutAnApplicationDataFolderTheFilesAreOff)
{
    // An empty juce::File replaces the fixture's folder before the product is made. Saving and the
    // frame rate then fail cleanly, while the update setting still answers from its default.
    velqo::utilities::setApplicationDataBaseOverride (juce::File());
    auto product = makeProduct();
    EXPECT_FALSE (product->getStateManager().getAppDataFolder().has_value());
    EXPECT_TRUE (product->getStateManager().saveGlobalSettings().failed());
    EXPECT_FALSE (product->getStateManager().readFrameRate().has_value());
    EXPECT_TRUE (product->getStateManager().getAutomaticUpdateCheck());
}

TEST_F (GlobalSettingsTest, UpdateSettingsAreReadFromTheFileEachTime)
{
    auto product = makeProduct();
    auto& manager = product->getStateManager();

    EXPECT_TRUE (manager.getAutomaticUpdateCheck());
    EXPECT_EQ (manager.getLastUpdateStatus(), UpdateStatus::UpToDate);

    // Another instance (or the other build) changes the file meanwhile.
    writeSettings ("automaticUpdateCheck=\"0\" lastUpdateStatus=\"3\"");
    EXPECT_FALSE (manager.getAutomaticUpdateCheck());
    EXPECT_EQ (manager.getLastUpdateStatus(), UpdateStatus::CheckFailed);

    // Valid values run from 0 to 3, so these are one above, one below and the largest int. Each
    // must throw rather than become an enum value that does not exist.
    for (const auto* bad : { "4", "-1", "2147483647" })
    {
        writeSettings (juce::String ("lastUpdateStatus=\"") + bad + "\"");
        try
        {
            manager.getLastUpdateStatus();
            ADD_FAILURE() << bad << " did not throw";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ (error.what(), "Bad enum index") << bad;
        }
    }

    // Setting a valid status also repairs the bad one left in the file, as a new instance
    // confirms.
    ASSERT_TRUE (manager.setLastUpdateStatus (UpdateStatus::NotChecked).wasOk());
    EXPECT_EQ (makeProduct()->getStateManager().getLastUpdateStatus(), UpdateStatus::NotChecked);
}

TEST_F (GlobalSettingsTest, UpdateCheckIsDueAfterMoreThanADay)
{
    const juce::int64 now = 1'700'000'000'000;
    // Time stands still until the test moves it, so the limit can be checked to the millisecond.
    ScopedFakeClock clock (now);
    auto product = makeProduct();
    auto& manager = product->getStateManager();

    EXPECT_TRUE (manager.isUpdateCheckDue()); // 0: never checked

    ASSERT_TRUE (manager.setLastUpdateCheck().wasOk());
    EXPECT_EQ (static_cast<juce::int64> (getGlobalSettings (product->getStateTree())[ids::lastUpdateCheck]), now);
    EXPECT_FALSE (manager.isUpdateCheckDue());

    // Exactly one day is not yet enough; the check is due only when the difference exceeds it, one
    // millisecond later.
    clock.now() = now + day;
    EXPECT_FALSE (manager.isUpdateCheckDue());
    clock.now() = now + day + 1;
    EXPECT_TRUE (manager.isUpdateCheckDue());

    // What the file says, however odd, never overflows the difference.
    struct Case
    {
        juce::String stored;
        bool due;
    };

    // A time in the future gives a negative difference and is not due. The lowest 64-bit value is
    // the dangerous one: subtracting it from now exceeds the range, yet the answer must still be
    // due. Text such as "soon" counts as never checked.
    const Case cases[] = {
        { juce::String (now - day), false },
        { juce::String (now - day - 1), true },
        { "", true },
        { "soon", true },
        { juce::String (now + 10 * day), false },                                  // from the future
        { juce::String (std::numeric_limits<juce::int64>::max()), false },
        { juce::String (std::numeric_limits<juce::int64>::lowest()), true },
        { "-1", true },
        { "99999999999999999999999", true },
    };

    clock.now() = now;
    for (const auto& c : cases)
    {
        writeSettings ("lastUpdateCheck=\"" + c.stored + "\"");
        EXPECT_EQ (manager.isUpdateCheckDue(), c.due) << c.stored;
    }

    // A missing property.
    auto other = makeProduct();
    // Removed from memory, and the file is deleted too, so neither source can supply a time. That
    // must count as never checked.
    getGlobalSettings (other->getStateTree()).removeProperty (ids::lastUpdateCheck, nullptr);
    settingsFile().deleteFile();
    EXPECT_TRUE (other->getStateManager().isUpdateCheckDue());
}

TEST_F (GlobalSettingsTest, FrameRateFileGivesItsLeadingInteger)
{
    struct Case
    {
        juce::String text;
        std::optional<int> rate;
    };

    // Leading white space and one sign are accepted, then digits up to the first other character,
    // so "60 fps please" gives 60. Values outside the int range give nothing: 2147483647 is read,
    // 2147483648 is not. A gap after the sign or text before the number also gives nothing.
    const Case cases[] = {
        { "60", 60 },
        { " 25", 25 },
        { "\t\r\n 48\n", 48 },
        { "60 fps please", 60 },
        { "+30", 30 },
        { "0", 0 },
        { "-5", -5 },
        { "2147483647", std::numeric_limits<int>::max() },
        { "-2147483648", std::numeric_limits<int>::lowest() },
        { "2147483648", std::nullopt },
        { "99999999999", std::nullopt },
        { "letters", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "- 5", std::nullopt },
        { "fps 60", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (frameRateFrom (c.text), c.rate) << "\"" << c.text << "\"";
}

TEST_F (GlobalSettingsTest, FrameRateFileInOtherFormsOrMissing)
{
    EXPECT_FALSE (makeProduct()->getStateManager().readFrameRate().has_value());

    const auto file = folder.getProductFolder ("TestProduct").getChildFile ("framerate.txt");
    // Nothing has been saved so far, so the folder must be created before juce::File can write
    // into it.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    // UTF-16 with a byte-order mark, as some editors save text.
    ASSERT_TRUE (file.replaceWithText ("24", true, true, nullptr));
    EXPECT_EQ (makeProduct()->getStateManager().readFrameRate(), 24);

    // UTF-8 with a byte-order mark.
    const unsigned char utf8[] = { 0xef, 0xbb, 0xbf, '5', '0' };
    // Five bytes, three for the mark and two digits, without a terminating zero, so reading must
    // skip the mark and stop at the end of the data.
    ASSERT_TRUE (file.replaceWithData (utf8, sizeof (utf8)));
    EXPECT_EQ (makeProduct()->getStateManager().readFrameRate(), 50);

    // A folder of that name.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory().wasOk());
    EXPECT_FALSE (makeProduct()->getStateManager().readFrameRate().has_value());
}

TEST_F (GlobalSettingsTest, HintsAreSharedByEveryInstanceThroughTheFile)
{
    auto first = makeProduct();
    // Created before the change, so its own tree still says true. It can only report false by
    // reading the file again.
    auto second = makeProduct();
    EXPECT_TRUE (first->getStateManager().getHintsEnabled()) << "on until the user says otherwise";

    ASSERT_TRUE (first->getStateManager().setHintsEnabled (false).wasOk());
    EXPECT_FALSE (second->getStateManager().getHintsEnabled());
    EXPECT_FALSE (makeProduct()->getStateManager().getHintsEnabled()) << "a new instance reads the file";

    // The same in the other direction, so no instance acts as the owner of the setting.
    ASSERT_TRUE (second->getStateManager().setHintsEnabled (true).wasOk());
    EXPECT_TRUE (first->getStateManager().getHintsEnabled());
}
