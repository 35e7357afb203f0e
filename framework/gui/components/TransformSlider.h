#pragma once

#include "dsp/curves/Curve.h"
#include "gui/components/Slider.h"
#include "gui/utilities/DrawableCurve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velqo::gui::components
{
/** A knob over a 0..1 setting of the state with a small picture, beside it,
    of the curve the setting produces. The owner gives the function from the
    knob's value to the curve; the slider knows nothing of its meaning.
    [message thread] */
class TransformSlider : public juce::Component
{
public:
    /** Where the picture stands relative to the knob. */
    enum class Layout : std::int32_t
    {
        curveAbove = 0,
        curveBelow,
        curveLeft,
        curveRight
    };

    /** `element` is a ranged state element, as the state-bound knob takes;
        an empty fill key draws the curve without a tile. */
    TransformSlider (juce::ValueTree element, std::string_view filmstripKey, Layout layout, std::string_view lineColourKey,
                     std::string_view fillColourKey, juce::UndoManager& undoManager);
    ~TransformSlider() override;

    /** The curve of a knob value; set by the owner after construction. */
    std::function<velqo::utilities::Curve (float)> curveFunction;

    void setTooltip (const juce::String& text);

    /** The knob's normalised value. */
    float getValue() const;

    /** Recomputes the picture for the current value, for owners whose curve
        function reads something else that changed. */
    void updateCurve();

    const utilities::DrawableCurve& getCurvePicture() const noexcept { return curve; }
    Slider& getSlider() noexcept { return slider; }

    void lookAndFeelChanged() override;
    void resized() override;

private:
    void readColours();
    void showCurveOf (float value);

    std::string lineColourKey;
    std::string fillColourKey;
    utilities::DrawableCurve curve;
    Slider slider;
    Layout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformSlider)
};
} // namespace velqo::gui::components
