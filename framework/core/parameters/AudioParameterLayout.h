#pragma once

#include "core/parameters/NormalisedAudioParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace velqo::utilities
{
/** Which parameter state of the container holds a parameter. */
enum ParameterTree : int
{
    hostTree = 0,
    internalTree = 1
};

/** The id of the processor base's bypass parameter. */
inline constexpr const char* bypassParameterId = "Off";

/** A product's parameters before the container takes them over (once): the
    host list, the internal list and which of the two holds each id. Build it
    with the functions below so that the map stays in step with the lists. */
struct AudioParameterLayout
{
    juce::AudioProcessorValueTreeState::ParameterLayout hostParameters;
    juce::AudioProcessorValueTreeState::ParameterLayout internalParameters;
    std::map<juce::String, int> treeOfParameter;
};

/** Adds a parameter to the host list and records its id as a host id.
    Returns the parameter, now owned by the layout. */
NormalisedAudioParameter& addHostParameter (AudioParameterLayout& layout,
                                            std::unique_ptr<NormalisedAudioParameter> parameter);

/** Adds a parameter to the internal list, which the host never sees. */
juce::RangedAudioParameter& addInternalParameter (AudioParameterLayout& layout,
                                                  std::unique_ptr<juce::RangedAudioParameter> parameter);

/** A host parameter over the given range; the default is in range units. */
NormalisedAudioParameter& addFloatParameter (AudioParameterLayout& layout,
                                             const juce::String& id,
                                             const juce::String& name,
                                             juce::NormalisableRange<float> range,
                                             float defaultValue,
                                             const juce::String& label = {});

/** A host parameter over 0 .. (number of choices - 1) in steps of 1. */
NormalisedAudioParameter& addChoiceParameter (AudioParameterLayout& layout,
                                              const juce::String& id,
                                              const juce::String& name,
                                              juce::StringArray choices,
                                              int defaultIndex,
                                              const juce::String& label = {});

/** A host parameter over 0..1 in steps of 1. */
NormalisedAudioParameter& addBoolParameter (AudioParameterLayout& layout,
                                            const juce::String& id,
                                            const juce::String& name,
                                            bool defaultValue,
                                            const juce::String& label = {});

/** The processor base's bypass switch: a bool parameter with id "Off", off by default. */
NormalisedAudioParameter& addBypassParameter (AudioParameterLayout& layout,
                                              juce::String name = "Off",
                                              juce::String label = {});

/** A copy of the ids with the bypass id appended. */
juce::StringArray withBypassId (juce::StringArray ids);
} // namespace velqo::utilities
