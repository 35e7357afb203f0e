/*
 * Lists the preset documents compiled into the program as pointer and size pairs, without copying
 * their contents.
 */
#include "FactoryPresets.h"

#include "UmbraxPresets.h"

namespace velqo::products::umbrax
{
void appendFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets)
{
    const std::pair<const char*, int> documents[] = {
        { UmbraxPresets::Sylenth1_xml, UmbraxPresets::Sylenth1_xmlSize },
        { UmbraxPresets::Minitaur_xml, UmbraxPresets::Minitaur_xmlSize },
        { UmbraxPresets::Blank_xml, UmbraxPresets::Blank_xmlSize },
        { UmbraxPresets::Umbraxphonic_xml, UmbraxPresets::Umbraxphonic_xmlSize },
        { UmbraxPresets::StandardMIDI_xml, UmbraxPresets::StandardMIDI_xmlSize },
        { UmbraxPresets::RefaceCS_xml, UmbraxPresets::RefaceCS_xmlSize },
    };

    // Entries already in the vector stay in front, and a second call would append the same six
    // again. The table order becomes the preset order.
    for (const auto& [data, size] : documents)
        presets.emplace_back (data, static_cast<size_t> (size));
}
} // namespace velqo::products::umbrax
