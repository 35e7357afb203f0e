/*
 * Builds a processor with a test skin for each test, and an editor on it when a test calls
 * openEditor(). The skin goes into the fixture resources before the processor and any editor
 * exist, and both sides share the processor's state tree, which tests read through
 * globalSettings(). Teardown runs the other way: editor, processor, resources, then the product
 * folder on disk.
 */
#pragma once

#include "core/files/ApplicationData.h"
#include "core/processor/TestProduct.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "support/FixtureResources.h"

#include <gtest/gtest.h>

#include <memory>

namespace velqo::test
{
/** A skin document with every rectangle the editor shell reads: "plugin"
    900 x 600, "odd" 901 x 600, a 32 pixel header and the choice dialog. */
inline std::string makeEditorSkinDocument()
{
    // Each rectangle is x, y, width, height. The header and "editor" stack to fill "plugin" (32 +
    // 568 = 600), while "editor_expanded" is 100 pixels taller and is chosen when the extra height
    // passed to the size callback is above zero.
    return R"json({
  "import": "common_json",
  "defaultSkin": "Default",
  "Product": { "public": false, "images": { "velqo_logo": "logo.png" },
    "colours": { "box_primary": "#FF000000", "menu_open": "#FF101010", "button_bg": "#FF202020",
                 "tooltipmask_background": "#FF303030", "tooltipmask_text": "#FFFFFFFF", "icon_colour_inactive": "#80FFFFFF",
                 "menu_highlight": "#FF404040" },
    "bounds": { "plugin": [0, 0, 900, 600], "odd": [0, 0, 901, 600], "header": [0, 0, 900, 32],
                "header_background": [0, 0, 1800, 64], "editor": [0, 32, 900, 568], "editor_expanded": [0, 32, 900, 668],
                "choice_dialog": [0, 0, 300, 150], "choice_dialog_text": [2, 2, 296, 97],
                "choice_dialog_left_button": [2, 101, 147, 47], "choice_dialog_right_button": [151, 101, 147, 47] } },
  "Default": { "public": true, "parents": ["CommonDefault", "Product"] },
  "Bright": { "public": true, "parents": ["CommonBase", "Product"], "colours": { "bg": "#FFD5DDDF" } }
})json";
}

/** A test product with the editor skin, and an editor on it built on demand.
    The processor outlives the editor, as in a host. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
    {
        // Clearing comes first, so that the processor cannot start from files an earlier test left
        // behind.
        clearProductFolder();
        fixtureResources::set ("skins_json", makeEditorSkinDocument());
        TestProductSetup setup;
        setup.withParameters = true;
        processor = std::make_unique<LiveProcessor<TestProduct>> (std::move (setup));
    }

    ~EditorFixture() override
    {
        // The editor holds a reference to the processor, so it goes first. The folder is deleted
        // after both are gone, so nothing they write while closing survives into the next test.
        editor.reset();
        processor.reset();
        fixtureResources::reset();
        clearProductFolder();
    }

    /** Each test starts without global settings, backups or a frame-rate file. */
    static void clearProductFolder()
    {
        if (const auto folder = velqo::utilities::getApplicationDataFolder ("TestProduct"))
            folder->deleteRecursively();
    }

    // Replaces any open editor and its content component. The returned reference is valid until
    // the next call or until a test resets the editor.
    gui::VELQOAudioProcessorEditor& openEditor (std::string_view sizeKey = "plugin")
    {
        // Assigning the new editor directly would construct it while the old one still lived;
        // resetting first keeps two editors from sharing the processor.
        editor.reset();
        content = std::make_shared<juce::Component>();
        editor = std::make_unique<gui::VELQOAudioProcessorEditor> (
            *processor, sizeKey, "editor", content,
            [] (int, int extra) { return std::string (extra > 0 ? "editor_expanded" : "editor"); },
            [this] (juce::PopupMenu& menu) { ++productMenuCalls; menu.addItem ("Product item", [] {}); });
        return *editor;
    }

    // A missing child gives an invalid tree, whose properties read as void.
    juce::ValueTree globalSettings() const { return processor->getStateTree().getChildWithName ("globalSettings"); }
    juce::ValueTree pluginConfiguration() const { return processor->getStateTree().getChildWithName ("pluginConfiguration"); }

    std::unique_ptr<TestProduct> processor;
    std::shared_ptr<juce::Component> content;
    std::unique_ptr<gui::VELQOAudioProcessorEditor> editor;
    // Counts runs of the product menu callback over the whole test; openEditor() does not set it
    // back to zero.
    int productMenuCalls = 0;
};
} // namespace velqo::test
