#pragma once

#include "Sheet.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/VELQOAudioProcessorEditor.h"

#include <functional>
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

/** One whole-editor sheet: `prepare` sets the editor up before it is drawn,
    `overlay` draws over it (a popup menu) and may undo what prepare stored. */
std::unique_ptr<Sheet> makeEditorSheet (std::shared_ptr<juce::AudioProcessor> processor, juce::String name,
                                        std::function<void (gui::VELQOAudioProcessorEditor&)> prepare,
                                        std::function<void (juce::Graphics&, gui::VELQOAudioProcessorEditor&)> overlay = {});

/** A popup menu as JUCE's look and feel draws it, from the origin, the first
    entry highlighted, at least minimumWidth wide (a combo box's menu is as
    wide as the box); its area. */
juce::Rectangle<int> drawMenu (juce::Graphics& g, juce::LookAndFeel& lookAndFeel, const juce::PopupMenu& menu, juce::Point<int> origin,
                               int minimumWidth = 0);

/** The product's own sheets (products/<name>/render/ProductSheets.cpp), when it has any. */
Sheets makeProductSheets (std::shared_ptr<juce::AudioProcessor> processor);
} // namespace velqo::tools::render
