/*
 * Stores a native function in the component's properties that passes its first argument on to the
 * parameter's randomise.
 */
#include "gui/utilities/Randomiser.h"

#include "core/state/Identifiers.h"

namespace velqo::gui::utilities
{
void setRandomiser (juce::Component& component, velqo::utilities::NormalisedAudioParameter& parameter)
{
    // Captures the parameter by reference, so it must outlive every call of the stored function.
    component.getProperties().set (velqo::randomiser, juce::var (juce::var::NativeFunction (
        [&parameter] (const juce::var::NativeFunctionArgs& arguments)
        {
            if (arguments.numArguments > 0)
                parameter.randomise (static_cast<float> (static_cast<double> (arguments.arguments[0])));

            return juce::var();
        })));
}
} // namespace velqo::gui::utilities
