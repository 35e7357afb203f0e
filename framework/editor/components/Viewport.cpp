/*
 * Passes changes of the visible area on to an optional callback.
 */
#include "editor/components/Viewport.h"

namespace velqo::gui::components
{
void Viewport::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    if (onVisibleAreaChanged)
        onVisibleAreaChanged (area);
}
} // namespace velqo::gui::components
