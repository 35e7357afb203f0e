#pragma once

#include "Sheet.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velqo::tools::render
{
/** The product's whole editor as the host shows it, empty content included:
    plain, in Oesterreichisch, with the settings menu open, with the help bubble, the
    modal message and the choice dialog. Each sheet opens an editor on one
    processor of the product at the sheet's skin and GUI scale. */
Sheets makeEditorSheets (juce::AudioProcessor& processor);
} // namespace velqo::tools::render
