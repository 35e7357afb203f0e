/*
 * Turns stored size numbers into the editor's size choices, then gives each choice its scale
 * factor and menu label, with Standard as the fallback throughout.
 */
#include "editor/GUISize.h"

namespace velqo::gui
{
GUISize guiSizeFromValue (int value) noexcept
{
    // The bounds follow the enum's values: 3 gives Large, while -1 or 5 gives Standard. A new size
    // needs the upper bound raised too.
    return value >= 0 && value <= 4 ? static_cast<GUISize> (value) : GUISize::Standard;
}

float getScale (GUISize size) noexcept
{
    switch (size)
    {
        case GUISize::Huge: return 2.0f;
        case GUISize::Tiny: return 0.5f;
        case GUISize::Large: return 1.5f;
        case GUISize::Small: return 0.7f;
        case GUISize::Standard: break;
    }
    return 1.0f;
}

juce::String getLabel (GUISize size)
{
    switch (size)
    {
        // The leading blank is part of the label.
        case GUISize::Huge: return " Huge";
        case GUISize::Tiny: return "Tiny";
        case GUISize::Large: return "Large";
        case GUISize::Small: return "Small";
        case GUISize::Standard: break;
    }
    return "Standard";
}
} // namespace velqo::gui
