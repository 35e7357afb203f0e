#pragma once

#include "gui/resources/ResourceRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace velqo::gui
{
/** A fresh picture decoded from the bytes with JUCE's image formats (PNG,
    JPEG, GIF); null when they are none. */
juce::Image loadSkinImage (const ResourceData& bytes);

/** A copy of frame `frame` of a horizontal film strip of square frames (the
    strip's height wide), clipped to the strip; null when the frame starts
    outside it. */
juce::Image cutFilmstripFrame (const juce::Image& strip, int frame);

/** Width times height of a PNG file as its header gives them, without
    decoding it; 0 for any other bytes. Decoding takes time in proportion to
    this, not to the file's size: a flat background of a few kilobytes can
    hold more pixels than a detailed knob strip of seventy. */
std::int64_t getPngPixelCount (const ResourceData& bytes);

/** A copy of the picture in which every pixel has the colour's red, green
    and blue and keeps its own alpha (the colour's alpha is ignored). */
juce::Image tintImage (const juce::Image& image, juce::Colour colour);

/** juce::Drawable::createFromImageData over the bytes: a picture gives a
    juce::DrawableImage, SVG text a vector drawable, anything else null. */
std::unique_ptr<juce::Drawable> makeDrawable (const ResourceData& bytes);

/** The picture of the bytes tinted as tintImage does, as a
    juce::DrawableImage at full opacity; null when the bytes are no picture. */
std::unique_ptr<juce::Drawable> makeTintedDrawable (const ResourceData& bytes, juce::Colour colour);
} // namespace velqo::gui
