/*
 * Checks what a look and feel takes from its skin when it is built: colours, font families and
 * heights, and the typefaces behind the family names. The skin in use, the registered typefaces
 * and JUCE's fallback font name are shared by the whole process, so the order of steps matters. A
 * font resource has to be in place before the skins are released and loaded again, and the look
 * and feel is made after that. The later tests call the typeface functions directly and compare
 * glyph outlines and widths with those of the two source fonts.
 */
#include "WidgetFixture.h"

#include "gui/lookandfeel/CoveringTypeface.h"
#include "gui/lookandfeel/EmbeddedTypefaces.h"

using velqo::gui::Language;
using velqo::test::WidgetFixture;
namespace fixture = velqo::test::fixtureResources;

namespace
{
using LookAndFeelTest = WidgetFixture;

TEST_F (LookAndFeelTest, ConstructionMakesItsSkinCurrentAndKeepsWhatItRead)
{
    auto first = makeLookAndFeel (1.0f, Language::English, "Widgets");
    EXPECT_EQ (first->getSkinName(), "Widgets");
    EXPECT_EQ (first->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (first->findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFFEEEEEE));
    EXPECT_EQ (first->findColour (juce::PopupMenu::backgroundColourId), juce::Colours::transparentBlack);
    // The expected value is derived from the skin's grey: each channel moves towards white, 255 -
    // 127 / 1.4, which gives 164 for 0x80.
    EXPECT_EQ (first->findColour (juce::Slider::thumbColourId), juce::Colour (0xFF808080).brighter (0.4f));

    // An unknown name selects another skin instead of failing, and that skin becomes the current
    // one for the process. Colours already held by the first object must not change with it.
    auto second = makeLookAndFeel (1.0f, Language::English, "No such skin");
    EXPECT_EQ (second->getSkinName(), "Other") << "the first public skin in name order";
    EXPECT_EQ (velqo::gui::getCurrentSkinName(), "Other");
    EXPECT_EQ (velqo::gui::getSkinColour ("active_toggle"), juce::Colour (0xFF00FF00));
    EXPECT_EQ (first->findColour (juce::Label::textColourId), juce::Colours::white) << "the first keeps its colours";
}

TEST_F (LookAndFeelTest, FontsFollowTheLanguageAndFallBackWithoutTheirKey)
{
    // At scale 2 the main and tooltip heights still read as 14 and 16: these getters return
    // unscaled values, and the scale shows in the label font below.
    const auto english = makeLookAndFeel (2.0f, Language::English);
    EXPECT_EQ (english->getMainFontFamily(), "Work Sans Medium");
    EXPECT_FLOAT_EQ (english->getMainFontHeight(), 14.0f);
    EXPECT_EQ (english->getTooltipFontFamily(), "Work Sans Medium");
    EXPECT_FLOAT_EQ (english->getTooltipFontHeight(), 16.0f);

    juce::Label label;
    // The label's own height of 10 is ignored, while its bold style survives: the result is the
    // skin's 14 px times the scale of 2.
    label.setFont (juce::Font (10.0f, juce::Font::bold));
    const auto labelFont = english->getLabelFont (label);
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 28.0f);
    EXPECT_TRUE (labelFont.isBold());
    EXPECT_EQ (labelFont.getTypefaceName(), "Work Sans Medium");

    const auto japanese = makeLookAndFeel (1.0f, Language::Japanese);
    // Without a font for the language the family stays empty but the height is still 14, so text
    // keeps its size in whatever typeface JUCE supplies.
    EXPECT_EQ (japanese->getMainFontFamily(), "");
    EXPECT_FLOAT_EQ (japanese->getMainFontHeight(), 14.0f);
    EXPECT_GT (japanese->getMainFont().getStringWidthFloat ("Knob"), 0.0f) << "JUCE's default typeface stands in";
}

TEST_F (LookAndFeelTest, TheEmbeddedFontIsWhatJuceFindsByItsFamilyName)
{
    // The bytes are set first, because the skins have to be read again for the embedded font to be
    // picked up.
    fixture::set ("WorkSans_Medium_ttf", readWorkSans());
    velqo::gui::releaseSkins();
    loadValidSkins();

    lookAndFeel = makeLookAndFeel();
    const auto embedded = lookAndFeel->getMainFont().getTypefacePtr();
    ASSERT_NE (embedded, nullptr);
    EXPECT_TRUE (embedded->getName().startsWith ("Work Sans"));

    // JUCE asks the process-wide default look and feel, not the widget's.
    EXPECT_EQ (juce::Font ("Work Sans Medium", 14.0f, juce::Font::plain).getTypefacePtr(), embedded);
    // Comparing pointers shows that the very same typeface object is reused, not a second one with
    // an equal name.
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), embedded) << "fonts without a family take the skin's";
    EXPECT_EQ (juce::Font (embedded->getName(), 12.0f, juce::Font::bold).getTypefacePtr(), embedded);
    EXPECT_GT (juce::Font ("Work Sans Medium", 14.0f, juce::Font::plain).getStringWidthFloat ("Gain"), 10.0f);
}

TEST_F (LookAndFeelTest, LettersTheEmbeddedFontLacksComeFromTheFallbackFont)
{
    if (! juce::Font::findAllTypefaceNames().contains ("DejaVu Sans"))
        GTEST_SKIP() << "needs DejaVu Sans, which holds Greek and Cyrillic letters";

    // The fallback name is a setting of the whole process, so the one found here is kept for the
    // last line of the test.
    const auto previousFallback = juce::Font::getFallbackFontName();
    juce::Font::setFallbackFontName ("DejaVu Sans");

    const auto bytes = readWorkSans();
    const auto typeface = velqo::gui::detail::registerEmbeddedTypeface ("Work Sans Medium", { bytes.data(), bytes.size() });
    auto* covering = dynamic_cast<velqo::gui::detail::CoveringTypeface*> (typeface.get());
    ASSERT_NE (covering, nullptr);
    const auto fallback = juce::Font ("DejaVu Sans", 10.0f, juce::Font::plain).getTypefacePtr();
    // The same bytes opened as a plain JUCE typeface give the reference for letters the embedded
    // font holds itself.
    const auto own = juce::Typeface::createSystemTypefaceFor (bytes.data(), bytes.size());

    // The bounds of the outline serve as a fingerprint of the glyph. The character code is passed
    // as the glyph number, which is also what the covering typeface reports for 0x03BB below.
    const auto outline = [] (juce::Typeface& face, juce::juce_wchar letter)
    {
        juce::Path path;
        face.getOutlineForGlyph (static_cast<int> (letter), path);
        return path.getBounds();
    };

    const struct
    {
        juce::juce_wchar letter;
        bool embedded;
    } letters[] { { 'G', true }, { 0x00E4, true }, { 0x03BB, false }, { 0x0416, false }, { 0x0627, false } };

    for (const auto& letter : letters)
    {
        EXPECT_EQ (covering->covers (letter.letter), letter.embedded) << static_cast<int> (letter.letter);
        const auto expected = outline (letter.embedded ? *own : *fallback, letter.letter);
        EXPECT_EQ (outline (*covering, letter.letter), expected) << static_cast<int> (letter.letter);
    }

    EXPECT_NE (outline (*own, 0x03BB), outline (*fallback, 0x03BB)) << "the font alone shows its missing-letter glyph";

    // Widths and positions join the runs of both fonts.
    const juce::String mixed (juce::CharPointer_UTF8 ("Ga\xce\xbb\xce\xbb b"));
    // The text has six characters, so six glyphs and seven offsets, the last being the end of the
    // text. The space also keeps the letter b, a hex digit, out of the escape before it.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    covering->getGlyphPositions (mixed, glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 6);
    ASSERT_EQ (offsets.size(), 7);
    EXPECT_EQ (glyphs[2], 0x03BB);
    EXPECT_FLOAT_EQ (offsets[0], 0.0f);
    for (int i = 1; i < offsets.size(); ++i)
        EXPECT_GT (offsets[i], offsets[i - 1]) << i;
    EXPECT_NEAR (offsets.getLast(), covering->getStringWidth (mixed), 1.0e-4f);
    // Offsets 2 and 4 enclose the two Greek letters, so their distance is twice the width the
    // fallback font gives one of them.
    EXPECT_NEAR (offsets[4] - offsets[2], fallback->getStringWidth (juce::String::charToString (0x03BB)) * 2.0f, 1.0e-3f);

    juce::Font::setFallbackFontName (previousFallback);
}

TEST_F (LookAndFeelTest, BytesThatAreNoFontRegisterNothing)
{
    EXPECT_EQ (velqo::gui::detail::registerEmbeddedTypeface ("Broken", { "not a font", 10 }), nullptr);
    EXPECT_EQ (velqo::gui::detail::findEmbeddedTypeface ("Broken"), nullptr);
    lookAndFeel = makeLookAndFeel();
    EXPECT_EQ (lookAndFeel->getMainFont().getTypefaceName(), "Work Sans Medium") << "the font is made from the family";
}

TEST_F (LookAndFeelTest, TheFallbackFontHoldsTheLanguagesLetters)
{
    // The installed fonts differ between machines, so an empty name is accepted, and an exact name
    // is expected only where that font exists.
    const auto installed = juce::Font::findAllTypefaceNames();

    for (const auto language : { Language::English, Language::Greek, Language::Russian, Language::Arabic, Language::Thai, Language::Japanese,
                                 Language::Chinese, Language::Korean })
    {
        const auto name = velqo::gui::detail::chooseFallbackFontName (static_cast<int> (language));
        EXPECT_TRUE (name.isEmpty() || installed.contains (name)) << name;
    }

    if (installed.contains ("DejaVu Sans"))
    {
        EXPECT_EQ (velqo::gui::detail::chooseFallbackFontName (static_cast<int> (Language::Greek)), "DejaVu Sans");
    }

    if (installed.contains ("Noto Sans CJK JP"))
    {
        EXPECT_EQ (velqo::gui::detail::chooseFallbackFontName (static_cast<int> (Language::Japanese)), "Noto Sans CJK JP");
    }
}
} // namespace
