/*
 * Builds the settings menu from the current state of the editor and processor and shows it under a
 * button. The menu is asynchronous, so the actions made here hold a SafePointer and do nothing
 * once the editor is gone. The update mark takes another path: any thread may set the atomic flag,
 * and paint() swaps the button's image when the flag differs from what is shown.
 */
#include "editor/components/Settings.h"

#include "core/processor/StateManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/StateTree.h"
#include "editor/VELQOAudioProcessorEditor.h"
#include "editor/components/MenuItems.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::gui::components
{
namespace
{
    using SafeEditor = juce::Component::SafePointer<VELQOAudioProcessorEditor>;

    /** An open menu may outlive the editor (and its processor): its actions
        run only while the editor lives. */
    std::function<void()> whileOpen (SafeEditor editor, std::function<void()> action)
    {
        return [editor, action = std::move (action)] {
            if (editor != nullptr && action)
                action();
        };
    }

    // Exactly one of the two items is ticked. Each passes a fixed value instead of toggling, so
    // choosing the ticked one again just sets the same value.
    juce::PopupMenu makeOnOffMenu (bool on, std::function<void (bool)> set)
    {
        juce::PopupMenu menu;
        menu.addItem (makeMenuItem (std::string_view ("Enabled"), [set] { set (true); }, on));
        menu.addItem (makeMenuItem (std::string_view ("Disabled"), [set] { set (false); }, ! on));
        return menu;
    }
} // namespace

Settings::Settings (VELQOAudioProcessorEditor& owner, PresetMenuActions actions, const ParameterLocks& parameterLocks,
                    AddMenuItems productMenuItems)
    : editor (owner),
      presetActions (std::move (actions)),
      locks (parameterLocks),
      button (hintKey, "burger_menu"),
      addMenuItems (std::move (productMenuItems))
{
    button.setColourKeys ("icon_colour", "icon_colour_inactive");
    button.onClick = [this]
    {
        auto menu = buildMenu();
        // The popup is a window of its own and does not inherit this component's look and feel;
        // without this line it would use the default one.
        menu.setLookAndFeel (&getLookAndFeel());
        showPopupMenu (menu, &button);
    };
    addAndMakeVisible (button);
}

juce::PopupMenu Settings::buildPresetMenu()
{
    auto& stateManager = editor.getProcessor().getStateManager();
    const SafeEditor safe (&editor);
    // The reference to safe is used only while this function runs; whileOpen() takes its own copy
    // for the action kept in the item.
    const auto orNothing = [&safe] (const std::function<void()>& action) { return whileOpen (safe, action); };
    juce::PopupMenu menu;
    menu.addItem (makeMenuItem (std::string_view ("Import"), orNothing (presetActions.importPresets)));
    menu.addItem (makeMenuItem (std::string_view ("Refresh Presets"), orNothing (presetActions.refreshPresets)));
    menu.addItem (makeMenuItem (std::string_view ("Open presets folder"), orNothing (presetActions.openPresetsFolder)));
    menu.addItem (makeMenuItem (std::string_view ("Export"), orNothing (presetActions.exportPresets)));
    if (stateManager.hasAutoBackups())
        menu.addItem (makeMenuItem (std::string_view ("Export Auto-Backups"), orNothing (presetActions.exportAutoBackups)));
    menu.addSeparator();
    menu.addItem (makeMenuItem (std::string_view ("Delete current preset"), orNothing (presetActions.deleteCurrentPreset)));
    return menu;
}

juce::PopupMenu Settings::buildMenu()
{
    auto& processor = editor.getProcessor();
    const SafeEditor safeEditor (&editor);
    juce::PopupMenu menu;
    menu.addSubMenu ("Manage Presets", buildPresetMenu());

    if (! locks.empty())
    {
        juce::PopupMenu lockMenu;
        for (auto& [name, lock] : locks)
        {
            // A copied juce::Value shares its source with the original, so the action toggles the
            // lock itself. It reads the value when the item is chosen, whereas the tick is read
            // when the menu is built.
            auto value = lock;
            lockMenu.addItem (makeMenuItem (name, [value, safeEditor]() mutable {
                if (auto* e = safeEditor.getComponent())
                {
                    value = ! static_cast<bool> (value.getValue());
                    e->saveGlobalSettings();
                }
            }, static_cast<bool> (lock.getValue())));
        }
        menu.addSubMenu ("Locked Parameters", lockMenu);
    }

    juce::PopupMenu sizeMenu;
    for (const auto size : guiSizeMenuOrder)
        sizeMenu.addItem (makeGUISizeMenuItem (editor, size));
    sizeMenu.addSeparator();
    sizeMenu.addItem (makeMenuItem (utilities::stripHelpPrefix ("Toggle OpenGL"), [safeEditor] {
        if (auto* e = safeEditor.getComponent())
            e->toggleOpenGL();
    }, editor.isOpenGLAttached()));
    menu.addSubMenu ("Size", sizeMenu);

    juce::PopupMenu skinMenu;
    const auto currentSkin = editor.getSkinName();
    for (const auto& name : getPublicSkinNames())
        skinMenu.addItem (makeMenuItem (utilities::stripHelpPrefix (juce::String (name)), [safeEditor, name] {
            if (auto* e = safeEditor.getComponent())
                e->setSkin (name, true, true);
        }, name == currentSkin));
    menu.addSubMenu ("Skin", skinMenu);

    juce::PopupMenu languageMenu;
    // The cast relies on the languages being numbered from 0 to numLanguages - 1 without gaps.
    for (int language = 0; language < numLanguages; ++language)
        languageMenu.addItem (makeLanguageMenuItem (editor, static_cast<Language> (language)));
    menu.addSubMenu ("Language", languageMenu);

    menu.addSubMenu ("Tooltips", makeOnOffMenu (editor.areTooltipsEnabled(), [safeEditor] (bool on) {
        if (auto* e = safeEditor.getComponent())
            e->setTooltipsEnabled (on, true);
    }));
    menu.addSubMenu ("Camera", makeOnOffMenu (editor.isCameraEnabled(), [safeEditor] (bool on) {
        if (auto* e = safeEditor.getComponent())
            e->setCameraEnabled (on);
    }));

    // The product's own items go after the common submenus and before the version line; an empty
    // function adds none.
    if (addMenuItems)
        addMenuItems (menu);

    const auto& state = processor.getStateTree();
    // This item has no action, so choosing it only closes the menu.
    menu.addItem (makeMenuItem (velqo::utilities::getProductName (state) + " " + velqo::utilities::getProductVersion (state), {}));
    return menu;
}

void Settings::resized() { button.setBounds (getLocalBounds()); }

// While an update is available, this makes the next paint() see a difference and load the marked
// image again from the current skin.
void Settings::lookAndFeelChanged() { updateShown = false; }

void Settings::paint (juce::Graphics&)
{
    // The flag is read once, so the comparison, the stored state and the chosen image agree even
    // if another thread sets it meanwhile.
    const bool available = updateAvailable;
    if (available == updateShown)
        return;

    updateShown = available;
    button.setImage (getSkinDrawable (available ? "burger_menu_update" : "burger_menu", "icon_colour"));
}
} // namespace velqo::gui::components
