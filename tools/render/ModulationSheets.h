#pragma once

#include "Sheet.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velqo::tools::render
{
/** The product's editor with the modulation board as its content: closed,
    open on each of the 13 modulator kinds (Macro 2D from a stored state),
    the upper bank where there are 24 slots, mapping mode with depths, and
    the camera panel with access off, with a test camera's preview and after
    a failed open. Each sheet sets the processor's board state it shows. */
Sheets makeModulationSheets (std::shared_ptr<juce::AudioProcessor> processor);
} // namespace velqo::tools::render
