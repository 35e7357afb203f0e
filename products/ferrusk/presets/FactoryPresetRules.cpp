#include "PluginProcessor.h"

#include "presets/ProductRules.h"

// Ferrusk's curves hold fractions: how much of the matching each frequency gets.
velqo::presets::ProductRules velqo::presets::makeProductRules()
{
    ProductRules rules;
    rules.productName = "Ferrusk";
    rules.createProcessor = [] { return std::make_unique<VELQOAudioProcessor>(); };
    return rules;
}
