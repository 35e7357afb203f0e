/*
 * Lays out the bar of controls across the top of the editor and connects them to the editor and
 * the preset bar. The settings menu gets its preset actions as callbacks into the preset bar, and
 * the help button toggles the editor's tooltips. Layout hands out slots from both ends, and the
 * preset bar takes what remains between them.
 */
#include "editor/components/Header.h"

#include "editor/VELQOAudioProcessorEditor.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>

namespace velqo::gui::components
{
Header::Header (std::string_view backgroundKey, VELQOAudioProcessorEditor& owner, velqo::utilities::StateManager& stateManager,
                velqo::utilities::ParameterManager& parameterManager, velqo::utilities::NormalisedAudioParameter& bypassParameter,
                juce::Value activePatch, const Settings::ParameterLocks& locks, Settings::AddMenuItems addMenuItems)
    : background (backgroundKey, std::nullopt, juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop)),
      editor (owner),
      bypass (bypassParameter),
      presetBar (stateManager, std::move (activePatch)),
      settings (owner, makePresetMenuActions(), locks, std::move (addMenuItems)),
      helpButton ("", "help"),
      randomiser (parameterManager),
      undoRedo (parameterManager)
{
    helpButton.onClick = [this]
    {
        // The true tells the host and also forces a save of the global settings.
        editor.setTooltipsEnabled (! editor.areTooltipsEnabled(), true);
        updateHelpButton();
    };

    for (auto* child : std::initializer_list<juce::Component*> { &background, &settings, &helpButton, &presetBar, &undoRedo,
                                                                 &randomiser, &bypass })
        addAndMakeVisible (child);
}

// Called while the header's members are still being built; the callbacks capture only this and
// touch the preset bar when a menu item is chosen.
PresetMenuActions Header::makePresetMenuActions()
{
    PresetMenuActions actions;
    actions.importPresets = [this] { presetBar.importPresets(); };
    actions.refreshPresets = [this] { presetBar.refreshPresets(); };
    actions.openPresetsFolder = [this] { presetBar.openPresetsFolder(); };
    actions.exportPresets = [this] { presetBar.exportPresets(); };
    actions.exportAutoBackups = [this] { presetBar.exportAutoBackups(); };
    actions.deleteCurrentPreset = [this] { presetBar.deleteCurrentPreset(); };
    return actions;
}

void Header::updateHelpButton()
{
    if (editor.areTooltipsEnabled())
        helpButton.setColourKeys ("icon_colour", "icon_colour_inactive");
    else
        helpButton.setColourKeys ("icon_colour_inactive", "icon_colour");
}

void Header::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    background.setBounds (0, 0, width, height);
    background.sourceArea = getSkinBounds ("header_background");
    background.lookAndFeelChanged();

    auto left = 0;
    auto right = width;
    // For a header 800 by 40, settings and help fill 0 to 80, bypass starts at 760, randomiser at
    // 600 and undo/redo at 520. After a gap of 20 the preset bar gets 100 to 520.
    const auto takeLeft = [&] (juce::Component& child, int slot)
    {
        // Limiting each slot to the space left keeps left at or below right, which clamp needs;
        // children placed late shrink to 0 instead of overlapping.
        const auto w = std::clamp (slot, 0, right - left);
        child.setBounds (left, 0, w, height);
        left += w;
    };
    const auto takeRight = [&] (juce::Component& child, int slot)
    {
        const auto w = std::clamp (slot, 0, right - left);
        right -= w;
        child.setBounds (right, 0, w, height);
    };

    takeLeft (settings, height);
    // Refreshed here too, since tooltips can be switched without a click on this button.
    updateHelpButton();
    takeLeft (helpButton, height);
    takeRight (bypass, height);
    takeRight (randomiser, 4 * height);
    takeRight (undoRedo, 2 * height);
    left += std::min (height / 2, right - left);
    presetBar.setBounds (left, 0, right - left, height);
}

void Header::paint (juce::Graphics& g)
{
    if (isOpenGLActive())
    {
        // One white pixel in the top-right corner, about 10 percent opaque, shows that OpenGL is
        // active.
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1A)));
        g.fillRect (getWidth() - 1, 0, 1, 1);
    }
}
} // namespace velqo::gui::components
