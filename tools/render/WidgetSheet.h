#pragma once

#include "Sheet.h"

#include <memory>

namespace velqo::tools::render
{
class WidgetStates;

/** Every framework widget in each of its states, captioned: knobs at their
    ends and modulated, linear and range sliders, toggles and image buttons
    on and off, active and inactive, text widgets, boxes, lamps, a scope, a
    combo box closed, disabled and open, a popup menu with every kind of
    item, and a tooltip. Laid out at the GUI scale through the framework's
    look and feel of the skin and language. */
class WidgetSheet final : public Sheet
{
public:
    WidgetSheet();
    ~WidgetSheet() override;

    juce::String getName() const override { return "widgets"; }
    juce::Rectangle<int> layOut (const SheetContext& context) override;
    void draw (juce::Graphics& g, const SheetContext& context) override;
    bool scalesItself() const override { return true; }
    bool dependsOnLanguage() const override { return true; }

private:
    std::unique_ptr<WidgetStates> states;
};
} // namespace velqo::tools::render
