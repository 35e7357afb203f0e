#pragma once

#include "editor/components/Settings.h"
#include "editor/components/UndoRedo.h"
#include "editor/presets/StateManagerComponent.h"
#include "editor/selection/ParameterRandomiser.h"
#include "gui/components/Bypass.h"
#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"

namespace velqo::utilities
{
class StateManager;
class ParameterManager;
class NormalisedAudioParameter;
}

namespace velqo::gui::components
{
/** The bar across the top of every editor: settings and help at the left,
    the preset bar in the middle, undo and redo, the randomiser and the power
    switch at the right, over a strip of the background picture.
    [message thread] */
class Header : public juce::Component
{
public:
    Header (std::string_view backgroundKey, VELQOAudioProcessorEditor& editor, velqo::utilities::StateManager& stateManager,
            velqo::utilities::ParameterManager& parameterManager, velqo::utilities::NormalisedAudioParameter& bypassParameter,
            juce::Value activePatch, const Settings::ParameterLocks& locks, Settings::AddMenuItems addMenuItems);

    /** Stores the flag in the settings button. [any thread] */
    void setUpdateAvailable (bool available) noexcept { settings.setUpdateAvailable (available); }

    /** The help button's tints for the current help mode. */
    void updateHelpButton();

    Settings& getSettings() noexcept { return settings; }
    ImageButton& getHelpButton() noexcept { return helpButton; }
    UndoRedo& getUndoRedo() noexcept { return undoRedo; }
    Bypass& getBypass() noexcept { return bypass; }
    StateManagerComponent& getPresetBar() noexcept { return presetBar; }
    ParameterRandomiser& getRandomiser() noexcept { return randomiser; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    PresetMenuActions makePresetMenuActions();

    Image background;
    VELQOAudioProcessorEditor& editor;
    Bypass bypass;
    StateManagerComponent presetBar;
    Settings settings;
    ImageButton helpButton;
    ParameterRandomiser randomiser;
    UndoRedo undoRedo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace velqo::gui::components
