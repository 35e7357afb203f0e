#pragma once

#include <juce_core/juce_core.h>

namespace velqo
{
/** Word lists of the editor's random preset names: one adjective, one verb
    and one noun, each picked by index. Built when the library is loaded and
    never changed, so any thread may read them. */
extern const juce::StringArray randomNameAdjectives;
/** Verbs in their -ing form. */
extern const juce::StringArray randomNameVerbs;
extern const juce::StringArray randomNameNouns;
} // namespace velqo
