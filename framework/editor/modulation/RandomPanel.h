/*
 * Declares a settings panel that owns its controls and lends out references to them, valid only
 * while the panel lives; the selected distribution decides whether the step size knob shows.
 */
#pragma once

#include "editor/modulation/ModulatorPanel.h"
#include "gui/components/Box.h"
#include "gui/components/ModulationMenus.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"

#include <memory>

namespace velqo::gui::components
{
/** The random source's distribution, glide and (for a random walk) step
    size. [message thread] */
class RandomPanel : public ModulatorPanel
{
public:
    RandomPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager);
    ~RandomPanel() override;

    DistributionMenu& getTypeMenu() noexcept { return *typeMenu; }
    ToggleButton& getGlideToggle() noexcept { return glideToggle; }
    Slider& getStepSizeKnob() noexcept { return *stepSizeKnob; }

    void resized() override;

private:
    // Expects a menu id, which is the enum value plus one; passing the bare enum value would test
    // for the wrong distribution.
    void showStepSizeFor (int selectedId);

    Box background;
    std::unique_ptr<DistributionMenu> typeMenu;
    ToggleButton glideToggle;
    std::unique_ptr<Slider> stepSizeKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomPanel)
};
} // namespace velqo::gui::components
