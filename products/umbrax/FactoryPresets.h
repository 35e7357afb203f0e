#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace velqo::products::umbrax
{
/** Appends the six embedded preset documents, in their fixed order:
    Sylenth1, Minitaur, Blank, Umbraxphonic, Standard MIDI, Reface CS. */
void appendFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets);

/** Whether a preset text is the framework's own empty default ("Default",
    no sub-category), which this product replaces by its templates. */
bool isFrameworkDefaultPreset (const std::pair<const void*, size_t>& preset);
} // namespace velqo::products::umbrax
