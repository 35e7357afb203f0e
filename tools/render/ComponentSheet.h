#pragma once

#include "Sheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velqo::tools::render
{
/** A sheet that is one component laid out at the GUI scale, as an editor
    shows it: made for each skin, scale and language, painted offscreen once
    and destroyed. Subclasses only make the component (widget sheets, whole
    editors). */
class ComponentSheet : public Sheet
{
public:
    juce::Rectangle<int> layOut (const SheetContext& context) final;
    void draw (juce::Graphics& g, const SheetContext& context) final;
    bool scalesItself() const final { return true; }
    bool dependsOnLanguage() const override { return true; }

protected:
    /** The component for the context, at its size on the device; null draws
        an empty sheet. The context's skin is current and its scale stored. */
    virtual std::unique_ptr<juce::Component> makeComponent (const SheetContext& context) = 0;

private:
    std::unique_ptr<juce::Component> component;
};
} // namespace velqo::tools::render
