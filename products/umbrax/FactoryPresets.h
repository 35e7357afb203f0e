#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace velqo::products::umbrax
{
/** Appends the six embedded preset documents, in their fixed order:
    Sylenth1, Minitaur, Blank, Umbraxphonic, Standard MIDI, Reface CS. */
void appendFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets);
} // namespace velqo::products::umbrax
