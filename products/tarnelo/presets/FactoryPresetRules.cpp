#include "PluginProcessor.h"

#include "presets/ProductRules.h"

// Tarnelo's curves hold fractions: a curve height is the shift itself.
velqo::presets::ProductRules velqo::presets::makeProductRules()
{
    ProductRules rules;
    rules.productName = "Tarnelo";
    rules.createProcessor = [] { return std::make_unique<VELQOAudioProcessor>(); };
    return rules;
}
