#pragma once

// Include once per product, after declaring VELQOAudioProcessor: defines the
// function through which the plug-in client creates the product.

#include "core/processor/LiveInstances.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new velqo::LiveProcessor<VELQOAudioProcessor>();
}
