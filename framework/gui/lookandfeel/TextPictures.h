#pragma once

#include "gui/skins/PictureSpans.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace velqo::gui
{
/** One-line texts drawn once into pictures at their size on the device and
    then copied on every paint. An editor repaints every frame, and laying out
    and filling the glyphs of forty knob titles costs more than copying them:
    JUCE's glyph cache is small and keeps few entries per font, so squeezed
    titles miss it on every frame. Holds at most `capacity` pictures; when
    full it starts again. [message thread] */
class TextPictures
{
public:
    static constexpr std::size_t capacity = 512;

    /** Draws the text as Graphics::drawFittedText does (one line), in the
        font and colour given, fitted into the area. */
    void drawFittedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                         juce::Rectangle<int> area, juce::Justification justification);

    std::size_t size() const noexcept { return pictures.size(); }

private:
    struct Picture
    {
        juce::Image image;
        PictureSpans spans;
    };

    std::map<juce::String, Picture> pictures;
};
} // namespace velqo::gui
