/*
 * Runs the preset bar against a real product, state manager and preset folder. Actions enter
 * through menu items, buttons, editor callbacks or the host side; results are read from the
 * selector's text, the menu rendered as a string, and the files on disk. Loading and saving take
 * effect within the action, whereas changes made behind the bar's back reach it later, by its
 * timer or a value listener, so those tests pump the message loop first.
 */
#include "PresetBarFixture.h"

#include <gtest/gtest.h>

using namespace velqo::test;
using Preset = velqo::utilities::StateManager::Preset;
using Position = velqo::gui::components::PatchSwitch::Position;

namespace
{
/** The menu as text: items by name, sub-menus as "title>[items]". */
juce::String describe (const juce::PopupMenu& menu)
{
    // Recurses into sub-menus, so one string comparison covers grouping, order and nesting. An
    // empty sub-menu gives "title>[]".
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        parts.add (item.subMenu != nullptr ? item.text + ">[" + describe (*item.subMenu) + "]" : item.text);
    }
    return parts.joinIntoString ("|");
}

// Searches sub-menus too and returns the first match, or an empty function if there is none. Items
// that open a sub-menu are skipped, so a category of the same name cannot be taken for a preset.
std::function<void()> findAction (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == name && it.getItem().subMenu == nullptr)
            return it.getItem().action;
    return {};
}

class StateManagerComponentTest : public PresetBarFixture
{
protected:
    // Sets the value in the normalised range as a host would, then flushes, because the
    // modification test compares the state tree and not the live parameter.
    void setGain (float normalised)
    {
        product->getAudioParameterValueTree().getParameter ("Gain")->setValueNotifyingHost (normalised);
        flush();
    }

    // Reads the gain from the file itself, independent of what the product holds in memory. A file
    // that cannot be read gives -1.
    double storedGain (const juce::String& fileName)
    {
        const auto read = velqo::utilities::StateManager::readStateFile (folder.getFolder().getChildFile (fileName));
        return read.succeeded() ? storedValue (read.getTree().getChildWithName (velqo::parameters), "Gain") : -1.0;
    }

    void choose (const juce::String& name)
    {
        auto action = findAction (bar->getPresetSelector().menu, name);
        // This assertion leaves just this helper; the calling test continues with the old preset
        // still loaded.
        ASSERT_TRUE (action) << name;
        action();
    }
};

TEST_F (StateManagerComponentTest, LaysOutTheSwitchTheSelectorAndTheButtons)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> patchSwitch, selector, cancel, save, create;
    };

    auto& opened = open();

    // At 400x40 the switch is three heights wide, 120, followed by a gap of half a height, 20.
    // Three square buttons are taken from the right, and the selector gets what is left, 140 to
    // 280. At height 25 the half gap of 12.5 becomes 12, so the selector starts at 87. At width
    // 150 just 10 pixels remain after the gap: cancel, placed first, takes them and the others get
    // none.
    for (const auto& c : { Case { 400, 40, { 0, 0, 120, 40 }, { 140, 0, 140, 40 }, { 360, 0, 40, 40 }, { 320, 0, 40, 40 }, { 280, 0, 40, 40 } },
                           Case { 150, 40, { 0, 0, 120, 40 }, { 140, 0, 0, 40 }, { 140, 0, 10, 40 }, { 140, 0, 0, 40 }, { 140, 0, 0, 40 } },
                           Case { 300, 25, { 0, 0, 75, 25 }, { 87, 0, 138, 25 }, { 275, 0, 25, 25 }, { 250, 0, 25, 25 }, { 225, 0, 25, 25 } } })
    {
        opened.setSize (c.width, c.height);
        EXPECT_EQ (opened.getPatchSwitch().getBounds(), c.patchSwitch) << c.width;
        EXPECT_EQ (opened.getPresetSelector().getBounds(), c.selector) << c.width;
        EXPECT_EQ (opened.getCancelButton().getBounds(), c.cancel) << c.width;
        EXPECT_EQ (opened.getSaveButton().getBounds(), c.save) << c.width;
        // Two pairs of buttons share a place: save with random name, and new with done. Naming
        // mode decides which of each pair is visible, so their bounds have to stay equal.
        EXPECT_EQ (opened.getRandomNameButton().getBounds(), c.save) << c.width;
        EXPECT_EQ (opened.getNewButton().getBounds(), c.create) << c.width;
        EXPECT_EQ (opened.getDoneButton().getBounds(), c.create) << c.width;
    }
}

TEST_F (StateManagerComponentTest, TheMenuGroupsBuiltInPresetsByOrderTextAndUserPresetsByName)
{
    // One user preset at the top level and one in a category: presets without a category come
    // before the sub-menus, in both groups.
    folder.write ("Mine.velqo", PresetSpec { "Mine", "", -1, {}, "user" });
    folder.write ("Alpha/Zed.velqo", PresetSpec { "Zed", "Alpha", -1, {}, "user" });
    open();

    // Order 10 sorts before 1 as text, so "Bass" appears twice.
    EXPECT_EQ (describe (bar->getPresetSelector().menu),
               "Built-in Presets>[Default|Init|Bass>[Other]|Bass>[Bright|Deep]|Pads>[Airy]]|User Presets>[Mine|Alpha>[Zed]]");
    // The empty part before the slash means the preset has no category.
    EXPECT_EQ (shown(), "/Default");
}

TEST_F (StateManagerComponentTest, WithoutUserPresetsTheUserEntryStays)
{
    open();
    // The entry remains with an empty sub-menu, so the top level looks the same with and without
    // user presets.
    EXPECT_TRUE (describe (bar->getPresetSelector().menu).endsWith ("|User Presets>[]"));
}

TEST_F (StateManagerComponentTest, MenuItemsAndArrowsLoadAndShowPresets)
{
    open();

    choose ("Airy");
    EXPECT_EQ (shown(), "Pads/Airy");
    EXPECT_EQ (manager().getPresetInfo().name, "Airy");
    EXPECT_FALSE (bar->isModifiedShown());

    // The arrows step by numeric order, unlike the menu: Bright and Deep (1), Airy (2), Other
    // (10). One step forward from Airy gives Other, and two back give Airy and then Deep.
    bar->getPresetSelector().onNext();
    EXPECT_EQ (shown(), "Bass/Other"); // after order 2 comes order 10
    bar->getPresetSelector().onPrevious();
    bar->getPresetSelector().onPrevious();
    EXPECT_EQ (shown(), "Bass/Deep");
}

TEST_F (StateManagerComponentTest, AFailedLoadShowsTheErrorAndForgetsThePreset)
{
    open();
    // No file matches this preset. The failure is returned and also shown in the selector, with
    // "Error" in the category's place.
    EXPECT_FALSE (bar->loadPreset ({ "Gone", 1, "", -1 }));
    EXPECT_EQ (shown(), "Error/Can't load preset, try refreshing");
    // With the current preset forgotten, a later action cannot fall back on one that is no longer
    // what the bar shows.
    EXPECT_FALSE (bar->getCurrentPreset().has_value());
}

TEST_F (StateManagerComponentTest, AChangeShowsModifiedWithinATimerTickAndSaveClearsIt)
{
    folder.write ("Mine.velqo", PresetSpec { "Mine", "", -1, { { "Gain", "0.2" } }, "user" });
    open();
    choose ("Mine");
    ASSERT_FALSE (bar->getSaveButton().isActive());

    setGain (0.8f);
    // The bar looks for modifications on its timer, so the wait has to span a full interval; the
    // 50 ms allow for a late tick.
    pump (Bar::refreshInterval + 50);
    EXPECT_TRUE (bar->isModifiedShown());
    EXPECT_TRUE (bar->getSaveButton().isActive());
    // The name alone is marked as modified, the category keeps its normal style.
    EXPECT_EQ (bar->getPresetSelector().nameStyle, 1);
    EXPECT_EQ (bar->getPresetSelector().categoryStyle, 0);

    click (bar->getSaveButton());
    // The click pumps 5 ms, far less than a timer interval, so the mark is expected to go with the
    // save and not with a later tick.
    EXPECT_FALSE (bar->isModifiedShown());
    EXPECT_EQ (bar->getPresetSelector().nameStyle, 0);
    EXPECT_EQ (shown(), "/Mine");

    // Compared with the value in the active patch and not with 0.8, which is the normalised
    // position and need not be the stored number.
    EXPECT_NEAR (storedGain ("Mine.velqo"), storedValue (velqo::utilities::getPatchParameters (product->getStateTree(), 0), "Gain"), 1.0e-6);
    // Rules out that both sides still hold the 0.2 the file started with.
    EXPECT_GT (std::abs (storedGain ("Mine.velqo") - 0.2), 0.1);
}

TEST_F (StateManagerComponentTest, SaveWritesAUserPresetAgainWhenNothingChanged)
{
    const auto file = folder.write ("Mine.velqo", PresetSpec { "Mine", "", -1, { { "Gain", "0.2" } }, "user" });
    open();
    choose ("Mine");
    // Dated back so that a rewrite shows clearly, even when loading and saving fall within one
    // tick of the file system's clock.
    file.setLastModificationTime (juce::Time (2001, 1, 1, 0, 0));

    click (bar->getSaveButton());

    EXPECT_GT (file.getLastModificationTime().getYear(), 2001);
    EXPECT_EQ (shown(), "/Mine");
}

TEST_F (StateManagerComponentTest, SavingABuiltInPresetMakesAModifiedUserCopyInItsSubCategory)
{
    open();
    choose ("Bright");
    setGain (0.6f);

    click (bar->getSaveButton());

    // A built-in preset is not overwritten: the copy gets the prefix "Modified", keeps the
    // sub-category Bass and becomes the current preset.
    EXPECT_EQ (shown(), "Bass/Modified Bright");
    // Category 1 marks a user preset; the visible category text is kept separately.
    EXPECT_EQ (bar->getCurrentPreset()->category, 1);
    EXPECT_TRUE (describe (bar->getPresetSelector().menu).contains ("User Presets>[Bass>[Modified Bright]]"));
    EXPECT_TRUE (describe (bar->getPresetSelector().menu).contains ("Bass>[Bright|Deep]")); // the built-in one stays
}

TEST_F (StateManagerComponentTest, SaveAsNamesTheNewPresetAtRandomOrAsTyped)
{
    open();
    click (bar->getNewButton());

    ASSERT_TRUE (bar->isNaming());
    EXPECT_FALSE (bar->getNewButton().isVisible());
    EXPECT_FALSE (bar->getSaveButton().isVisible());
    EXPECT_TRUE (bar->getRandomNameButton().isVisible());
    EXPECT_TRUE (bar->getCancelButton().isVisible());
    // Naming starts with a random suggestion already in the name editor, so pressing done at once
    // would give a usable name.
    const auto randomName = bar->getPresetSelector().getPresetText().name;
    EXPECT_NE (randomName, "Default");
    EXPECT_FALSE (randomName.isEmpty());

    click (bar->getRandomNameButton());
    EXPECT_NE (bar->getPresetSelector().getPresetText().name, randomName); // the noun never repeats

    // Set without notification and without Return, so done has to read both editors itself.
    bar->getPresetSelector().getCategoryEditor().setText ("Leads", false);
    bar->getPresetSelector().getNameEditor().setText ("My Sound", false);
    click (bar->getDoneButton());

    EXPECT_FALSE (bar->isNaming());
    EXPECT_TRUE (bar->getNewButton().isVisible());
    EXPECT_EQ (shown(), "Leads/My Sound");
    EXPECT_TRUE (describe (bar->getPresetSelector().menu).contains ("User Presets>[Leads>[My Sound]]"));
    // The bar saves directly into the preset folder and joins category and name with an
    // underscore, yet the menu still groups the preset under Leads.
    EXPECT_TRUE (folder.presetFileNames().contains ("Leads_My Sound.velqo")) << folder.presetFileNames().joinIntoString (",");
}

TEST_F (StateManagerComponentTest, ReturnInTheNameEditorSavesAtOnce)
{
    open();
    click (bar->getNewButton());
    auto& nameEditor = bar->getPresetSelector().getNameEditor();
    nameEditor.setText ("Typed", true);
    // Return commits the name and finishes naming in one go, without the done button.
    nameEditor.onReturnKey();

    EXPECT_FALSE (bar->isNaming());
    EXPECT_EQ (shown(), "/Typed");
}

TEST_F (StateManagerComponentTest, CancelPutsTheCurrentPresetBack)
{
    open();
    choose ("Airy");
    click (bar->getNewButton());
    // Makes sure the display really changed, otherwise the check after cancelling would prove
    // nothing.
    ASSERT_NE (shown(), "Pads/Airy");

    click (bar->getCancelButton());
    EXPECT_EQ (shown(), "Pads/Airy");
    EXPECT_FALSE (bar->isNaming());

    click (bar->getNewButton());
    // Escape takes the same way out as the cancel button, but runs directly and needs no pumping.
    bar->getPresetSelector().getNameEditor().onEscapeKey();
    EXPECT_EQ (shown(), "Pads/Airy");
    EXPECT_FALSE (bar->isNaming());
}

TEST_F (StateManagerComponentTest, DoneWithBothFieldsEmptyShowsTheSaveError)
{
    open();
    click (bar->getNewButton());
    bar->getPresetSelector().getCategoryEditor().setText ("", false);
    // Spaces alone count as an empty name. With the category empty too there is nothing to build a
    // file name from, so the save fails.
    bar->getPresetSelector().getNameEditor().setText ("  ", false);
    click (bar->getDoneButton());

    EXPECT_EQ (shown(), "Error/Can't save preset, try refreshing");
    // A failed save still leaves naming mode, so the normal buttons come back along with the
    // error.
    EXPECT_FALSE (bar->isNaming());
}

TEST_F (StateManagerComponentTest, DeletingAUserPresetLoadsDefaultAndABuiltInOneStays)
{
    folder.write ("Mine.velqo", PresetSpec { "Mine", "", -1, {}, "user" });
    open();

    choose ("Airy");
    // Deleting a built-in preset does nothing, and it stays the current one.
    bar->deleteCurrentPreset();
    EXPECT_EQ (shown(), "Pads/Airy");

    choose ("Mine");
    // Removes the file, loads Default into the product as well as the display, and rebuilds the
    // menu.
    bar->deleteCurrentPreset();
    EXPECT_EQ (shown(), "/Default");
    EXPECT_EQ (manager().getPresetInfo().name, "Default");
    EXPECT_FALSE (folder.getFolder().getChildFile ("Mine.velqo").exists());
    EXPECT_TRUE (describe (bar->getPresetSelector().menu).endsWith ("|User Presets>[]"));
}

TEST_F (StateManagerComponentTest, AProgramChangeByTheHostShowsWithinOneHundredMilliseconds)
{
    open();
    const auto programs = product->getStateManager().getProgramNames();
    // Program names join category and name with " | ", unlike the slash used by the fixture's
    // helper.
    const auto airy = programs.indexOf ("Pads | Airy");
    ASSERT_GE (airy, 0) << programs.joinIntoString (",");
    pump (Bar::refreshInterval); // between two ticks from here on

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Goes straight to the product as a host would, so the bar is not told directly and has to
    // find out on its next tick.
    product->setCurrentProgram (airy);

    // Polls in steps of 2 ms to measure the delay closely; the limit of one second ends the loop
    // if the bar never follows.
    while (shown() != "Pads/Airy" && juce::Time::getMillisecondCounterHiRes() - start < 1000.0)
        pump (2);

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    RecordProperty ("milliseconds", juce::roundToInt (elapsed));
    EXPECT_EQ (shown(), "Pads/Airy");
    // One timer period; the rest is room for a loaded machine's scheduling,
    // well short of a second period.
    EXPECT_EQ (Bar::refreshInterval, 100);
    // The bound is 180 ms, so a bar that needed two ticks from just after the first would take
    // about 200 and fail.
    EXPECT_LE (elapsed, Bar::refreshInterval + 80.0);
}

TEST_F (StateManagerComponentTest, ThePatchSwitchSwitchesAndCopiesThroughTheStateManager)
{
    open();
    choose ("Airy");

    click (bar->getPatchSwitch().getButtonB());
    EXPECT_EQ (manager().getActivePatchIndex(), 1);
    EXPECT_EQ (bar->getPatchSwitch().getPosition(), Position::B);
    // The active patch reaches the bar through a value listener, which JUCE calls asynchronously,
    // so the text is read after a short pump.
    pump (20);
    // Each patch remembers its own preset: Airy was loaded into A, and B still has Default.
    EXPECT_EQ (shown(), "/Default");

    click (bar->getPatchSwitch().getButtonB()); // the active one: nothing
    EXPECT_EQ (manager().getActivePatchIndex(), 1);

    click (bar->getPatchSwitch().getButtonA());
    EXPECT_EQ (shown(), "Pads/Airy");

    // Copies from the active patch to the other one, including which preset it shows, as the next
    // switch to B confirms.
    click (bar->getPatchSwitch().getCopyButton()); // A onto B
    click (bar->getPatchSwitch().getButtonB());
    EXPECT_EQ (shown(), "Pads/Airy");

    // A change of the value from elsewhere moves the switch.
    activePatchValue() = 0;
    // Nothing was clicked, so the switch moves once the value's change message is delivered.
    pump (20);
    EXPECT_EQ (bar->getPatchSwitch().getPosition(), Position::A);
}

TEST_F (StateManagerComponentTest, UserCategoriesAreOfferedWhenTheCategoryIsEntered)
{
    folder.write ("Alpha/Zed.velqo", PresetSpec { "Zed", "Alpha", -1, {}, "user" });
    folder.write ("Beta/Yon.velqo", PresetSpec { "Yon", "Beta", -1, {}, "user" });
    folder.write ("Top.velqo", PresetSpec { "Top", "", -1, {}, "user" });
    open();

    // Top has no category and adds nothing, so an empty entry is not offered.
    EXPECT_EQ (bar->getPresetSelector().getCategories(), (std::set<std::string> { "Alpha", "Beta" }));
}

TEST_F (StateManagerComponentTest, RefreshingListsPresetsWrittenElsewhere)
{
    open();
    // Written after the scan made on opening, so it stays unlisted until the refresh.
    folder.write ("Later.velqo", PresetSpec { "Later", "", -1, {}, "user" });
    bar->refreshPresets();
    EXPECT_TRUE (describe (bar->getPresetSelector().menu).endsWith ("|User Presets>[Later]"));
}

TEST_F (StateManagerComponentTest, OpeningThePresetFolderNeedsAnExistingFolder)
{
    open();
    std::vector<juce::File> opened;
    // Replaces the call that would open the system's file browser and records the folder instead.
    bar->openFolder = [&] (const juce::File& f) { opened.push_back (f); };

    bar->openPresetsFolder();
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], folder.getFolder());

    folder.getFolder().deleteRecursively();
    bar->openPresetsFolder();
    // Still one: a missing folder is not passed on, and the call has no other effect to check.
    EXPECT_EQ (opened.size(), 1u);
}

TEST_F (StateManagerComponentTest, AutoBackupsAreArchivesInThePresetFolderOrBelow)
{
    open();
    EXPECT_FALSE (bar->hasAutoBackups());
    // These two bytes are no readable archive, yet they count: the check goes by the file's name
    // and looks in sub-folders. It reads the disk at each call, so no refresh is needed.
    folder.write ("old/backup.zip", std::string ("PK"));
    EXPECT_TRUE (bar->hasAutoBackups());
}
} // namespace
