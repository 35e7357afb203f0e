#pragma once

#include "core/parameters/NormalisedAudioParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** What the framework's parameter sliders share in binding to a parameter. */
namespace velqo::gui::components::detail
{
/** A JUCE attachment of the slider to the parameter of the same id in the
    state (host gestures, one undo transaction of the state's undo manager
    per drag); none when the state holds no such id. */
std::unique_ptr<juce::SliderParameterAttachment> attachToState (juce::Slider& slider,
                                                                const velqo::utilities::NormalisedAudioParameter& parameter,
                                                                juce::AudioProcessorValueTreeState& state);

/** The slider's step for the parameter: 0 for a continuous one, else
    1 / (steps - 1). */
double getStepInterval (const velqo::utilities::NormalisedAudioParameter& parameter) noexcept;

/** Before the range is set: drags inside a viewport do not scroll it, the
    "randomiser" property, and a text-to-value function when none is set. */
void beginBinding (juce::Slider& slider, velqo::utilities::NormalisedAudioParameter& parameter);

/** After the range is set: the parameter's value without notification, and
    double-click (or Alt+click) back to its default. */
void finishBinding (juce::Slider& slider, velqo::utilities::NormalisedAudioParameter& parameter);
} // namespace velqo::gui::components::detail
