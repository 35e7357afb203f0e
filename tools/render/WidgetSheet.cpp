#include "WidgetSheet.h"

#include "WidgetStates.h"

namespace velqo::tools::render
{
WidgetSheet::WidgetSheet() = default;

WidgetSheet::~WidgetSheet() = default;

juce::Rectangle<int> WidgetSheet::layOut (const SheetContext& context)
{
    states.reset();
    const auto title = context.product + "  " + juce::String (context.skin) + "  widgets  " + juce::String (context.scale) + "x  "
                       + gui::utilities::getLanguageMenuLabel (context.language);
    states = std::make_unique<WidgetStates> (title, context.skin, context.scale, context.language);
    return states->getLocalBounds();
}

void WidgetSheet::draw (juce::Graphics& g, const SheetContext&)
{
    if (states != nullptr)
        states->paintEntireComponent (g, false);

    states.reset();
}
} // namespace velqo::tools::render
