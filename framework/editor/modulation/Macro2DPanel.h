#pragma once

#include "editor/curves/XY.h"
#include "editor/modulation/ModulatorPanel.h"
#include "gui/components/Box.h"

namespace velqo::gui::components
{
/** A two-dimensional macro: an XY pad whose coordinates are the
    modulator's two outputs. [message thread] */
class Macro2DPanel : public ModulatorPanel
{
public:
    Macro2DPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager);
    ~Macro2DPanel() override;

    XY& getPad() noexcept { return pad; }

    void resized() override;

private:
    Box background;
    XY pad;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Macro2DPanel)
};
} // namespace velqo::gui::components
