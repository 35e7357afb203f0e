/*
 * Connects the preset row, the patch switch and the action buttons to the state manager. A user
 * action calls the manager first; on success the bar shows the resulting preset and clears the
 * modified look, on failure it writes an error into the preset row. A timer compares the manager's
 * flags with what is shown and catches changes made elsewhere. Naming a new preset is a mode held
 * only in the visibility of the buttons, and currentPreset is what a cancel returns to.
 */
#include "editor/presets/StateManagerComponent.h"

#include <algorithm>
#include <map>

namespace velqo::gui::components
{
namespace
{
    // Stands in the category editor while the message itself fills the name editor.
    constexpr const char* errorTitle = "Error";

    // Any value other than 0 counts as B.
    PatchSwitch::Position positionOf (const juce::var& value)
    {
        return static_cast<int> (value) != 0 ? PatchSwitch::Position::B : PatchSwitch::Position::A;
    }

    int indexOf (PatchSwitch::Position position) { return position == PatchSwitch::Position::B ? 1 : 0; }

    // Choosers open over the plug-in editor; a bar that is not inside one uses its outermost
    // component instead.
    juce::Component* findEditorParent (juce::Component& component)
    {
        if (auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
            return editor;
        return component.getTopLevelComponent();
    }
} // namespace

StateManagerComponent::StateManagerComponent (utilities::StateManager& manager, juce::Value activePatch)
    : stateManager (manager),
      activePatchAttachment (activePatch),
      newButton ("#New preset", "preset_new"),
      saveButton ("#Save current preset", "preset_save"),
      patchSwitch ("A", "B", positionOf (activePatch.getValue())),
      doneButton ("#OK", "done"),
      randomNameButton ("#Generate new random name", "zorbin"),
      cancelButton ("#Cancel", "cancel"),
      fileChoosers (manager)
{
    for (auto* button : { &newButton, &saveButton, &doneButton, &randomNameButton, &cancelButton })
        button->setColourKeys ("icon_colour", "icon_colour_inactive");

    presetSelector.getListButton().setTooltip (
        "#Preset Menu\nLoad built-in or user presets. User presets can be arranged in folders which show up as subcategories here.");

    activePatchAttachment.callback = [this] (const juce::var& value) { patchSwitch.setPosition (positionOf (value), false); };

    patchSwitch.onSwitch = [this] (PatchSwitch::Position position) {
        // The index has to change first, since the refresh shows the preset the manager reports
        // for the active patch.
        stateManager.setActivePatchIndex (indexOf (position));
        refreshPresetEditorMenu();
    };
    patchSwitch.onCopy = [this] (PatchSwitch::Position target) {
        stateManager.copyPatch (stateManager.getActivePatchIndex(), indexOf (target));
    };

    // Enters the naming mode: a random name is proposed, and done, random and cancel replace new
    // and save.
    newButton.onClick = [this] {
        generateName();
        newButton.setVisible (false);
        saveButton.setVisible (false);
        doneButton.setVisible (true);
        randomNameButton.setVisible (true);
        cancelButton.setVisible (true);
    };
    saveButton.onClick = [this] {
        // Saves under the manager's own name and category rather than the editors' texts, which
        // may hold an uncommitted edit or an error message.
        const auto info = stateManager.getPresetInfo();
        savePreset ({ info.subCategory, info.name });
    };
    doneButton.onClick = [this] {
        // Naming ends even when saving failed; exitNaming leaves the texts alone, so the error
        // stays readable.
        savePreset (presetSelector.getPresetText());
        exitNaming();
    };
    randomNameButton.onClick = [this] { generateName(); };
    cancelButton.onClick = [this] { cancelNaming(); };

    // Either editor's commit saves both texts together: a new category alone stores the preset
    // there under the name shown.
    presetSelector.onCategoryChanged = presetSelector.onNameChanged = [this] (juce::String) {
        savePreset (presetSelector.getPresetText());
        exitNaming();
    };
    presetSelector.onCancel = [this] { cancelNaming(); };
    presetSelector.getCategories = [this] { return getUserCategories(); };

    fileChoosers.onError = [this] (const juce::String&) { showError ("Can't export presets, try refreshing"); };

    openFolder = [] (const juce::File& folder) { folder.startAsProcess(); };

    refreshPresetEditorMenu();

    addAndMakeVisible (presetSelector);
    addAndMakeVisible (newButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (patchSwitch);
    // Added without being made visible, so the bar starts outside the naming mode.
    addChildComponent (doneButton);
    addChildComponent (randomNameButton);
    addChildComponent (cancelButton);

    // Shown once so that the buttons and styles start in step with the flag.
    modifiedShown = ! stateManager.getModifiedFlag();
    setModified (stateManager.getModifiedFlag());
    startTimer (refreshInterval);
}

// Polling ends before the members that the timer callback uses are destroyed.
StateManagerComponent::~StateManagerComponent()
{
    stopTimer();
}

// Category 1 marks the user presets, 0 the built-in ones. The set drops duplicates, and its UTF-8
// strings are what the selector's menu converts back.
std::set<std::string> StateManagerComponent::getUserCategories() const
{
    std::set<std::string> categories;
    for (const auto& preset : stateManager.getPresets())
        if (preset.category == 1 && preset.subCategory.isNotEmpty())
            categories.insert (preset.subCategory.toStdString());
    return categories;
}

void StateManagerComponent::showPreset (const Preset& preset)
{
    presetSelector.setPresetText (preset.subCategory, preset.name);
}

// The message is ordinary preset text to the selector, so it stays until another text is set.
// currentPreset is not touched here.
void StateManagerComponent::showError (const juce::String& text)
{
    presetSelector.setPresetText (errorTitle, text);
}

// User presets A without sub-category and B, C in "Bass" become the item A followed by a submenu
// "Bass" with B and C. Inside a group the order of the given list is kept.
juce::PopupMenu StateManagerComponent::makePresetMenu (const std::vector<Preset>& presets, int category, bool withOrderPrefix)
{
    // Keys compare as text: built-in order 10 sorts before 2, and the empty
    // user sub-category first.
    std::map<juce::String, std::vector<Preset>> groups;
    std::vector<juce::String> keys;

    for (const auto& preset : presets)
    {
        const auto key = withOrderPrefix ? juce::String (preset.subCatOrder) + preset.subCategory : preset.subCategory;
        groups[key].push_back (preset);
    }

    juce::PopupMenu menu;

    for (const auto& [key, group] : groups)
    {
        juce::PopupMenu subMenu;
        juce::String subCategory;

        for (const auto& preset : group)
        {
            // Grouping covers presets of both categories, so the filter works here; a group with
            // no match leaves its submenu empty and is dropped below.
            if (preset.category != category)
                continue;

            juce::PopupMenu::Item item (preset.name);
            // JUCE wants a non-zero ID for an item that can be chosen. One value serves them all
            // because the action tells the items apart.
            item.itemID = -1;
            // The preset is captured by value, as the menu lives on after the list it was built
            // from.
            item.action = [safe = juce::Component::SafePointer<StateManagerComponent> (this), preset] {
                if (auto* bar = safe.getComponent())
                    bar->loadPreset (preset);
            };

            if (preset.subCategory.isEmpty())
                menu.addItem (std::move (item));
            else
            {
                // The title comes from the preset and not from the key, which may carry the order
                // number: key "10Leads" shows as "Leads".
                subCategory = preset.subCategory;
                subMenu.addItem (std::move (item));
            }
        }

        if (subMenu.getNumItems() > 0)
            menu.addSubMenu (subCategory, subMenu);
    }

    return menu;
}

// Takes list and current preset anew from the manager and writes over whatever the editors hold,
// including a half-typed name or an error. Run it after anything that changes the presets or the
// active patch.
void StateManagerComponent::refreshPresetEditorMenu()
{
    const auto presets = stateManager.getPresets();

    presetSelector.menu.clear();
    presetSelector.menu.addSubMenu ("Built-in Presets", makePresetMenu (presets, 0, true));
    presetSelector.menu.addSubMenu ("User Presets", makePresetMenu (presets, 1, false));

    presetSelector.onPrevious = [this] { loadStep (-1); };
    presetSelector.onNext = [this] { loadStep (1); };

    currentPreset = stateManager.getPresetInfo();
    showPreset (*currentPreset);
}

// A step that loads nothing leaves the shown preset, the error text and the modified look as they
// were.
void StateManagerComponent::loadStep (int step)
{
    if (const auto loaded = stateManager.loadPresetAt (step))
    {
        currentPreset = *loaded;
        showPreset (*loaded);
        setModified (false);
    }
}

// Clears the modified look at once instead of waiting for the next timer tick.
bool StateManagerComponent::loadPreset (const Preset& preset)
{
    if (stateManager.loadPreset (preset))
    {
        currentPreset = preset;
        showPreset (preset);
        setModified (false);
        return true;
    }

    // No preset counts as current after a failed load, so a later cancel shows two empty texts.
    currentPreset.reset();
    showError ("Can't load preset, try refreshing");
    return false;
}

// On success the refresh reads the saved preset back from the manager. A failure keeps
// currentPreset, so that a cancel can still bring the former texts back.
void StateManagerComponent::savePreset (const PresetSelector::PresetText& text)
{
    if (stateManager.savePreset (text.category, text.name))
    {
        refreshPresetEditorMenu();
        setModified (false);
    }
    else
    {
        showError ("Can't save preset, try refreshing");
    }
}

// Returns early when nothing changed, because the timer calls this on every tick and restyling
// sets both editors' texts again. While modified, the name takes the secondary colour and the save
// button is active.
void StateManagerComponent::setModified (bool modified)
{
    if (modified == modifiedShown.load())
        return;

    modifiedShown = modified;
    saveButton.setActive (modified);
    saveButton.repaint();
    presetSelector.categoryStyle = 0;
    presetSelector.nameStyle = modified ? 1 : 0;
    // The style fields are plain members, so the restyling has to be started by hand.
    presetSelector.lookAndFeelChanged();
}

// Replaces only the name; a category typed so far is kept, though trimmed. currentPreset stays as
// it is, ready for a cancel.
void StateManagerComponent::generateName()
{
    const auto text = presetSelector.getPresetText();
    presetSelector.setPresetText (text.category, randomName.makeRandomPresetName());

    auto& nameEditor = presetSelector.getNameEditor();
    // Only a shown editor can take the focus.
    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
    nameEditor.moveCaretToEnd();
}

// Also runs after a commit outside the naming mode, where the buttons already stand this way and
// only the caret moves.
void StateManagerComponent::exitNaming()
{
    doneButton.setVisible (false);
    randomNameButton.setVisible (false);
    cancelButton.setVisible (false);
    presetSelector.getNameEditor().moveCaretToEnd();
    newButton.setVisible (true);
    saveButton.setVisible (true);
}

// Serves the cancel button and Escape alike, so it also discards a plain edit or an error message
// when no naming is going on.
void StateManagerComponent::cancelNaming()
{
    presetSelector.setPresetText (currentPreset ? currentPreset->subCategory : juce::String(),
                                  currentPreset ? currentPreset->name : juce::String());
    exitNaming();
}

void StateManagerComponent::importPresets()
{
    // The chooser answers later, possibly after the bar has been deleted, hence the safe pointer.
    fileChoosers.importPresets (findEditorParent (*this), [safe = juce::Component::SafePointer<StateManagerComponent> (this)] {
        if (auto* bar = safe.getComponent())
            bar->refreshPresetEditorMenu();
    });
}

void StateManagerComponent::exportPresets()
{
    fileChoosers.exportPresets (findEditorParent (*this));
}

void StateManagerComponent::exportAutoBackups()
{
    fileChoosers.exportAutoBackups (findEditorParent (*this));
}

bool StateManagerComponent::hasAutoBackups() const
{
    return stateManager.hasAutoBackups();
}

// Does nothing, without a message, when the folder is unknown, has an empty path or does not
// exist, or when openFolder was emptied.
void StateManagerComponent::openPresetsFolder()
{
    const auto folder = stateManager.getAppDataFolder();
    if (folder && folder->getFullPathName().isNotEmpty() && folder->isDirectory() && openFolder)
        openFolder (*folder);
}

void StateManagerComponent::refreshPresets()
{
    utilities::StateManager::RefreshResult result;
    stateManager.refreshPresets (result, true);

    // If the folder can't be reached, the menu keeps its previous entries and only the message
    // appears.
    if (result.folderOk)
        refreshPresetEditorMenu();
    else
        showError ("Can't access user presets folder");
}

void StateManagerComponent::deleteCurrentPreset()
{
    if (! stateManager.deletePreset())
        return;

    // The menu is rebuilt first so that it no longer lists the deleted preset; loading "Default"
    // then sets what is shown, or puts up the error if that fails.
    refreshPresetEditorMenu();
    loadPreset ({ "Default", 0, {}, -1 });
}

// A tick without changes only asks for the two flags.
void StateManagerComponent::timerCallback()
{
    setModified (stateManager.getModifiedFlag());

    if (stateManager.consumePresetChanged())
        refreshPresetEditorMenu();
}

// A bar 600 wide and 30 high gives 90 to the switch, 15 to the gap, 30 to each of three button
// slots and the remaining 405 to the selector. Limiting each cut to the width left lets a narrow
// bar end in empty parts instead of negative ones.
void StateManagerComponent::resized()
{
    auto area = getLocalBounds();
    const auto h = getHeight();

    patchSwitch.setBounds (area.removeFromLeft (std::min (area.getWidth(), 3 * h)));
    area.removeFromLeft (std::min (area.getWidth(), h / 2));

    cancelButton.setBounds (area.removeFromRight (std::min (area.getWidth(), h)));
    // Save and random name share this slot, new and done the next; the naming mode shows one of
    // each pair. The cancel slot stays reserved while hidden, so the selector keeps its width when
    // the mode changes.
    const auto saveSlot = area.removeFromRight (std::min (area.getWidth(), h));
    saveButton.setBounds (saveSlot);
    randomNameButton.setBounds (saveSlot);
    const auto newSlot = area.removeFromRight (std::min (area.getWidth(), h));
    newButton.setBounds (newSlot);
    doneButton.setBounds (newSlot);

    presetSelector.setBounds (area);
}
} // namespace velqo::gui::components
