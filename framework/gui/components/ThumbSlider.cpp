/*
 * Binds a horizontal slider to a normalised parameter and repaints it when the parameter's
 * modulation moves. The constructor attaches first and then runs initialise, which fills in only
 * the text functions the attachment left empty, sets the 0 to 1 range and loads the value last.
 */
#include "gui/components/ThumbSlider.h"

#include "gui/components/SliderBinding.h"
#include "gui/utilities/ComponentProperties.h"

namespace velqo::gui::components
{
ThumbSlider::ThumbSlider (velqo::utilities::NormalisedAudioParameter& parameterToUse, juce::AudioProcessorValueTreeState& state,
                          Importance importanceToUse)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox), parameter (parameterToUse), importance (importanceToUse)
{
    sliderAttachment = detail::attachToState (*this, parameter, state);
    utilities::setModulatable (*this, true);
    setName ("ThumbSlider (NAP): " + parameter.getValueRangeRef().getName());
    utilities::setParameterProperty (*this, parameter.getParameterID());
    initialise();
}

ThumbSlider::~ThumbSlider() = default;

void ThumbSlider::initialise()
{
    detail::beginBinding (*this, parameter);

    if (textFromValueFunction == nullptr)
        textFromValueFunction = [range = parameter.getValueRange()] (double value) { return range.getText (static_cast<float> (value), 0); };

    setNormalisableRange ({ 0.0, 1.0, detail::getStepInterval (parameter) });
    detail::finishBinding (*this, parameter);
}

// Only stores the flag; the look of the track changes at the next repaint.
void ThumbSlider::showCentreFill()
{
    centreFill = true;
}

std::optional<float> ThumbSlider::getModulation() const noexcept
{
    if (parameter.isModulated())
        return parameter.getModulationOffset();

    return std::nullopt;
}

void ThumbSlider::frameElapsed()
{
    // The optionals are compared whole, so the start and end of modulation count as changes too:
    // an offset of 0 differs from no modulation.
    if (const auto modulation = getModulation(); modulation != shownModulation)
    {
        shownModulation = modulation;
        repaint();
    }
}
} // namespace velqo::gui::components
