#pragma once

#include "gui/utilities/Language.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velqo::tools::render
{
/** What one sheet is drawn for: a product, one of its skins (current while
    the sheet draws), a GUI scale (stored as the process's) and a tooltip
    language (installed). */
struct SheetContext
{
    juce::String product;
    std::string skin;
    float scale = 1.0f;
    gui::Language language = gui::Language::English;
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

    /** The sheet's size at scale 1 for the current skin; for a sheet that
        scales itself, its size at the context's scale. */
    virtual juce::Rectangle<int> layOut (const SheetContext& context) = 0;

    /** Draws what layOut placed, in unscaled pixels (the graphics context
        carries the scale), or in pixels at the scale for a sheet that scales
        itself. */
    virtual void draw (juce::Graphics& g, const SheetContext& context) = 0;

    /** Widgets lay themselves out at the GUI scale, as in an editor, instead
        of being drawn at scale 1 and magnified. */
    virtual bool scalesItself() const { return false; }

    /** Whether the sheet shows texts, and so is drawn once per language. */
    virtual bool dependsOnLanguage() const { return false; }
};

using Sheets = std::vector<std::unique_ptr<Sheet>>;

/** Makes a product's own sheets, once JUCE runs. */
using SheetFactory = std::function<Sheets()>;

/** The sheet as a picture at its context's scale. */
juce::Image renderSheet (Sheet& sheet, const SheetContext& context);
} // namespace velqo::tools::render
