#pragma once

#include "core/parameters/BoolAttachment.h"
#include "dsp/curves/Curve.h"
#include "editor/modulation/ModulatorPanel.h"
#include "gui/components/Box.h"
#include "gui/components/Slider.h"
#include "gui/components/TransformSlider.h"

#include <memory>

namespace velqo::gui::components
{
/** A macro: one knob whose position is the modulation value, a skew that
    bends its response (previewed as a curve) and a smoothing time.
    [message thread] */
class MacroPanel : public ModulatorPanel
{
public:
    MacroPanel (juce::ValueTree& modulatorTree, juce::UndoManager& undoManager);
    ~MacroPanel() override;

    /** The response for a skew: 51 points from x = 0 in steps of 0.02, then (1, 1). */
    static velqo::utilities::Curve makeSkewCurve (float skew, bool unipolar);

    Slider& getAmountKnob() noexcept { return *amountKnob; }
    TransformSlider& getSkewSlider() noexcept { return skewSlider; }
    Slider& getSmoothKnob() noexcept { return *smoothKnob; }

    void resized() override;

private:
    bool isUnipolar() const;

    juce::ValueTree modulatorTree;
    Box background;
    Box skewFrame;
    std::unique_ptr<Slider> amountKnob;
    TransformSlider skewSlider;
    std::unique_ptr<Slider> smoothKnob;
    velqo::utilities::BoolAttachment unipolar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroPanel)
};
} // namespace velqo::gui::components
