#pragma once

#include "core/parameters/BoolAttachment.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "editor/modulation/ModulatorPanel.h"
#include "editor/selection/SelectionMask.h"
#include "gui/components/Box.h"
#include "gui/components/ImageButton.h"
#include "gui/components/ModulationMenus.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"
#include "gui/components/TransformSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velqo::gui::components
{
/** The editor's view of one modulation slot: the kind menu and the kind's
    settings panel, the amount with its skew, the on/off, unipolar,
    sample-and-hold and reset buttons, and the Map button that routes the
    slot to parameters through the editor's selection mask. Every control is
    bound to the slot's `modulator` element; values are read from, and routes
    written to, the slot's ModulatorDSP. [message thread] */
class Modulator : public juce::Component
{
public:
    using Kind = dsp::modulation::ModulatorDSP::Kind;

    Modulator (std::shared_ptr<dsp::modulation::ModulatorDSP> modulatorDSP, juce::ValueTree& modulatorTree,
               juce::ValueTree& globalSettings, juce::UndoManager& undoManager, int slotIndex);
    ~Modulator() override;

    /** Set by the board: the slot was switched on or off, its kind changed. */
    std::function<void (bool)> onOnChanged;
    std::function<void (Kind)> onKindChanged;

    /** Switches an off slot on when its `autoOn` is set, and clears `autoOn`. */
    void applyAutoOn();
    /** Shows on the nearest mask, while it is idle, which widgets this slot routes to. */
    void highlightMappedParameters();
    /** Starts mapping (again, for the current output), or with next false
        ends it when it runs. */
    void setMappingMode (bool next);
    void setOutputIndex (int index) noexcept { outputIndex = index; }
    int getOutputIndex() const noexcept { return outputIndex; }

    std::shared_ptr<dsp::modulation::ModulatorDSP> getModulatorDSP() const { return modulatorDSP; }
    /** Shows the panels of a kind and hands them the kind menu; a slot not
        shown yet makes them when it first is. */
    void showKindPanel (Kind kind);

    /** The panels in the order they are made: rate, follower, macro, camera,
        LFO, custom LFO, random, two-dimensional macro. */
    enum PanelIndex
    {
        generatorPanel = 0,
        followerPanel,
        macroPanel,
        cameraPanel,
        lfoPanel,
        customLFOPanel,
        randomPanel,
        macro2DPanel,
        numPanels
    };
    /** The panel, made when first asked for. */
    ModulatorPanel& getPanel (PanelIndex index);
    template <typename Panel>
    Panel& getPanel (PanelIndex index)
    {
        return dynamic_cast<Panel&> (getPanel (index));
    }
    /** The kind's panels shown (made first if the slot was never shown). */
    ModulatorPanel* getMainPanel();
    ModulatorPanel* getSecondPanel();

    KindMenu& getKindMenu() noexcept { return *kindMenu; }
    Slider& getAmountKnob() noexcept { return amountKnob; }
    TransformSlider& getSkewControl() noexcept { return skewControl; }
    ToggleButton& getOnToggle() noexcept { return onToggle; }
    ToggleButton& getUnipolarToggle() noexcept { return unipolarToggle; }
    ToggleButton& getHoldToggle() noexcept { return holdToggle; }
    ImageButton& getResetButton() noexcept { return resetButton; }
    ImageButton& getMapButton() noexcept { return mapButton; }

    /** The amount's skewed value for a knob value, and back. */
    static double skewAmount (double value, double skew) noexcept;
    static double unskewAmount (double value, double skew) noexcept;
    /** The skew control's preview for a skew. */
    static velqo::utilities::Curve makeSkewCurve (float skew);

    /** Mapping callbacks: through the slot's checked route lookups, so a
        widget whose id is no target reads unmapped at depth 0.5. */
    bool isMapped (const juce::Component& widget) const;
    float getDepth (const juce::Component& widget) const;
    void setRoute (juce::Component* widget, bool on, float depth);

    void resized() override;
    void visibilityChanged() override;

private:
    void reset();
    void mapClicked();
    void placePanels();
    /** The main and the second panel of a kind (numPanels for none), or nothing for a kind without panels. */
    static std::optional<std::pair<PanelIndex, PanelIndex>> panelsOf (Kind kind);
    void showPanels (PanelIndex main, PanelIndex second);
    void showPendingKind();

    std::shared_ptr<dsp::modulation::ModulatorDSP> modulatorDSP;
    juce::ValueTree modulatorTree;
    juce::UndoManager& undoManager;
    juce::ValueTree globalSettings;
    const int slotIndex;
    int outputIndex = 0;

    Box background;
    std::shared_ptr<KindMenu> kindMenu;
    std::array<std::shared_ptr<ModulatorPanel>, numPanels> panels;
    std::shared_ptr<ModulatorPanel> mainPanel, secondPanel;
    std::optional<Kind> pendingKind;
    juce::Rectangle<int> panelArea;
    Box amountBox;
    Slider amountKnob;
    TransformSlider skewControl;
    ToggleButton onToggle;
    ToggleButton unipolarToggle;
    ToggleButton holdToggle;
    ImageButton resetButton;
    ImageButton mapButton;
    velqo::utilities::BoolAttachment autoOn;
    std::function<juce::String (double)> parameterValueToText;
    juce::Component::SafePointer<SelectionMask> usedMask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modulator)
};
} // namespace velqo::gui::components
