/*
 * Draws a line of text by way of a cached picture. A request is turned into a key from whatever
 * affects its pixels; a miss renders the text at device resolution and stores it, and then hit and
 * miss alike copy the stored picture to the target.
 */
#include "gui/lookandfeel/TextPictures.h"

#include <cmath>

namespace velqo::gui
{
void TextPictures::drawFittedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                                   juce::Rectangle<int> area, juce::Justification justification)
{
    if (text.isEmpty() || area.isEmpty())
        return;

    // Glyphs may reach a little past the area, as drawn text is not clipped to it.
    const auto margin = static_cast<int> (std::ceil (font.getHeight() * 0.25f));
    const auto picturedArea = area.expanded (margin);
    // Sizing the picture in physical pixels keeps text sharp on dense displays: a pictured width
    // of 108 at factor 1.5 gives 162 pixels.
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = static_cast<int> (std::ceil (static_cast<float> (picturedArea.getWidth()) * deviceScale));
    const auto height = static_cast<int> (std::ceil (static_cast<float> (picturedArea.getHeight()) * deviceScale));

    // The position is left out, so equal texts of equal size share one picture wherever they
    // stand. The horizontal scale is added separately because the font's string form does not
    // carry it.
    const auto key = text + "\x1f" + font.toString() + "\x1f" + juce::String (font.getHorizontalScale()) + "\x1f" + colour.toString()
                     + "\x1f" + juce::String (width) + "x" + juce::String (height) + "\x1f" + juce::String (justification.getFlags());

    auto found = pictures.find (key);

    if (found == pictures.end())
    {
        // Clearing comes before the insertion, so the iterator taken from emplace stays valid for
        // the drawing below.
        if (pictures.size() >= capacity)
            pictures.clear();

        juce::Image picture (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
        {
            juce::Graphics pictureGraphics (picture);
            // The ratio uses the rounded-up pixel sizes rather than the device scale, so the
            // pictured area fills the picture exactly: 109 units at 1.25 become 137 pixels, a
            // ratio of 137/109.
            pictureGraphics.addTransform (
                juce::AffineTransform::scale (static_cast<float> (width) / static_cast<float> (picturedArea.getWidth()),
                                              static_cast<float> (height) / static_cast<float> (picturedArea.getHeight())));
            pictureGraphics.setFont (font);
            pictureGraphics.setColour (colour);
            pictureGraphics.drawFittedText (text, area.withPosition (margin, margin), justification, 1);
        }

        // The spans must be built before the picture is moved into the cache entry, and after the
        // inner block has ended its drawing.
        PictureSpans spans (picture);
        found = pictures.emplace (key, Picture { std::move (picture), std::move (spans) }).first;
    }

    const juce::Graphics::ScopedSaveState state (g);
    // The colour's own alpha is already in the picture; another opacity left in the context would
    // fade it again.
    g.setOpacity (1.0f);

    // Mostly transparent: only the glyphs' parts are drawn.
    if (width == picturedArea.getWidth() && height == picturedArea.getHeight())
        found->second.spans.drawAt (g, picturedArea.getX(), picturedArea.getY());
    else
        g.drawImage (found->second.image, picturedArea.toFloat());
}
} // namespace velqo::gui
