/*
 * Builds the widget picture's title from product, skin, scale and language label, and leaves
 * making and placing the widgets to the WidgetStates it returns.
 */
#include "WidgetSheet.h"

#include "WidgetStates.h"

namespace velqo::tools::render
{
std::unique_ptr<juce::Component> WidgetSheet::makeComponent (const SheetContext& context)
{
    const auto title = context.product + "  " + juce::String (context.skin) + "  widgets  " + juce::String (context.scale) + "x  "
                       + gui::utilities::getLanguageMenuLabel (context.language);
    return std::make_unique<WidgetStates> (title, context.skin, context.scale, context.language);
}
} // namespace velqo::tools::render
