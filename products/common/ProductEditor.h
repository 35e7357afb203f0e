#pragma once

#include "core/processor/VELQOAudioProcessorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace velqo::products
{
/** The content's skin rectangle for an extra height that a panel adds below
    it: "editor_expanded" while there is one, else "editor". */
std::string editorBoundsKey (int extraWidth, int extraHeight);

/** The framework editor around the product's content, sized by the skin
    rectangle "plugin", the content placed at "editor" until editorBoundsKey
    names another. An empty content is a plain component. */
juce::AudioProcessorEditor* makeProductEditor (VELQOAudioProcessorBase& processor,
                                               std::shared_ptr<juce::Component> content = {},
                                               std::function<void (juce::PopupMenu&)> addMenuItems = {});
} // namespace velqo::products
