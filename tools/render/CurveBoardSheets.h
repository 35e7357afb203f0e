#pragma once

#include "Sheet.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velqo::tools::render
{
/** The curve board of a product's editor in its looks: editing a curve, not
    editing, curve C soloed, a step curve on a grid, the pad with a modulated
    point, the info box, the
    "No more points may be added." message, and curve A's presets menu
    beside the board. None for a product whose editor holds no board. Each
    look starts from the processor's state and leaves it as it found it. */
Sheets makeCurveBoardSheets (std::shared_ptr<juce::AudioProcessor> processor);
} // namespace velqo::tools::render
