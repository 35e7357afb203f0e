#pragma once

#include "ComponentSheet.h"

namespace velqo::tools::render
{
/** Every framework widget in each of its states, captioned: knobs at their
    ends and modulated, linear and range sliders, toggles and image buttons
    on and off, active and inactive, text widgets, boxes, lamps, a scope, a
    combo box closed, disabled and open, a popup menu with every kind of
    item, and a tooltip (WidgetStates). Laid out at the GUI scale through the
    framework's look and feel of the skin and language. */
class WidgetSheet final : public ComponentSheet
{
public:
    juce::String getName() const override { return "widgets"; }

protected:
    std::unique_ptr<juce::Component> makeComponent (const SheetContext& context) override;
};
} // namespace velqo::tools::render
