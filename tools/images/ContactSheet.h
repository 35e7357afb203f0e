#pragma once

#include "SvgPicture.h"

#include <optional>
#include <vector>

namespace velqo::tools
{
/** A sheet that shows many pictures at once, each at 1x (half its pixel size,
    as the editor shows it at GUI scale 1) and at 2x (its own size), on every
    backdrop, so that a designer can look at a whole set in one image. Film
    strips show the frames of the values 0, 0.25, 0.5, 0.75 and 1 as a knob
    reads them. */
class ContactSheet
{
public:
    /** A background colour and the colour the pictures are tinted with on it
        (as the skin tints icons: every pixel takes the colour, keeping its alpha). */
    struct Backdrop
    {
        juce::Colour background;
        std::optional<juce::Colour> tint;
    };

    ContactSheet (std::vector<Backdrop> backdrops, int maximumWidth);

    void add (const juce::String& name, const SvgPicture& picture);

    juce::Image render() const;

private:
    struct Cell
    {
        juce::String label;
        std::vector<juce::Image> renditions; // 1x and 2x, the frames of a strip side by side
    };

    juce::Point<int> getCellSize (const Cell& cell) const;
    void drawCell (juce::Graphics& g, const Cell& cell, juce::Point<int> origin) const;

    std::vector<Backdrop> backdrops;
    int maximumWidth;
    std::vector<Cell> cells;
};
} // namespace velqo::tools
