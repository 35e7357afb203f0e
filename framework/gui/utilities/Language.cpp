/*
 * Ties each tooltip language to its menu label, settings code and translation resource through one
 * constant table. Lookups by enum value go through findEntry, which gives null outside the table
 * so that each caller picks its own fallback; codes are searched row by row. loadTranslation
 * installs a text process-wide, and stripHelpPrefix depends on whatever is installed when it is
 * called.
 */
#include "gui/utilities/Language.h"

#include "gui/resources/ResourceRegistry.h"

#include <array>

namespace velqo::gui::utilities
{
namespace
{
    struct LanguageEntry
    {
        Language language;
        const char* label;
        const char* code;
        const char* resource;   ///< null for English
    };

    // Rows must stand in enum order, since findEntry uses the value as index: Greek is 5 and so
    // the sixth row. A new language needs its enumerator, its row and numLanguages changed
    // together.
    constexpr std::array<LanguageEntry, numLanguages> languages { {
        { Language::Arabic, "Arabic Tooltips", "ar", "arabic_txt" },
        { Language::Chinese, "Chinese Tooltips", "ch", "chinese_txt" },
        { Language::English, "English", "en", nullptr },
        { Language::Farsi, "Farsi Tooltips", "fa", "farsi_txt" },
        { Language::Oesterreichisch, "Oesterreichische Tooltips", "at", "oesterreichisch_txt" },
        { Language::Greek, "Greek Tooltips", "gr", "greek_txt" },
        { Language::Irish, "Irish Tooltips", "ir", "irish_txt" },
        { Language::Japanese, "Japanese Tooltips", "jp", "japanese_txt" },
        { Language::Korean, "Korean Tooltips", "ko", "korean_txt" },
        { Language::Russian, "Russian Tooltips", "ru", "russian_txt" },
        { Language::Thai, "Thai Tooltips", "th", "thai_txt" },
        { Language::Turkish, "Turkish Tooltips", "tr", "turkish_txt" },
    } };

    const LanguageEntry* findEntry (Language language) noexcept
    {
        const auto index = static_cast<int> (language);
        return index >= 0 && index < numLanguages ? &languages[static_cast<size_t> (index)] : nullptr;
    }
} // namespace

juce::String languageToCode (Language language)
{
    const auto* entry = findEntry (language);
    return entry != nullptr ? entry->code : "en";
}

Language languageFromCode (const juce::String& code)
{
    for (const auto& entry : languages)
        if (code == entry.code)
            return entry.language;

    return Language::English;
}

juce::String getLanguageMenuLabel (Language language)
{
    const auto* entry = findEntry (language);
    return entry != nullptr ? entry->label : "English";
}

std::optional<std::string_view> getTranslationResourceName (Language language)
{
    if (const auto* entry = findEntry (language); entry != nullptr && entry->resource != nullptr)
        return std::string_view (entry->resource);

    return std::nullopt;
}

void loadTranslation (Language language)
{
    // Checked first because getTranslationResourceName gives nothing both for English and for an
    // unknown value; without this an unknown one would remove the installed mappings.
    if (findEntry (language) == nullptr)
        return;

    const auto resource = getTranslationResourceName (language);

    if (! resource.has_value())
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        return;
    }

    const auto id = findResourceIndex (*resource);
    // A resource that is not found gives an empty text, hence mappings without entries: keys then
    // come back untranslated.
    const auto text = id.has_value() ? getResourceText (*id) : juce::String();
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, true));
}

juce::String stripHelpPrefix (const juce::String& key)
{
    // Translated with the "#" still on, as the keys carry it; "##Undo" without a translation ends
    // as "Undo".
    auto text = juce::translate (key);

    while (text.startsWithChar ('#'))
        text = text.substring (1);

    return text;
}
} // namespace velqo::gui::utilities
