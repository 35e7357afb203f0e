#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velqo::tools
{
/** One picture source: an SVG document whose width and height give the
    picture's size in pixels; its view box (the whole picture when absent) is
    stretched onto that size.

    A source may describe a film strip: the root attribute data-frames="N"
    asks for N square frames side by side, frame i being the picture drawn
    with every element marked data-frame="rotate" turned clockwise by i/N of
    a turn about the centre of the view box (or about data-cx, data-cy), and
    every path marked data-frame="arc" drawn as the arc of radius data-r from
    data-from (a fraction of a turn clockwise from twelve o'clock) to the
    frame's angle, when that angle lies within data-span of it. */
class SvgPicture
{
public:
    /** Reads the file; on failure the picture is invalid and getError says why. */
    explicit SvgPicture (const juce::File& source);

    bool isValid() const { return document != nullptr; }
    const juce::String& getError() const { return error; }

    int getFrameCount() const { return frameCount; }
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }

    /** The whole picture: every frame side by side, at the size the document gives. */
    juce::Image render() const;

    /** One frame, scaled by the factor (1 gives the document's own size). */
    juce::Image renderFrame (int frame, float scale) const;

private:
    std::unique_ptr<juce::XmlElement> makeFrameDocument (int frame) const;
    void drawFrame (juce::Graphics& g, int frame, juce::Rectangle<float> area) const;

    std::unique_ptr<juce::XmlElement> document;
    juce::String error;
    juce::Rectangle<float> viewBox;
    int frameCount = 1;
    int frameWidth = 0;
    int frameHeight = 0;
};
} // namespace velqo::tools
