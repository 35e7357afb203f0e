#pragma once

#include "core/parameters/ValueAttachment.h"
#include "core/processor/StateManager.h"
#include "editor/presets/PatchSwitch.h"
#include "editor/presets/PresetFileChoosers.h"
#include "editor/presets/PresetSelector.h"
#include "editor/presets/RandomPresetName.h"
#include "gui/components/ImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velqo::gui::components
{
/** The preset bar of the editor's header: the preset of the active patch,
    browsing by menu and arrows, saving over the current preset or under a
    new (typed or random) name, the patch switch, and the preset actions of
    the settings menu. Everything goes through the state manager; the bar
    only mirrors it, polling its flags every 100 ms so that a change made by
    the host shows within that time. [message thread] */
class StateManagerComponent : public juce::Component, private juce::Timer
{
public:
    using Preset = velqo::utilities::StateManager::Preset;

    static constexpr int refreshInterval = 100;
    static constexpr int maxNameLength = RandomPresetName::maxNameLength;

    StateManagerComponent (velqo::utilities::StateManager& stateManager, juce::Value activePatch);
    ~StateManagerComponent() override;

    /** Rebuilds the preset menu and shows the preset of the active patch. */
    void refreshPresetEditorMenu();

    void importPresets();
    void exportPresets();
    void exportAutoBackups();
    /** Whether the preset folder or one below it holds an archive. */
    bool hasAutoBackups() const;
    void openPresetsFolder();
    void refreshPresets();
    /** Deletes the active user preset and then loads "Default". */
    void deleteCurrentPreset();

    bool loadPreset (const Preset& preset);
    void savePreset (const PresetSelector::PresetText& text);
    void setModified (bool modified);
    void generateName();
    void cancelNaming();
    void exitNaming();

    /** Groups the presets by sub-category (with the order number in front
        when asked) into a menu; a preset without one goes straight in. */
    juce::PopupMenu makePresetMenu (const std::vector<Preset>& presets, int category, bool withOrderPrefix);

    const std::optional<Preset>& getCurrentPreset() const noexcept { return currentPreset; }
    bool isModifiedShown() const noexcept { return modifiedShown.load(); }
    bool isNaming() const noexcept { return doneButton.isVisible(); }

    PresetSelector& getPresetSelector() noexcept { return presetSelector; }
    PatchSwitch& getPatchSwitch() noexcept { return patchSwitch; }
    PresetFileChoosers& getFileChoosers() noexcept { return fileChoosers; }
    ImageButton& getNewButton() noexcept { return newButton; }
    ImageButton& getSaveButton() noexcept { return saveButton; }
    ImageButton& getDoneButton() noexcept { return doneButton; }
    ImageButton& getRandomNameButton() noexcept { return randomNameButton; }
    ImageButton& getCancelButton() noexcept { return cancelButton; }

    /** The folder of the user presets and the backups; tests point the bar elsewhere. */
    std::function<void (const juce::File&)> openFolder;

    void resized() override;

private:
    void timerCallback() override;
    void showPreset (const Preset& preset);
    void showError (const juce::String& text);
    void loadStep (int step);
    std::set<std::string> getUserCategories() const;

    velqo::utilities::StateManager& stateManager;
    velqo::utilities::ValueAttachment activePatchAttachment;
    std::optional<Preset> currentPreset;
    ImageButton newButton, saveButton;
    std::atomic<bool> modifiedShown { false };
    PatchSwitch patchSwitch;
    PresetSelector presetSelector;
    ImageButton doneButton, randomNameButton, cancelButton;
    RandomPresetName randomName;
    PresetFileChoosers fileChoosers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateManagerComponent)
};
} // namespace velqo::gui::components
