#pragma once

#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/NormalisedAudioParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace velqo::test
{
/** A layout's host parameters owned by a bare processor, as the base owns
    them: by id and in host order. */
struct HostedLayout
{
    explicit HostedLayout (utilities::AudioParameterLayout layout)
        : state (processor, nullptr, "p", std::move (layout.hostParameters))
    {
        for (auto* parameter : processor.getParameters())
            if (auto* normalised = dynamic_cast<utilities::NormalisedAudioParameter*> (parameter))
            {
                byId[normalised->paramID] = normalised;
                order.push_back (normalised->paramID);
            }
    }

    /** The host parameter of a product's enumerator; throws when there is none. */
    template <typename Parameter>
    utilities::NormalisedAudioParameter& at (Parameter which) const
    {
        return *byId.at (getParameterID (which));
    }

    utilities::AudioParameterValueTree::DummyAudioProcessor processor;
    juce::AudioProcessorValueTreeState state;
    std::map<juce::String, utilities::NormalisedAudioParameter*> byId;
    std::vector<juce::String> order;
};
} // namespace velqo::test
