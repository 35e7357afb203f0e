/*
 * Keeps the component between the two calls: layOut makes it and reports its size, draw paints and
 * destroys it, so each draw needs a layOut before it.
 */
#include "ComponentSheet.h"

namespace velqo::tools::render
{
juce::Rectangle<int> ComponentSheet::layOut (const SheetContext& context)
{
    component.reset();
    component = makeComponent (context);
    return component != nullptr ? component->getLocalBounds() : juce::Rectangle<int> (1, 1);
}

void ComponentSheet::draw (juce::Graphics& g, const SheetContext&)
{
    if (component != nullptr)
        component->paintEntireComponent (g, false);

    component.reset();
}
} // namespace velqo::tools::render
