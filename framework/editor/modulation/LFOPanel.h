/*
 * Owns the LFO's controls for the panel's whole life. The getters hand out references into the
 * unique pointers that the constructor fills, so a caller must drop such a reference before the
 * panel is destroyed, which happens with the slot that made it.
 */
#pragma once

#include "editor/modulation/ModulatorPanel.h"
#include "gui/components/Box.h"
#include "gui/components/ModulationMenus.h"
#include "gui/components/Slider.h"

#include <memory>

namespace velqo::gui::components
{
/** The LFO's wave shape, phase and skew. [message thread] */
class LFOPanel : public ModulatorPanel
{
public:
    LFOPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager);
    ~LFOPanel() override;

    LFOShapeMenu& getShapeMenu() noexcept { return *shapeMenu; }
    Slider& getPhaseKnob() noexcept { return *phaseKnob; }
    Slider& getSkewKnob() noexcept { return *skewKnob; }

    void resized() override;

private:
    Box background;
    std::unique_ptr<LFOShapeMenu> shapeMenu;
    std::unique_ptr<Slider> phaseKnob;
    std::unique_ptr<Slider> skewKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOPanel)
};
} // namespace velqo::gui::components
