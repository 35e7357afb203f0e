#include "FactoryPresets.h"

#include "UmbraxPresets.h"

#include <juce_core/juce_core.h>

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

    for (const auto& [data, size] : documents)
        presets.emplace_back (data, static_cast<size_t> (size));
}

bool isFrameworkDefaultPreset (const std::pair<const void*, size_t>& preset)
{
    const auto* text = static_cast<const char*> (preset.first);

    if (text == nullptr || preset.second == 0 || preset.second > static_cast<size_t> (std::numeric_limits<int>::max()))
        return false;

    // Only the root element is read: its attributes name the preset.
    juce::XmlDocument document (juce::String::fromUTF8 (text, static_cast<int> (preset.second)));
    const auto root = document.getDocumentElement (true);

    return root != nullptr && root->getStringAttribute ("displayName") == "Default"
           && root->getStringAttribute ("subCategory").isEmpty();
}
} // namespace velqo::products::umbrax
