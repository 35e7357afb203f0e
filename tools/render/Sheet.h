#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>
#include <vector>

namespace velqo::tools::render
{
/** What one sheet is drawn for: a product, one of its skins (current while
    the sheet draws) and a GUI scale. */
struct SheetContext
{
    juce::String product;
    std::string skin;
    float scale = 1.0f;
};

/** One kind of contact sheet ("images" today; widgets and whole editors
    join later). A sheet lays itself out at GUI scale 1 in unscaled pixels;
    the tool draws that layout at each scale, as an editor at that GUI scale
    would show it on a screen of that density. */
class Sheet
{
public:
    virtual ~Sheet() = default;

    /** The name used on the command line and in file names. */
    virtual juce::String getName() const = 0;

    /** The sheet's size at scale 1 for the current skin. */
    virtual juce::Rectangle<int> layOut (const SheetContext& context) = 0;

    /** Draws what layOut placed, in unscaled pixels (the graphics context
        carries the scale). */
    virtual void draw (juce::Graphics& g, const SheetContext& context) = 0;
};

using Sheets = std::vector<std::unique_ptr<Sheet>>;

/** The sheet as a picture at its context's scale. */
juce::Image renderSheet (Sheet& sheet, const SheetContext& context);
} // namespace velqo::tools::render
