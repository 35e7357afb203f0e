/*
 * Shows one image across the whole component at a given opacity; the hit test and the image's
 * click settings both let the mouse through.
 */
#include "editor/components/Logo.h"

namespace velqo::gui::components
{
Logo::Logo (std::string_view imageKey, float alpha)
    : image (imageKey, std::nullopt, juce::RectanglePlacement::centred)
{
    image.setAlpha (alpha);
    image.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (image);
}

bool Logo::hitTest (int, int) { return false; }

void Logo::resized() { image.setBounds (getLocalBounds()); }
} // namespace velqo::gui::components
