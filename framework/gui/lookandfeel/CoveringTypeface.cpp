/*
 * Splits text between a font loaded from memory and JUCE's fallback font, so that letters the font
 * lacks are still drawn. At creation FreeType lists the characters the font holds, and later
 * choices are binary searches in that sorted list. Text operations cut the string into runs that
 * share one typeface and join what the runs report. Glyph operations get just a glyph number,
 * which is the character itself, and so arrive at the same typeface the layout used.
 */
#include "gui/lookandfeel/CoveringTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace velqo::gui::detail
{
namespace
{
    /** The characters the font's Unicode character map gives a glyph. */
    std::vector<juce::juce_wchar> readCharacters (const void* data, size_t size)
    {
        // Stays empty on any FreeType failure, which covers() reads as "the font holds
        // everything", so a font without a readable map never uses the fallback.
        std::vector<juce::juce_wchar> characters;
        FT_Library library = nullptr;

        if (FT_Init_FreeType (&library) != 0)
            return characters;

        FT_Face face = nullptr;

        // FreeType reads the caller's bytes in place, so they must stay valid until FT_Done_Face.
        // The 0 picks the first face of a collection.
        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), static_cast<FT_Long> (size), 0, &face) == 0)
        {
            if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) == 0)
            {
                FT_UInt glyph = 0;

                // The end of the map is glyph 0, not code 0, since 0 is also a possible character
                // code.
                for (auto code = FT_Get_First_Char (face, &glyph); glyph != 0; code = FT_Get_Next_Char (face, code, &glyph))
                    characters.push_back (static_cast<juce::juce_wchar> (code));
            }

            FT_Done_Face (face);
        }

        FT_Done_FreeType (library);
        // covers() searches by halves and needs ascending order.
        std::sort (characters.begin(), characters.end());
        return characters;
    }
} // namespace

juce::Typeface::Ptr CoveringTypeface::create (const void* data, size_t size)
{
    auto font = juce::Typeface::createSystemTypefaceFor (data, size);

    if (font == nullptr)
        return nullptr;

    return new CoveringTypeface (font, readCharacters (data, size));
}

// The base class is built before the members, so name and style are read before fontToUse is moved
// from.
CoveringTypeface::CoveringTypeface (juce::Typeface::Ptr fontToUse, std::vector<juce::juce_wchar> coveredCharacters)
    : juce::Typeface (fontToUse->getName(), fontToUse->getStyle()), font (std::move (fontToUse)), characters (std::move (coveredCharacters))
{
}

bool CoveringTypeface::covers (juce::juce_wchar character) const noexcept
{
    // Without a character map every letter is the font's, as before.
    return characters.empty() || std::binary_search (characters.begin(), characters.end(), character);
}

juce::Typeface::Ptr CoveringTypeface::getTypefaceFor (juce::juce_wchar character)
{
    if (covers (character))
        return font;

    // JUCE's fallback font, as juce::Font::setFallbackFontName chose it.
    auto fallback = juce::Typeface::getFallbackTypeface();
    // Returning this object would make the glyph methods call themselves without end, so the font
    // itself stands in, as it does when there is no fallback.
    return fallback != nullptr && fallback.get() != this ? fallback : font;
}

template <typename Function> void CoveringTypeface::forEachRun (const juce::String& text, Function&& function)
{
    auto start = text.getCharPointer();

    while (! start.isEmpty())
    {
        const auto own = covers (*start);
        auto end = start;

        // The first character matches by definition, so each pass moves on by at least one. With a
        // font lacking only the omega, "abΩc" gives the runs "ab", "Ω" and "c".
        while (! end.isEmpty() && covers (*end) == own)
            ++end;

        function (juce::String (start, end), own ? font : getTypefaceFor (*start));
        start = end;
    }
}

float CoveringTypeface::getAscent() const { return font->getAscent(); }
float CoveringTypeface::getDescent() const { return font->getDescent(); }
float CoveringTypeface::getHeightToPointsFactor() const { return font->getHeightToPointsFactor(); }

float CoveringTypeface::getStringWidth (const juce::String& text)
{
    auto width = 0.0f;
    forEachRun (text, [&width] (const juce::String& run, const juce::Typeface::Ptr& typeface) { width += typeface->getStringWidth (run); });
    return width;
}

void CoveringTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    auto x = 0.0f;

    forEachRun (text, [&] (const juce::String& run, const juce::Typeface::Ptr& typeface)
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        typeface->getGlyphPositions (run, runGlyphs, runOffsets);

        // A run without offsets adds no glyphs either, which keeps the two arrays in step.
        if (runOffsets.isEmpty())
            return;

        // Each run's glyph numbers are its characters, as ours are.
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs[i]);
            xOffsets.add (x + runOffsets[i]);
        }

        // A run's last offset is its total width. After a run 1.5 wide the next starts at 1.5; if
        // that one is 0.8 wide, the closing offset is 2.3.
        x += runOffsets.getLast();
    });

    // The arrays end with one offset more than glyphs; empty text gives the single offset 0.
    xOffsets.add (x);
}

bool CoveringTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return getTypefaceFor (static_cast<juce::juce_wchar> (glyphNumber))->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* CoveringTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    return getTypefaceFor (static_cast<juce::juce_wchar> (glyphNumber))->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
} // namespace velqo::gui::detail
