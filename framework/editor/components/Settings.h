#pragma once

#include "gui/components/ImageButton.h"

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace velqo::gui
{
class VELQOAudioProcessorEditor;
}

namespace velqo::gui::components
{
/** What the "Manage Presets" submenu does through the preset bar and the
    file choosers. An empty action leaves its item without effect. */
struct PresetMenuActions
{
    std::function<void()> importPresets;
    std::function<void()> refreshPresets;
    std::function<void()> openPresetsFolder;
    std::function<void()> exportPresets;
    std::function<void()> exportAutoBackups;
    std::function<void()> deleteCurrentPreset;
};

/** The settings button at the left end of the header. A click builds the
    settings menu afresh and shows it under the button; the button shows an
    update mark while a newer release exists. [message thread] */
class Settings : public juce::Component
{
public:
    using ParameterLocks = std::vector<std::pair<juce::String, juce::Value>>;
    using AddMenuItems = std::function<void (juce::PopupMenu&)>;

    Settings (VELQOAudioProcessorEditor& editor, PresetMenuActions presetActions, const ParameterLocks& locks,
              AddMenuItems addMenuItems);

    /** The menu a click shows, built from the current state. */
    juce::PopupMenu buildMenu();

    /** Stores the flag; the button shows it at its next paint. [any thread] */
    void setUpdateAvailable (bool available) noexcept { updateAvailable = available; }
    bool isUpdateShown() const noexcept { return updateShown; }

    ImageButton& getButton() noexcept { return button; }

    void resized() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;

    static constexpr const char* hintKey =
        "#Settings\nManage presets, lock parameters and choose the size, skin, tooltip language, help mode and camera access.";

private:
    juce::PopupMenu buildPresetMenu();

    VELQOAudioProcessorEditor& editor;
    PresetMenuActions presetActions;
    ParameterLocks locks;
    ImageButton button;
    std::atomic<bool> updateAvailable { false };
    std::atomic<bool> updateShown { false };
    AddMenuItems addMenuItems;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};
} // namespace velqo::gui::components
