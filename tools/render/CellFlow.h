#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace velqo::tools::render
{
/** Places cells of different sizes left to right in rows under a title, like
    words in a paragraph, within a width. */
class CellFlow
{
public:
    static constexpr int margin = 16;
    static constexpr int gap = 12;
    static constexpr int titleHeight = 40;

    explicit CellFlow (int maximumWidth) : width (maximumWidth) {}

    /** The place of the next cell of that size. */
    juce::Rectangle<int> place (juce::Point<int> size);

    /** The whole sheet: the title, every row and the margins. */
    juce::Rectangle<int> getBounds() const;

private:
    int width;
    int x = margin, y = margin + titleHeight, rowHeight = 0, widest = 0;
};

/** Text of the sheets: the skin's own font when it carries one, else the
    system's sans serif. */
juce::Font getCaptionFont (float height);

/** The sheet's title line, white unless asked otherwise. */
void drawTitle (juce::Graphics& g, const juce::String& text, int width, juce::Colour colour = juce::Colours::white);
} // namespace velqo::tools::render
