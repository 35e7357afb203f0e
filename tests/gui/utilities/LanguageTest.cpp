/*
 * Checks the language table (code, menu label, resource name) in both directions, and the lookup
 * that turns a help key into the text shown. The table tests are plain functions of their input.
 * The Translation tests change the mappings JUCE keeps for the whole process: loadTranslation
 * installs them, and stripHelpPrefix then gives the translated text or the key without its leading
 * hashes. The fixture therefore puts English back after each test.
 */
#include "SkinTestSupport.h"

#include "gui/utilities/Language.h"

using namespace velqo::gui;
using namespace velqo::gui::utilities;
namespace fixture = velqo::test::fixtureResources;

namespace
{
struct LanguageCase
{
    Language language;
    const char* code;
    const char* label;
    // "none" marks a language without a resource; the test puts the same word in place of an empty
    // optional.
    const char* resource;
};

class LanguageTableTest : public ::testing::TestWithParam<LanguageCase>
{
};

class Translation : public velqo::test::SkinTest
{
protected:
    // The installed mappings outlive the test object, so a test that ended in Greek would change
    // the texts seen by later tests in the same program.
    void TearDown() override
    {
        loadTranslation (Language::English);
        SkinTest::TearDown();
    }
};
} // namespace

TEST_P (LanguageTableTest, CodesLabelsAndResourcesRoundTrip)
{
    const auto& expected = GetParam();
    EXPECT_EQ (languageToCode (expected.language), juce::String (expected.code));
    EXPECT_EQ (languageFromCode (expected.code), expected.language);
    EXPECT_EQ (getLanguageMenuLabel (expected.language), juce::String (expected.label));
    EXPECT_EQ (getTranslationResourceName (expected.language).value_or ("none"), std::string_view (expected.resource));
}

// The codes must stay distinct: if two languages shared one, languageFromCode could return only
// one of them and the other row would fail its round trip.
INSTANTIATE_TEST_SUITE_P (
    Languages, LanguageTableTest,
    ::testing::Values (LanguageCase { Language::Arabic, "ar", "Arabic Tooltips", "arabic_txt" },
                       LanguageCase { Language::Chinese, "ch", "Chinese Tooltips", "chinese_txt" },
                       LanguageCase { Language::English, "en", "English", "none" },
                       LanguageCase { Language::Farsi, "fa", "Farsi Tooltips", "farsi_txt" },
                       LanguageCase { Language::Oesterreichisch, "at", "Oesterreichische Tooltips", "oesterreichisch_txt" },
                       LanguageCase { Language::Greek, "gr", "Greek Tooltips", "greek_txt" },
                       LanguageCase { Language::Irish, "ir", "Irish Tooltips", "irish_txt" },
                       LanguageCase { Language::Japanese, "jp", "Japanese Tooltips", "japanese_txt" },
                       LanguageCase { Language::Korean, "ko", "Korean Tooltips", "korean_txt" },
                       LanguageCase { Language::Russian, "ru", "Russian Tooltips", "russian_txt" },
                       LanguageCase { Language::Thai, "th", "Thai Tooltips", "thai_txt" },
                       LanguageCase { Language::Turkish, "tr", "Turkish Tooltips", "turkish_txt" }));

TEST (LanguageCodes, UnknownCodesAndValuesAreEnglish)
{
    EXPECT_EQ (languageFromCode (""), Language::English);
    EXPECT_EQ (languageFromCode ("de"), Language::English);
    // Codes are matched with their case: "gr" is Greek, but "GR" counts as unknown and falls back
    // to English.
    EXPECT_EQ (languageFromCode ("GR"), Language::English);

    // Settings written when Farsi and Irish shared "ir" open as Irish.
    EXPECT_EQ (languageFromCode ("ir"), Language::Irish);

    // The test needs a value that names no language. If a new enumerator takes 12, these checks
    // need another value.
    const auto outside = static_cast<Language> (12);
    EXPECT_EQ (languageToCode (outside), "en");
    EXPECT_EQ (getLanguageMenuLabel (outside), "English");
    EXPECT_FALSE (getTranslationResourceName (outside).has_value());
}

TEST_F (Translation, EnglishShowsTheKeyWithoutItsHashes)
{
    loadTranslation (Language::English);
    // All leading hashes go, whether one or two, but a hash inside the text stays, as "Plain #
    // text" shows.
    EXPECT_EQ (stripHelpPrefix ("#Undo"), "Undo");
    EXPECT_EQ (stripHelpPrefix ("##Undo"), "Undo");
    EXPECT_EQ (stripHelpPrefix ("Plain # text"), "Plain # text");
    EXPECT_EQ (stripHelpPrefix (""), "");
}

TEST_F (Translation, AnInstalledLanguageTranslatesWhatItHoldsIgnoringCase)
{
    loadSkins();
    loadTranslation (Language::Greek);

    EXPECT_EQ (stripHelpPrefix ("#Undo"), juce::String (juce::CharPointer_UTF8 ("Αναίρεση")));
    // The key differs from "#Undo" only in case and must find the same entry.
    EXPECT_EQ (stripHelpPrefix ("#UNDO"), juce::String (juce::CharPointer_UTF8 ("Αναίρεση")));
    // The line break between the title and its explanation must survive the translation.
    EXPECT_EQ (stripHelpPrefix ("#Help\nShows the hints"), juce::String (juce::CharPointer_UTF8 ("Βοήθεια\nΔείχνει τις υποδείξεις")));
    EXPECT_EQ (stripHelpPrefix ("#Redo"), "Redo") << "a key the file lacks shows its English text";

    // A value outside the table changes nothing.
    loadTranslation (static_cast<Language> (-1));
    EXPECT_EQ (stripHelpPrefix ("#Undo"), juce::String (juce::CharPointer_UTF8 ("Αναίρεση")));

    loadTranslation (Language::English);
    EXPECT_EQ (stripHelpPrefix ("#Undo"), "Undo");
    // Going back to English removes the mappings altogether instead of installing an empty set;
    // without mappings JUCE returns a text unchanged.
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), nullptr);
}

TEST_F (Translation, ALanguageWithoutItsResourceInstallsNoTexts)
{
    // The resource is replaced before loadSkins and loadTranslation run, so both calls already
    // meet the changed one. The key then falls back to its English text, as it does for an entry
    // the file lacks.
    fixture::set ("greek_txt", "");
    loadSkins();
    loadTranslation (Language::Greek);
    EXPECT_EQ (stripHelpPrefix ("#Undo"), "Undo");
}
