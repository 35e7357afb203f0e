#pragma once

#include "Sheet.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velqo::tools::render
{
/** The product's whole editor as the host shows it, content included:
    plain, with the modulation board open, in Oesterreichisch with help mode on, with the help bubble, the
    modal message, the choice dialog, the settings menu or the preset menu
    open, and the selection mask picking randomisable parameters. Each sheet
    opens an editor on one processor of the product at the sheet's skin and
    GUI scale. */
Sheets makeEditorSheets (std::shared_ptr<juce::AudioProcessor> processor);
} // namespace velqo::tools::render
