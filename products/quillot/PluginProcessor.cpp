#include "PluginProcessor.h"

#include "common/ProductIdentity.h"

VELQOAudioProcessor::VELQOAudioProcessor() : PassThroughProduct (velqo::products::makeProductIdentity()) {}

#include "common/PluginEntry.h"
