/*
 * Compares the translation keys written in the source code with those held by the embedded
 * translations. findKeys() scans C++ text character by character for string literals that look
 * like keys, and collectCodeKeys() runs it over the source folders and merges the results into a
 * set. The loaders parse the translation resources, and keysOf() turns one into a set that can be
 * compared. The tests first prove the scanner on a sample, then look for each code key in the
 * translations, then require the translations to agree with the German one.
 */
#include "gui/utilities/Language.h"
#include "gui/resources/ResourceRegistry.h"

#include <gtest/gtest.h>

#include <set>

using namespace velqo::gui;

namespace
{
/** The text of a C++ string literal's body, escapes resolved. */
juce::String unescape (const std::string& body)
{
    std::string text;

    for (size_t i = 0; i < body.size(); ++i)
    {
        // A lone backslash at the very end is copied as it is, which also keeps the ++i below
        // inside the text.
        if (body[i] != '\\' || i + 1 == body.size())
        {
            text += body[i];
            continue;
        }

        // The default case drops the backslash and keeps the character, which is right for \" and
        // \\.
        switch (const auto next = body[++i])
        {
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            default:  text += next; break;
        }
    }

    // The bytes are decoded together at the end, so a UTF-8 character of several bytes is never
    // split. The length passed is in bytes.
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

/** Every string literal of a source text that begins with "#" and a letter,
    with adjacent literals joined, outside comments and raw strings. Colours
    ("#" and six or eight hexadecimal digits) are no keys. */
std::vector<juce::String> findKeys (const std::string& source)
{
    std::vector<juce::String> keys;
    // Empty optional means no literal is open, which differs from an open literal with no text.
    std::optional<std::string> pending;   // literal text joined so far
    size_t i = 0;

    // Ends the open literal and keeps it if it is a key. A lone "#", as in key + "#" + frame,
    // fails the size test, which also guards the access to the second character.
    const auto flush = [&] {
        if (pending.has_value() && pending->size() > 1 && (*pending)[0] == '#' && std::isalpha (static_cast<unsigned char> ((*pending)[1])))
        {
            const auto key = unescape (*pending);
            const auto digits = key.substring (1);
            // "#FF202020" leaves eight hexadecimal digits and is dropped here. "#1AA2C0" never
            // gets this far, since its second character is no letter.
            const auto isColour = (digits.length() == 6 || digits.length() == 8) && digits.containsOnly ("0123456789abcdefABCDEF");

            if (! isColour)
                keys.push_back (key);
        }

        pending.reset();
    };

    while (i < source.size())
    {
        const auto c = source[i];

        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/')
        {
            // Comments do not flush, so two literals with only a comment between them still join,
            // as they do in C++.
            i = source.find ('\n', i);
            i = i == std::string::npos ? source.size() : i;
        }
        else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*')
        {
            i = source.find ("*/", i + 2);
            i = i == std::string::npos ? source.size() : i + 2;
        }
        else if (c == 'R' && i + 1 < source.size() && source[i + 1] == '"')
        {
            flush();
            const auto open = source.find ('(', i);
            // For R"x("#Raw")x" the text between quote and bracket is x, so the literal ends at
            // )x" and the quotes inside it are passed over.
            const auto delimiter = ")" + source.substr (i + 2, open - i - 2) + "\"";
            const auto close = source.find (delimiter, open);
            i = close == std::string::npos ? source.size() : close + delimiter.size();
        }
        else if (c == '\'' && i > 0 && std::isalnum (static_cast<unsigned char> (source[i - 1])))
        {
            // Read as a character literal, the quote in 1'000 would swallow the text up to the
            // next single quote, string literals included.
            ++i;   // a digit separator
        }
        else if (c == '\'')
        {
            flush();
            // Skipping the character after a backslash keeps '\'' from ending early. Passing over
            // the whole literal also keeps '"' from opening a string.
            for (++i; i < source.size() && source[i] != '\''; ++i)
                if (source[i] == '\\')
                    ++i;
            ++i;
        }
        else if (c == '"')
        {
            std::string body;
            for (++i; i < source.size() && source[i] != '"'; ++i)
            {
                // Both characters of an escape are copied, so \" does not close the literal and
                // unescape() can resolve it later.
                if (source[i] == '\\' && i + 1 < source.size())
                    body += source[i++];
                body += source[i];
            }
            ++i;
            // No flush here: "#Title\nMore" followed by " joined" grows into one key.
            pending = pending.value_or (std::string()) + body;
        }
        else
        {
            // Whitespace leaves the literal open for a neighbour to join. Anything else, such as a
            // comma, ends it.
            if (! std::isspace (static_cast<unsigned char> (c)))
                flush();
            ++i;
        }
    }

    // Needed for a literal that is the last thing in the text.
    flush();
    return keys;
}

/** The keys every translation must hold: those the code passes to translation. */
std::set<juce::String> collectCodeKeys()
{
    std::set<juce::String> keys;
    const juce::File root (VELQO_SOURCE_DIR);

    for (const auto* folder : { "framework", "products" })
        for (const auto& file : root.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h"))
            for (const auto& key : findKeys (file.loadFileAsString().toStdString()))
                keys.insert (key);

    return keys;
}

juce::LocalisedStrings loadEmbedded (Language language)
{
    // The name is dereferenced unchecked, so the language must have a resource name. Both callers
    // skip English.
    const auto id = findResourceIndex (*utilities::getTranslationResourceName (language));
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the caller gets empty translations.
    EXPECT_TRUE (id.has_value());
    return juce::LocalisedStrings (id.has_value() ? getResourceText (*id) : juce::String(), true);
}

juce::LocalisedStrings loadGerman()
{
    return juce::LocalisedStrings (getResourceText (*findResourceIndex ("german_txt")), true);
}

// A set makes the comparison independent of the order of lines in the translation files.
std::set<juce::String> keysOf (const juce::LocalisedStrings& strings)
{
    std::set<juce::String> keys;
    for (const auto& key : strings.getMappings().getAllKeys())
        keys.insert (key);
    return keys;
}
} // namespace

TEST (TranslationKeys, TheScannerFindsKeysAsTheCodeWritesThem)
{
    // The outer delimiter "code" lets the sample hold a raw string of its own without ending at
    // its )x".
    const auto keys = findKeys (R"code(
        // "#In a comment"
        /* "#In a block" */
        label.setText ("#Undo");
        tip ("#Title\nMore" " joined");
        auto colour = "#FF202020";
        auto other = "#1AA2C0";
        char hash = '#';
        auto big = 1'000'000;
        auto cache = key + "#" + frame;
        auto raw = R"x("#Raw")x";
        auto escaped = "#Say \"hi\"";)code");

    EXPECT_EQ (keys, (std::vector<juce::String> { "#Undo", "#Title\nMore joined", "#Say \"hi\"" }));
}

// Checks one direction only: a key that a translation holds but the code does not use passes here.
TEST (TranslationKeys, EveryKeyOfTheCodeIsInEveryTranslation)
{
    const auto keys = collectCodeKeys();

    for (int value = 0; value < numLanguages; ++value)
    {
        const auto language = static_cast<Language> (value);
        if (language == Language::English)
            continue;

        const auto strings = loadEmbedded (language);
        for (const auto& key : keys)
            EXPECT_TRUE (strings.getMappings().containsKey (key)) << utilities::getLanguageMenuLabel (language) << ": " << key;
    }

    const auto german = loadGerman();
    for (const auto& key : keys)
        EXPECT_TRUE (german.getMappings().containsKey (key)) << "German: " << key;
}

TEST (TranslationKeys, TheTwelveTranslationsHoldTheSameKeys)
{
    const auto reference = keysOf (loadGerman());
    // Guards the reference itself. Without a lower limit, translations that were all empty would
    // count as equal.
    EXPECT_GE (reference.size(), 125u);
    EXPECT_EQ (loadGerman().getCountryCodes(), juce::StringArray ({ "at", "de", "ch" }));

    for (int value = 0; value < numLanguages; ++value)
    {
        const auto language = static_cast<Language> (value);
        if (language == Language::English)
            continue;

        const auto strings = loadEmbedded (language);
        EXPECT_TRUE (strings.getLanguageName().isNotEmpty()) << value;
        // Equality of sets reports missing keys and surplus ones alike.
        EXPECT_EQ (keysOf (strings), reference) << utilities::getLanguageMenuLabel (language);
    }
}
