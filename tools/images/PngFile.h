#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velqo::tools
{
/** Writes pictures as PNG in the form that is cheapest to embed and decode:
    a picture of at most 256 colours (counting alpha: the icons, the flat
    backgrounds) as indexed colour at the smallest bit depth, which decodes
    about three times faster than RGBA; an opaque one without its alpha
    channel; anything else as JUCE writes RGBA. */
class PngFile
{
public:
    static bool write (const juce::Image& image, juce::OutputStream& stream);

private:
    static bool writeIndexed (const juce::Image& image, const juce::Array<juce::uint32>& palette, juce::OutputStream& stream);
};
} // namespace velqo::tools
