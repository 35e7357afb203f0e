#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace velqo::gui::detail
{
/** A typeface made from font bytes that takes every letter the font lacks
    from JUCE's fallback font. JUCE's own typeface from memory shows the
    font's "missing letter" glyph instead (it never asks the fallback font
    when the font has such a glyph), so Greek or Cyrillic texts in the
    embedded Latin font would come out as rows of boxes. Glyph numbers are
    the characters, as in JUCE's own typefaces. [any thread] */
class CoveringTypeface final : public juce::Typeface
{
public:
    /** Null when the bytes hold no font JUCE can read. */
    static juce::Typeface::Ptr create (const void* data, size_t size);

    /** Whether the font itself holds a glyph for the character. */
    bool covers (juce::juce_wchar character) const noexcept;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    CoveringTypeface (juce::Typeface::Ptr font, std::vector<juce::juce_wchar> characters);

    /** The typeface that draws the character: the font's, else the fallback's. */
    juce::Typeface::Ptr getTypefaceFor (juce::juce_wchar character);

    template <typename Function> void forEachRun (const juce::String& text, Function&& function);

    juce::Typeface::Ptr font;
    std::vector<juce::juce_wchar> characters;   ///< sorted

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoveringTypeface)
};
} // namespace velqo::gui::detail
