#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace velqo::gui
{
/** The tooltip languages, in settings-menu order. The value is stored nowhere;
    the code of languageToCode is (the `language` property of the global
    settings). */
enum class Language
{
    Arabic,
    Chinese,
    English,
    Farsi,
    Oesterreichisch,
    Greek,
    Irish,
    Japanese,
    Korean,
    Russian,
    Thai,
    Turkish
};

inline constexpr int numLanguages = 12;
} // namespace velqo::gui

/** Hint, tooltip and message texts are written in the code as keys: the
    English text with a "#" in front ("#Undo"). One language's translation,
    a JUCE localised-strings resource, is installed for the whole process at a
    time; English has none. [message thread] */
namespace velqo::gui::utilities
{
/** The language's code: "ar", "ch", "en", "fa", "at", "gr", "ir", "jp", "ko",
    "ru", "th", "tr"; "en" for English and for values outside the table. */
juce::String languageToCode (Language language);

/** The language of a stored code; English for any other (an empty one too).
    "ir" is Irish; Farsi, which once shared it, has "fa". */
Language languageFromCode (const juce::String& code);

/** The settings menu's label ("Arabic Tooltips" ...; "English"), "English"
    for values outside the table. */
juce::String getLanguageMenuLabel (Language language);

/** The name of the language's translation resource ("arabic_txt" ...);
    nothing for English and for values outside the table. */
std::optional<std::string_view> getTranslationResourceName (Language language);

/** Installs the language's translation as JUCE's current mappings, keys
    compared without regard to case, deleting the previous ones; English
    removes them, so that texts come back unchanged. A value outside the table
    changes nothing. */
void loadTranslation (Language language);

/** The display text of a key: its translation in the installed language (the
    key itself when there is none), without the leading "#"s. A text without
    a leading "#" is only translated, never shortened. */
juce::String stripHelpPrefix (const juce::String& key);
} // namespace velqo::gui::utilities
