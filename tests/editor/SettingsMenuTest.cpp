/*
 * Tests the settings menu by building it and reading its items, without opening it on screen.
 * Items are flattened into entries whose actions are called directly, as if the user had chosen
 * them. Ticks and item lists are fixed when a menu is built, so after an action the tests build a
 * new menu to see the change. Results are checked on the editor, in the global settings and, for
 * backups and stored settings, on disk.
 */
#include "EditorFixture.h"

#include "core/processor/StateManager.h"
#include "core/state/Identifiers.h"

#include <vector>

namespace velqo::test
{
namespace
{
/** A built menu's entries, without showing it. */
struct Entry
{
    juce::String text;
    bool separator = false;
    bool ticked = false;
    // Not owned: it points into the menu the entry was read from and must not be used after that
    // menu is gone. The text and the action are copies and may be kept.
    const juce::PopupMenu* subMenu = nullptr;
    std::function<void()> action;
};

std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    // The iterator stays on one level; submenus are reached through the entry's pointer.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.isSeparator, item.isTicked, item.subMenu.get(), item.action });
    }
    return entries;
}

// Returns the first match as a pointer into the given list, or null when no entry has that text.
// The list must outlive the pointer.
const Entry* find (const std::vector<Entry>& entries, const juce::String& text)
{
    for (const auto& entry : entries)
        if (entry.text == text)
            return &entry;
    return nullptr;
}

// Separators become "---", so one comparison checks the order, the texts and the grouping.
juce::StringArray textsOf (const std::vector<Entry>& entries)
{
    juce::StringArray texts;
    for (const auto& entry : entries)
        texts.add (entry.separator ? "---" : entry.text);
    return texts;
}

class SettingsMenuTest : public EditorFixture
{
protected:
    // Needs an open editor. Each call builds a new menu from the current state.
    juce::PopupMenu build() { return editor->getHeader().getSettings().buildMenu(); }

    // Lists the entries of a named submenu. Callers may pass a temporary menu, since the texts,
    // ticks and actions returned are copies; a nested submenu pointer would not outlive it.
    std::vector<Entry> subMenu (const juce::PopupMenu& menu, const juce::String& name)
    {
        const auto entries = entriesOf (menu);
        const auto* entry = find (entries, name);
        // A missing submenu is told apart from an empty one by the recorded failure, as both
        // return an empty list.
        if (entry == nullptr || entry->subMenu == nullptr)
        {
            ADD_FAILURE() << "no submenu " << name;
            return {};
        }
        return entriesOf (*entry->subMenu);
    }
};

TEST_F (SettingsMenuTest, TopLevelInOrderWithTheProductItemsAndVersionLast)
{
    openEditor();
    const auto menu = build();
    EXPECT_EQ (textsOf (entriesOf (menu)),
               (juce::StringArray { "Manage Presets", "Size", "Skin", "Language", "Tooltips", "Camera", "Product item",
                                    "TestProduct 2023.4" }));
    // The menu is built once here, so the product callback must have run exactly once.
    EXPECT_EQ (productMenuCalls, 1);
}

TEST_F (SettingsMenuTest, ManagePresetsOffersBackupExportOnlyWithABackup)
{
    openEditor();
    // The fixture has cleared the product folder, so there is no backup yet and the export item is
    // absent.
    EXPECT_EQ (textsOf (subMenu (build(), "Manage Presets")),
               (juce::StringArray { "Import", "Refresh Presets", "Open presets folder", "Export", "---", "Delete current preset" }));

    const auto folder = processor->getStateManager().getAppDataFolder();
    ASSERT_TRUE (folder.has_value());
    const auto backups = folder->getChildFile ("backups");
    // One file in "backups" is enough for the item to appear. The editor stays open, which shows
    // that the folder is looked at when the menu is built.
    ASSERT_TRUE (backups.createDirectory().wasOk());
    ASSERT_TRUE (backups.getChildFile ("old.zip").replaceWithText ("zip"));
    EXPECT_EQ (textsOf (subMenu (build(), "Manage Presets")),
               (juce::StringArray { "Import", "Refresh Presets", "Open presets folder", "Export", "Export Auto-Backups", "---",
                                    "Delete current preset" }));
}

TEST_F (SettingsMenuTest, PresetItemsActThroughThePresetBar)
{
    openEditor();
    std::vector<juce::File> opened;
    // Replaces the hook that opens a folder, so the test collects the path instead.
    editor->getHeader().getPresetBar().openFolder = [&opened] (const juce::File& folder) { opened.push_back (folder); };
    const auto presets = subMenu (build(), "Manage Presets");
    find (presets, "Open presets folder")->action();
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], *processor->getStateManager().getAppDataFolder());

    // Without a user preset, deleting keeps the built-in one.
    find (presets, "Delete current preset")->action();
    const auto& current = editor->getHeader().getPresetBar().getCurrentPreset();
    ASSERT_TRUE (current.has_value());
    EXPECT_EQ (current->name, "Default");
}

TEST_F (SettingsMenuTest, LockedParametersListTheLocksAndFlipThem)
{
    // The Value refers to the property in the state tree, and copies of it share that source. The
    // copy given to the processor and the one kept here therefore see the same lock.
    auto lock = globalSettings().getPropertyAsValue ("gainLocked", nullptr);
    lock = false;
    processor->bindParameterLock ({ "Gain", lock });
    openEditor();
    const auto top = textsOf (entriesOf (build()));
    // The entry sits between "Manage Presets" and "Size". Without a bound lock it is absent, as
    // the top-level test shows.
    ASSERT_EQ (top.indexOf ("Locked Parameters"), 1);
    auto locks = subMenu (build(), "Locked Parameters");
    ASSERT_EQ (textsOf (locks), juce::StringArray { "Gain" });
    EXPECT_FALSE (locks[0].ticked);
    locks[0].action();
    // The action writes through to the shared Value. The entry read earlier keeps its old tick, so
    // the next line builds the menu again.
    EXPECT_TRUE (static_cast<bool> (lock.getValue()));
    EXPECT_TRUE (subMenu (build(), "Locked Parameters")[0].ticked);
}

TEST_F (SettingsMenuTest, SizeMenuTicksTheChosenSizeAndTogglesOpenGL)
{
    openEditor();
    auto sizes = subMenu (build(), "Size");
    EXPECT_EQ (textsOf (sizes), (juce::StringArray { "Tiny", "Small", "Standard", "Large", " Huge", "---", "Toggle OpenGL" }));
    EXPECT_TRUE (find (sizes, "Standard")->ticked);

    find (sizes, "Small")->action();
    // The "plugin" width of 900 times 0.7.
    EXPECT_EQ (editor->getWidth(), 630);
    sizes = subMenu (build(), "Size");
    EXPECT_TRUE (find (sizes, "Small")->ticked);
    EXPECT_FALSE (find (sizes, "Standard")->ticked);
    // What is stored is the scale, not the size's number. It is compared with 0.7f widened to
    // double, because the double 0.7 is a slightly different value.
    EXPECT_DOUBLE_EQ (static_cast<double> (globalSettings()[velqo::guiSize]), static_cast<double> (0.7f));
}

TEST_F (SettingsMenuTest, SkinAndLanguageItemsSwitchAndStore)
{
    openEditor();
    auto skins = subMenu (build(), "Skin");
    // "Product" is marked as not public in the test skin and is left out of the list.
    EXPECT_EQ (textsOf (skins), (juce::StringArray { "Bright", "Default" }));
    EXPECT_TRUE (find (skins, "Default")->ticked);
    find (skins, "Bright")->action();
    EXPECT_EQ (editor->getSkinName(), "Bright");
    EXPECT_EQ (globalSettings()[velqo::skin].toString(), "Bright");
    EXPECT_TRUE (find (subMenu (build(), "Skin"), "Bright")->ticked);

    const auto languages = subMenu (build(), "Language");
    ASSERT_EQ (languages.size(), static_cast<size_t> (gui::numLanguages));
    const auto settingsFile = processor->getStateManager().getAppDataFolder()->getChildFile ("settings.global");
    // Choosing the skin may already have written the file. With it deleted, its presence after the
    // next action proves that choosing a language saves the settings.
    settingsFile.deleteFile();
    const auto greek = gui::utilities::getLanguageMenuLabel (gui::Language::Greek);
    find (languages, greek)->action();
    EXPECT_EQ (editor->getLanguage(), gui::Language::Greek);
    EXPECT_TRUE (settingsFile.existsAsFile());
    EXPECT_TRUE (find (subMenu (build(), "Language"), greek)->ticked);
}

TEST_F (SettingsMenuTest, HelpAndCameraSwitches)
{
    openEditor();
    // Both switches share one pattern: an "Enabled" and a "Disabled" item, of which one is ticked.
    // The string chooses which editor state is read back.
    for (const auto* name : { "Tooltips", "Camera" })
    {
        SCOPED_TRACE (name);
        const auto isOn = [this, name] {
            return juce::String (name) == "Tooltips" ? editor->areTooltipsEnabled() : editor->isCameraEnabled();
        };
        // Turning on comes first, since switching off an editor that is already off would prove
        // nothing.
        for (const auto on : { true, false })
        {
            find (subMenu (build(), name), on ? "Enabled" : "Disabled")->action();
            EXPECT_EQ (isOn(), on);
            const auto entries = subMenu (build(), name);
            EXPECT_EQ (find (entries, "Enabled")->ticked, on);
            EXPECT_EQ (find (entries, "Disabled")->ticked, ! on);
        }
    }
}

TEST_F (SettingsMenuTest, ItemsOfAClosedEditorDoNothing)
{
    openEditor();
    const auto sizes = subMenu (build(), "Size");
    // The action is copied out so that it can be called once the editor is destroyed, as when a
    // menu is still open while its editor closes.
    const auto small = find (sizes, "Small")->action;
    editor.reset();
    small();
    // A size that was never stored reads as void and converts to 0, so the comparison is false
    // unless the action wrote a scale.
    EXPECT_FALSE (static_cast<double> (globalSettings()[velqo::guiSize]) > 0.0);
}
} // namespace
} // namespace velqo::test
