#pragma once

#include "gui/skins/PictureSpans.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

#include <string_view>

/** Pictures drawn at another size than their own are resampled once, at the
    size they take on the device, and then drawn pixel for pixel: drawing a
    picture stretched costs a resampling on every paint (a 1600 x 1000
    background drawn at 800 x 500 costs some fifteen times drawing it at its
    own size). */
namespace velqo::gui
{
/** The picture resampled to width x height pixels: halved by averaging 2 x 2
    pixels while it is at least twice too large, then interpolated. A null
    picture, or a size below 1, gives a null picture. */
juce::Image resampleImage (const juce::Image& source, int width, int height);

/** resampleImage, cached in the current skin's image cache under
    "cacheKey@WxH" (the cache key of the source: "knob_primary#12",
    "bell:icon_colour"). The key, not the picture, names the entry. Locks the
    skin mutex. */
juce::Image getScaledSkinImage (const juce::Image& source, std::string_view cacheKey, int width, int height);

/** getScaledSkinImage cut into the parts worth drawing (PictureSpans),
    cached beside it under the same key. Never null. Locks the skin mutex. */
std::shared_ptr<const PictureSpans> getScaledSkinSpans (const juce::Image& source, std::string_view cacheKey, int width, int height);

/** The picture drawn through the transform (JUCE's default resampling) into
    a cleared width x height picture, cached in the current skin's image
    cache under "cacheKey~transform@WxH". The picture's own edges decide
    the coverage of the last column and row, which are never part-blended
    with what lies behind. Opaque (RGB) when the source has no alpha and
    covers every pixel. Locks the skin mutex. */
juce::Image getFittedSkinImage (const juce::Image& source, std::string_view cacheKey, const juce::AffineTransform& transform, int width,
                                int height);

/** Draws the picture stretched over the area at the current opacity, from a
    copy resampled once (getScaledSkinImage) to the area's size on the
    device; the area is rounded to whole device pixels. With an empty
    cacheKey the picture is drawn stretched as it is. */
void drawImageStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, std::string_view cacheKey);
} // namespace velqo::gui
