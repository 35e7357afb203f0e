#pragma once

// Compiled per product: the plug-in client's definitions carry its identity.

#include "core/processor/VELQOAudioProcessorBase.h"

namespace velqo::products
{
inline ProductIdentity makeProductIdentity()
{
    return { JucePlugin_Name, JucePlugin_VersionString,
             JucePlugin_WantsMidiInput != 0, JucePlugin_ProducesMidiOutput != 0 };
}
} // namespace velqo::products
