/*
 * Presents one modulation slot: common controls around panels that change with the modulator kind.
 * A kind, from the menu or the stored state, is turned into one or two panels, which are made on
 * demand, cached and placed in an area that resized() computes. Mapping runs through a selection
 * mask whose callbacks read and write the DSP object's routes for the current output. That output
 * index is shared state, set back to the first output when the kind changes or the slot is reset.
 */
#include "editor/modulation/Modulator.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "dsp/modulation/EnumClassAttachment.h"
#include "dsp/modulation/ModulationCurves.h"
#include "dsp/modulation/ModulationState.h"
#include "editor/modulation/CameraPanel.h"
#include "editor/modulation/CustomLFOPanel.h"
#include "editor/modulation/FollowerPanel.h"
#include "editor/modulation/GeneratorPanel.h"
#include "editor/modulation/LFOPanel.h"
#include "editor/modulation/Macro2DPanel.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/NearestSelectionMask.h"
#include "editor/modulation/RandomPanel.h"
#include "editor/selection/SelectionMask.h"
#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velqo::gui::components
{
namespace
{

    const juce::String mapText ("#Map\nEnter mapping mode to select which parameters should be modulated at which depth. "
                                "Hover over this to highlight currently mapped parameters.");

} // namespace

Modulator::Modulator (std::shared_ptr<dsp::modulation::ModulatorDSP> dsp, juce::ValueTree& tree, juce::ValueTree& globalSettingsTree,
                      juce::UndoManager& undo, int index)
    : modulatorDSP (std::move (dsp)),
      modulatorTree (tree),
      undoManager (undo),
      globalSettings (globalSettingsTree),
      slotIndex (index),
      background (std::nullopt, "box_secondary", true),
      kindMenu (makeKindMenu (modulatorTree, &undoManager)),
      amountBox (std::nullopt, "slider_attachment_box", false),
      amountKnob (velqo::utilities::getChild (modulatorTree, "amount"), Slider::Style::knob, "knob_tertiary", undoManager, "Amount"),
      skewControl (velqo::utilities::getChild (modulatorTree, "skewAmount"), "knob_tertiary", TransformSlider::Layout::curveAbove, "fg", "",
                   undoManager),
      onToggle (velqo::utilities::getChild (modulatorTree, "on"), &undoManager,
                ModulatorPanel::makeToggleStyle ("power_on", "power_off", "icon_colour", "icon_colour_inactive"), "#On/Off"),
      unipolarToggle (velqo::utilities::getChild (modulatorTree, "unipolar"), &undoManager,
                      ToggleButton::Style ("unipolar_on", "unipolar_off"), "#Unipolar/BiPolar switch"),
      holdToggle (velqo::utilities::getChild (modulatorTree, "holdModulator"), &undoManager,
                  ModulatorPanel::makeToggleStyle ("sample_and_hold_no_border", "", "icon_colour", "icon_colour_inactive"), "#Sample & Hold"),
      resetButton ("#Reset\nReturn to the default state", "reset"),
      mapButton (mapText, "mapping_modulator"),
      autoOn (velqo::utilities::getChild (modulatorTree, "autoOn"))
{
    mapButton.onClick = [this] { mapClicked(); };
    mapButton.setStyle ("icon_colour_highlight", "icon_colour_highlight");
    mapButton.onMouseEnter = [this] (const juce::MouseEvent& event)
    {
        // The event may have started in a component inside the button, so its position is
        // converted to the button's coordinates first.
        const auto position = event.getEventRelativeTo (&mapButton).getPosition();
        if (findNearestSelectionMask (*this) != nullptr && mapButton.getLocalBounds().contains (position))
            highlightMappedParameters();
    };
    mapButton.onMouseExit = [this] (const juce::MouseEvent& event)
    {
        const auto position = event.getEventRelativeTo (&mapButton).getPosition();
        // Moving onto something inside the button also counts as an exit, so the highlight ends
        // only when the pointer has really left the bounds.
        if (auto* mask = findNearestSelectionMask (*this); mask != nullptr && ! mapButton.getLocalBounds().contains (position))
            mask->endHighlight();
    };
    kindMenu->onEnumChanged = [this] (Kind kind)
    {
        // The new kind may have fewer outputs than the index in use.
        outputIndex = 0;
        showKindPanel (kind);
    };

    // The stored kind, also one the menu does not offer (Macro 2D).
    showKindPanel (velqo::utilities::EnumClassAttachment<Kind> (velqo::utilities::getChild (modulatorTree, "kind"), nullptr)
                       .tryGetValue()
                       .value_or (Kind::LFO));

    kindMenu->setTooltip ("#Select Modulator\nChoose which type of modulator you want to use");
    onToggle.onToggle = [this] (bool on)
    {
        // Not set while the constructor runs; the owner installs it afterwards.
        if (onOnChanged)
            onOnChanged (on);
    };
    onToggle.setColourKeys ("icon_colour", "icon_colour_inactive");
    holdToggle.setColourKeys ("icon_colour", "icon_colour_inactive");
    resetButton.onClick = [this] { reset(); };
    resetButton.setColourKeys ("icon_colour", "icon_colour_inactive");

    amountKnob.setTooltip ("#Modulation Amount\nScales the output of the modulator");
    amountKnob.setTextBoxStyle (juce::Slider::TextBoxAbove, false, amountKnob.getTextBoxWidth(), 20);
    // Saved before the replacement below; taken afterwards, the formatter would call itself.
    parameterValueToText = amountKnob.textFromValueFunction;
    amountKnob.textFromValueFunction = [this] (double value)
    {
        // The knob stores the unskewed amount but its text shows the skewed one. The skew is read
        // at the time of the call, so a text refresh is enough after it changes.
        const auto skewed = skewAmount (value, skewControl.getValue());
        return parameterValueToText ? parameterValueToText (skewed) : juce::String (skewed);
    };
    amountKnob.valueFromTextFunction = [this] (const juce::String& text)
    {
        // The reverse of the text function: a typed amount is unskewed to the knob position that
        // displays it, then kept within 0 to 1. Text that is not a number reads as 0.
        return std::clamp (unskewAmount (text.getDoubleValue(), skewControl.getValue()), 0.0, 1.0);
    };
    amountKnob.updateText();

    skewControl.setTooltip ("#Skews the amount so you get improved precision of low values (left) or high values (right)");
    skewControl.curveFunction = [this] (float skew)
    {
        auto curve = makeSkewCurve (skew);
        // The knob's text shows the skewed amount: follow the new skew.
        amountKnob.updateText();
        return curve;
    };
    // Draws the first curve, and through the function above also refreshes the knob's text.
    skewControl.updateCurve();
    unipolarToggle.setColourKeys ("icon_colour", "icon_colour");

    addAndMakeVisible (background);
    // Under the kind's panels, made above, which lie under the slot's own controls.
    background.toBack();

    for (auto* child : std::initializer_list<juce::Component*> { &onToggle, &unipolarToggle, &holdToggle, &resetButton, &mapButton,
                                                                 &amountBox, &amountKnob, &skewControl })
        addAndMakeVisible (child);
}

Modulator::~Modulator()
{
    // The mask's callbacks point into this view. The mask is remembered rather
    // than looked up: the editor around it may be half torn down by now.
    if (usedMask != nullptr && usedMask->getMode() != SelectionMask::Mode::idle)
    {
        usedMask->endSelection();
        usedMask->endHighlight();
    }
}

double Modulator::skewAmount (double value, double skew) noexcept
{
    // Uses the DSP's own skew in unipolar form, so the displayed amount follows the same formula.
    return static_cast<double> (dsp::modulation::applySkew (static_cast<float> (value), static_cast<float> (skew), false));
}

// Must remain the inverse of the DSP's skew, or a typed amount would come back as another number.
// It bends the magnitude and puts the sign back, and for skews from 0 to 1 it leaves 0 and 1 where
// they are. A skew of exactly 0.5 passes through unchanged; either formula would divide by zero
// there, as b and c become 1.
double Modulator::unskewAmount (double x, double skew) noexcept
{
    const auto magnitude = std::abs (x);
    auto result = magnitude;

    if (skew > 0.5)
    {
        // Skew 1 gives b = 40, so 0.5 becomes (6.32 - 1) / 39, about 0.14.
        const auto b = 1.0 + 78.0 * (skew - 0.5);
        result = (std::pow (b, magnitude) - 1.0) / (b - 1.0);
    }
    else if (skew < 0.5)
    {
        // Skew 0 gives c = 40, so 0.5 becomes log (20.5) / log (40), about 0.82. This mirrors the
        // branch above: 0.14 at skew 0 leads back to 0.5.
        const auto c = 40.0 - 78.0 * skew;
        result = std::log (magnitude * (c - 1.0) + 1.0) / std::log (c);
    }

    return x < 0.0 ? -result : result;
}

velqo::utilities::Curve Modulator::makeSkewCurve (float skew)
{
    velqo::utilities::Curve curve;

    // The amount runs from 0 to 1, so x goes in directly, without the mapping to -1 to 1 that the
    // macro's curve needs.
    for (auto x = 0.0f; x < 1.0f; x += 0.02f)
        curve.push_back ({ x, dsp::modulation::applySkew (x, skew, false) });

    // Closes the curve at exactly 1, which the summed float steps may miss.
    curve.push_back ({ 1.0f, 1.0f });
    return curve;
}

// Returns the cached panel or makes it, hidden, on first use. The index must name a real panel:
// numPanels means "none" and has to be filtered out by the caller, as showPanels() does.
ModulatorPanel& Modulator::getPanel (PanelIndex index)
{
    // Each slot shows the panels of one kind: the others are made when first
    // shown or asked for (24 slots of eight panels were most of an open).
    auto& panel = panels[static_cast<size_t> (index)];
    if (panel != nullptr)
        return *panel;

    switch (index)
    {
        case generatorPanel: panel = std::make_shared<GeneratorPanel> (modulatorTree, undoManager); break;
        case followerPanel: panel = std::make_shared<FollowerPanel> (modulatorTree, modulatorDSP, undoManager); break;
        case macroPanel: panel = std::make_shared<MacroPanel> (modulatorTree, undoManager); break;
        case cameraPanel: panel = std::make_shared<CameraPanel> (modulatorTree, globalSettings, undoManager); break;
        case lfoPanel: panel = std::make_shared<LFOPanel> (modulatorTree, undoManager); break;
        case customLFOPanel: panel = std::make_shared<CustomLFOPanel> (modulatorTree, undoManager); break;
        case randomPanel: panel = std::make_shared<RandomPanel> (modulatorTree, undoManager); break;
        case macro2DPanel: panel = std::make_shared<Macro2DPanel> (modulatorTree, undoManager); break;
        case numPanels: break;
    }
    jassert (panel != nullptr);
    // Inserted just above the background, so a panel made late still lies under the slot's own
    // controls.
    addChildComponent (*panel, getIndexOfChildComponent (&background) + 1);
    // The new panel has no bounds yet, and resized() may have run long before.
    placePanels();
    return *panel;
}

void Modulator::showKindPanel (Kind kind)
{
    // A kind without a view is ignored: the panels stay as they are and the owner is not told.
    if (! panelsOf (kind).has_value())
        return;

    // A slot that was never shown makes its panels when it first is: only
    // the active one of the 24 slots is, and their panels were most of an open.
    pendingKind = kind;
    if (mainPanel != nullptr || secondPanel != nullptr || isVisible())
        showPendingKind();

    // Sent even when the panels are put off, because the board's lamps depend on the kind of
    // hidden slots too.
    if (onKindChanged)
        onKindChanged (kind);
}

// Gives the main panel first and the rate or follower panel second, with numPanels standing for an
// empty place. A kind listed here needs at least one real panel, since showPanels() hands the kind
// menu to one of them.
std::optional<std::pair<Modulator::PanelIndex, Modulator::PanelIndex>> Modulator::panelsOf (Kind kind)
{
    switch (kind)
    {
        case Kind::LFO: return std::pair { lfoPanel, generatorPanel };
        case Kind::CustomLFO: return std::pair { customLFOPanel, generatorPanel };
        case Kind::Random: return std::pair { randomPanel, generatorPanel };
        case Kind::Macro: return std::pair { macroPanel, numPanels };
        case Kind::Camera: return std::pair { cameraPanel, numPanels };
        case Kind::Macro2D: return std::pair { macro2DPanel, numPanels };
        case Kind::AmpFollower:
        case Kind::PitchFollower:
        case Kind::SpectralBrightness:
        case Kind::SpectralCentroid:
        case Kind::SpectralFlatness:
        case Kind::SpectralFlux:
        case Kind::ZeroCrossing: return std::pair { numPanels, followerPanel };
        default: return std::nullopt;
    }
}

void Modulator::showPanels (PanelIndex main, PanelIndex second)
{
    const auto made = [this] (PanelIndex index) -> std::shared_ptr<ModulatorPanel>
    {
        if (index == numPanels)
            return nullptr;
        getPanel (index);
        return panels[static_cast<size_t> (index)];
    };
    // Both panels are made before anything is hidden, so the kind menu can move to its new holder
    // first.
    auto nextMain = made (main), nextSecond = made (second);
    // The kind menu lies on the rate or follower panel, else on the main one.
    (nextSecond != nullptr ? nextSecond : nextMain)->holdKindSelector (kindMenu);

    // A panel used by both the old and the new kind stays visible: going from LFO to Random keeps
    // the generator panel and swaps only the main one.
    for (auto& panel : { mainPanel, secondPanel })
        if (panel != nullptr && panel != nextMain && panel != nextSecond)
            panel->setVisible (false);

    mainPanel = std::move (nextMain);
    secondPanel = std::move (nextSecond);
    for (auto& panel : { mainPanel, secondPanel })
        if (panel != nullptr)
            panel->setVisible (true);

    resized();
}

void Modulator::showPendingKind()
{
    // The request is cleared before the panels are shown, so a nested call finds nothing left to
    // do.
    if (const auto kind = std::exchange (pendingKind, std::nullopt))
        if (const auto panelIndices = panelsOf (*kind))
            showPanels (panelIndices->first, panelIndices->second);
}

// Carries out a postponed kind first, so a hidden slot also answers for its present kind. The
// result is null for the follower kinds, which have no main panel.
ModulatorPanel* Modulator::getMainPanel()
{
    showPendingKind();
    return mainPanel.get();
}

// Null for Macro, Macro 2D and Camera, which use a main panel alone.
ModulatorPanel* Modulator::getSecondPanel()
{
    showPendingKind();
    return secondPanel.get();
}

void Modulator::visibilityChanged()
{
    // This is where a slot hidden since its construction gets its panels.
    if (isVisible())
        showPendingKind();
}

bool Modulator::isMapped (const juce::Component& widget) const
{
    const auto id = velqo::gui::utilities::getParameterProperty (widget);
    // Routes are kept per output, so the same widget can be mapped on one output and free on
    // another. A widget without a parameter id counts as unmapped.
    return id.has_value() && modulatorDSP->getRoute (*id, outputIndex).on;
}

float Modulator::getDepth (const juce::Component& widget) const
{
    const auto id = velqo::gui::utilities::getParameterProperty (widget);
    // Widgets without a parameter id report a middle depth of 0.5.
    return id.has_value() ? modulatorDSP->getRoute (*id, outputIndex).depth : 0.5f;
}

void Modulator::setRoute (juce::Component* widget, bool on, float depth)
{
    if (widget == nullptr)
        return;

    if (const auto id = velqo::gui::utilities::getParameterProperty (*widget))
        modulatorDSP->setRoute (*id, on, depth, outputIndex);
}

// Steps through the outputs, then stops. With two outputs, the first click maps output 0, the
// second moves on to output 1 and the third ends the selection and returns to output 0.
void Modulator::mapClicked()
{
    auto* mask = findNearestSelectionMask (*this);

    if (mask != nullptr && mask->getMode() == SelectionMask::Mode::selection && outputIndex < modulatorDSP->getNumOutputs() - 1)
    {
        ++outputIndex;
        setMappingMode (true);
        return;
    }

    outputIndex = 0;
    // False asks for a toggle, not for "off": it ends a running selection but starts one when none
    // is running.
    setMappingMode (false);
}

// True starts a selection even over a running one, which hands the mask this slot's callbacks or
// the next output. False ends a running selection, or starts one if there is none.
void Modulator::setMappingMode (bool next)
{
    auto* mask = findNearestSelectionMask (*this);

    if (mask == nullptr)
        return;

    if (! next && mask->getMode() == SelectionMask::Mode::selection)
    {
        mask->endSelection();
        return;
    }

    undoManager.beginNewTransaction();
    // Remembered for the destructor, which must end the selection because the callbacks below
    // capture this view.
    usedMask = mask;
    mask->beginSelection ([] (const juce::Component& c) { return velqo::gui::utilities::isModulatable (c); },
                          [this] (const juce::Component& c) { return isMapped (c); },
                          [this] (const juce::Component& c) { return getDepth (c); },
                          [this] (juce::Component* c, bool on, float depth) { setRoute (c, on, depth); },
                          mapButton, getParentComponent());
}

void Modulator::highlightMappedParameters()
{
    auto* mask = findNearestSelectionMask (*this);

    // Hovering must not replace a selection in progress, so a highlight starts only from the idle
    // mode.
    if (mask == nullptr || mask->getMode() != SelectionMask::Mode::idle)
        return;

    usedMask = mask;
    mask->beginHighlight ([] (const juce::Component& c) { return velqo::gui::utilities::isModulatable (c); },
                          [this] (const juce::Component& c) { return isMapped (c); },
                          [this] (const juce::Component& c) { return getDepth (c); });
}

void Modulator::reset()
{
    // Puts the return to the defaults into one undo step. The DSP object is reset after the tree
    // has its new state.
    undoManager.beginNewTransaction();
    outputIndex = 0;
    dsp::modulation::createModulatorState (slotIndex, modulatorTree, &undoManager);
    modulatorDSP->reset();
    // The defaults hold LFO already: choosing it in the menu again would
    // open a second undo step.
    kindMenu->setSelectedId (1, juce::dontSendNotification);
    // The silent menu change above does not switch the panels, so this call does, and it also
    // tells the owner about the kind.
    showKindPanel (Kind::LFO);
}

// Switches the slot on once, when it is first used. Clearing the flag means that a slot the user
// later turns off stays off when it is selected again.
void Modulator::applyAutoOn()
{
    if (! onToggle.getToggleState() && autoOn.getValue())
    {
        onToggle.setToggleState (true, false);
        autoOn.setValue (false);
    }
}

void Modulator::resized()
{
    const auto s = getGUIScale();
    const auto pad = static_cast<int> (4.0f * s);
    const auto icon = static_cast<int> (24.0f * s);

    background.setBounds (getLocalBounds());

    const auto inner = getLocalBounds().reduced (pad);
    const auto innerWidth = std::max (0, inner.getWidth());
    const auto innerHeight = std::max (0, inner.getHeight());
    const auto columnWidth = std::min (innerWidth, icon);

    auto column = juce::Rectangle<int> (pad, pad, columnWidth, innerHeight);
    auto top = column;
    mapButton.setBounds (top.removeFromTop (std::min (innerHeight, icon)));
    top.removeFromTop (pad);
    unipolarToggle.setBounds (top.removeFromTop (icon));

    // A second copy of the whole column: the lower buttons stack upwards from its bottom edge,
    // independent of those placed from the top.
    auto bottom = column;
    onToggle.setBounds (bottom.removeFromBottom (icon));
    resetButton.setBounds (bottom.removeFromBottom (icon));
    holdToggle.setBounds (bottom.removeFromBottom (icon));

    const auto rest = std::max (0, innerWidth - columnWidth);
    // Worked at scale 1 for a slot 492 wide: 484 inside, less the 24 column, leaves 460. The
    // panels start at x = 24 + 4 + 4 = 32 and are capped at 450.
    const auto panelX = columnWidth + pad + std::min (rest, pad);

    // Kept as a member because getPanel() places newly made panels outside a resize.
    panelArea = juce::Rectangle<int> (panelX, pad, std::min (rest, static_cast<int> (450.0f * s)), innerHeight);
    placePanels();

    amountKnob.setBounds (scaleBounds (getSkinBounds ("modulation_amount_slider"), s));
    skewControl.setBounds (scaleBounds (getSkinBounds ("modulation_skew_amount_slider"), s));
    amountBox.setBounds (scaleBounds (getSkinBounds ("modulation_skew_amount_box"), s));

    kindMenu->resized();
}

void Modulator::placePanels()
{
    const auto place = [this] (PanelIndex index, juce::Rectangle<int> area)
    {
        // Panels not made yet are skipped; getPanel() calls this again once they exist.
        if (auto& panel = panels[static_cast<size_t> (index)]; panel != nullptr)
            panel->setBounds (area);
    };
    for (const auto index : { macroPanel, macro2DPanel, cameraPanel, followerPanel })
        place (index, panelArea);

    auto generatorArea = panelArea;
    // Cuts the generator's part off the left and leaves the remainder for the main panel, so it
    // has to come before the loop below. At scale 1, 450 splits into 300 and 150; an area of 200
    // would go to the generator whole.
    place (generatorPanel, generatorArea.removeFromLeft (std::min (panelArea.getWidth(), static_cast<int> (300.0f * getGUIScale()))));
    for (const auto index : { lfoPanel, customLFOPanel, randomPanel })
        place (index, generatorArea);
}
} // namespace velqo::gui::components
