/*
 * Attaches a slider to its parameter and works out its step, text parsing, start value and
 * double-click value. ThumbSlider attaches first, then calls beginBinding, sets the range with
 * getStepInterval and ends with finishBinding. The range must precede the value, because a JUCE
 * slider fits a new value to the range it has at that moment.
 */
#include "gui/components/SliderBinding.h"

#include "gui/utilities/Randomiser.h"

#include <limits>

namespace velqo::gui::components::detail
{
std::unique_ptr<juce::SliderParameterAttachment> attachToState (juce::Slider& slider,
                                                                const velqo::utilities::NormalisedAudioParameter& parameter,
                                                                juce::AudioProcessorValueTreeState& state)
{
    if (auto* found = state.getParameter (parameter.getParameterID()))
        return std::make_unique<juce::SliderParameterAttachment> (*found, slider, state.undoManager);

    return nullptr;
}

double getStepInterval (const velqo::utilities::NormalisedAudioParameter& parameter) noexcept
{
    const auto steps = parameter.getValueRangeRef().getNumSteps();

    // One step would divide by zero and none would give a negative interval, so both count as
    // continuous. Five steps give 0.25, that is the positions 0, 0.25, 0.5, 0.75 and 1.
    if (steps == std::numeric_limits<int>::max() || steps < 2)
        return 0.0;

    return 1.0 / static_cast<double> (steps - 1);
}

void beginBinding (juce::Slider& slider, velqo::utilities::NormalisedAudioParameter& parameter)
{
    slider.setViewportIgnoreDragFlag (true);
    utilities::setRandomiser (slider, parameter);

    // A JUCE attachment installs its own parser, which this test keeps. The lambda carries its own
    // copy of the range.
    if (slider.valueFromTextFunction == nullptr)
        slider.valueFromTextFunction = [range = parameter.getValueRange()] (const juce::String& text)
        { return static_cast<double> (range.convertTo0To1 (range.getValueForText (text))); };
}

void finishBinding (juce::Slider& slider, velqo::utilities::NormalisedAudioParameter& parameter)
{
    // A parameter whose handle is not bound to the state yet shows its own value.
    const auto stored = parameter.getValueObject().getValue();
    slider.setValue (stored.isVoid() ? static_cast<double> (parameter.getValue()) : static_cast<double> (stored), juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, static_cast<double> (parameter.getDefaultValue()));
}
} // namespace velqo::gui::components::detail
