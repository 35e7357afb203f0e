#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace velqo::gui
{
/** A picture cut once into the parts worth drawing: bands of rows, each
    only as wide as its pixels that are not fully transparent, and the runs
    where every pixel is opaque copied from an RGB copy of the picture.
    JUCE blends every pixel of an ARGB picture, transparent or not, and
    blending costs several times a copy; knob frames, modulation indicators
    and text are mostly transparent or opaque. At full opacity, drawing the
    parts at an integer position gives the same pixels as drawing the whole
    picture there. Below it JUCE blends the first pixel of every row it
    draws one step more opaque than the rest, so a part's first pixels may
    differ from the whole picture's by 1 of 255. */
class PictureSpans
{
public:
    PictureSpans() = default;

    /** Cuts an ARGB or RGB picture; a null picture gives no parts. */
    explicit PictureSpans (const juce::Image& picture);

    /** Draws the parts with their top left at (x, y), at the current opacity. */
    void drawAt (juce::Graphics& g, int x, int y) const;

    struct Part
    {
        juce::Rectangle<int> area;
        bool opaque = false;
        juce::Image pixels;
    };

    const std::vector<Part>& getParts() const noexcept { return parts; }

    /** Rows per band. */
    static constexpr int bandHeight = 8;
    /** Transparent gaps up to this wide stay inside a part; opaque runs
        shorter than this are blended with their neighbours. */
    static constexpr int minimumRun = 16;

private:
    std::vector<Part> parts;
};
} // namespace velqo::gui
