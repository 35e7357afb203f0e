/*
 * Edits a macro through knobs bound to the modulator's tree and previews how the skew bends its
 * range. The preview depends on both the skew and the polarity, so a change of either one redraws
 * it. Positions come from the skin, apart from the background and the strip for the kind menu.
 */
#include "editor/modulation/MacroPanel.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationCurves.h"
#include "gui/utilities/ComponentProperties.h"

#include <algorithm>

namespace velqo::gui::components
{
MacroPanel::MacroPanel (juce::ValueTree& tree, juce::UndoManager& undoManager)
    : ModulatorPanel (true),
      modulatorTree (tree),
      background (std::nullopt, "box_tertiary", true),
      skewFrame (std::nullopt, "slider_attachment_box", false),
      amountKnob (makeKnob (modulatorTree, "macroValue", undoManager, std::nullopt,
                            "#Macro\nUse this as a meta knob to move many parameters at once. This is also available as an audio parameter "
                            "and can be hooked up with external controllers via the DAW.")),
      skewSlider (velqo::utilities::getChild (modulatorTree, "skewMacro"), "knob_tertiary", TransformSlider::Layout::curveAbove, "fg", "",
                  undoManager),
      smoothKnob (makeKnob (modulatorTree, "smoothMacro", undoManager, "Smooth", "#Smooth the values over time")),
      unipolar (velqo::utilities::getChild (modulatorTree, "unipolar"))
{
    // Takes the macro's own knob out of the widgets that mapping mode offers as targets.
    velqo::gui::utilities::setModulatable (*amountKnob, false);
    skewSlider.setTooltip ("#Skew the range of values with this curve");
    // The polarity is read at each redraw, so the curve function need not be replaced when it
    // changes.
    skewSlider.curveFunction = [this] (float skew) { return makeSkewCurve (skew, isUnipolar()); };
    skewSlider.updateCurve();
    unipolar.callback = [this] (bool)
    {
        if (skewSlider.curveFunction)
            skewSlider.updateCurve();
    };

    for (auto* child : std::initializer_list<juce::Component*> { &background, &skewFrame, amountKnob.get(), &skewSlider, smoothKnob.get() })
        addAndMakeVisible (child);
}

MacroPanel::~MacroPanel() = default;

bool MacroPanel::isUnipolar() const
{
    // Reads the tree directly; a missing value converts to 0 and so counts as bipolar.
    return static_cast<double> (velqo::utilities::getChild (modulatorTree, "unipolar").getProperty (velqo::value)) == 1.0;
}

velqo::utilities::Curve MacroPanel::makeSkewCurve (float skew, bool unipolar)
{
    velqo::utilities::Curve curve;

    for (auto x = 0.0f; x < 1.0f; x += 0.02f)
    {
        // The skew works on -1 to 1 while the plot runs from 0 to 1, so x is mapped there and the
        // result back. At x = 0.2, v is -0.6; an unbent -0.6 returns to 0.2.
        const auto v = 2.0f * x - 1.0f;
        const auto y = dsp::modulation::applySkew (v, skew, unipolar);
        curve.push_back ({ x, 0.5f * y + 0.5f });
    }

    // Repeated float additions need not land on 1, so the end point is added by hand.
    curve.push_back ({ 1.0f, 1.0f });
    return curve;
}

void MacroPanel::resized()
{
    const auto w = getWidth() - std::min (getWidth(), scaled (4.0f));
    background.setBounds (0, 0, w, getHeight());
    placeKindSelector ({ 0, 0, w, std::min (getHeight(), scaled (20.0f)) });
    amountKnob->setBounds (skinBounds ("macro_amount"));
    skewSlider.setBounds (skinBounds ("macro_skew"));
    skewFrame.setBounds (skinBounds ("macro_skew_box"));
    smoothKnob->setBounds (skinBounds ("macro_smooth"));
}
} // namespace velqo::gui::components
