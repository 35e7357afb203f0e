#pragma once

#include "Sheet.h"

#include "gui/resources/ResourceRegistry.h"

namespace velqo::tools::render
{
/** Every image key of the current skin, in key order: each picture as the
    skin gives it (getSkinImage), at its size on screen (half its pixel size
    at GUI scale 1: the pictures are drawn for scale 2), on the skin's "bg"
    colour, with its key, its resource and its pixel size. Film strips show
    the frames a knob shows at the values 0, 0.25, 0.5, 0.75 and 1; icons
    (pictures up to 256 pixels a side that are no panel backgrounds) are
    shown again tinted with the skin's "icon_colour", as widgets tint them. */
class ImageSheet final : public Sheet
{
public:
    juce::String getName() const override { return "images"; }
    juce::Rectangle<int> layOut (const SheetContext& context) override;
    void draw (juce::Graphics& g, const SheetContext& context) override;

    /** Whether a key's picture is a film strip of square frames. */
    static bool isFilmStrip (std::string_view key, std::string_view resource);

    /** Whether a picture is an icon that widgets may tint. */
    static bool isIcon (const juce::String& resource, const juce::Image& image);

    /** The frame a knob shows for a value (0..1) of a strip of that many frames. */
    static int getKnobFrame (int numFrames, double value);

private:
    struct Cell
    {
        std::string key;
        juce::String resource;
        juce::Image image;
        juce::Image tinted;                ///< not for a film strip
        std::vector<juce::Image> frames;   ///< a film strip's, else empty
        juce::Rectangle<int> bounds;       ///< on the sheet
        juce::Point<int> pictureSize;      ///< one picture or frame, on screen at scale 1
    };

    static constexpr int captionHeight = 46;
    static constexpr std::string_view tintKey = "icon_colour";
    static constexpr int minimumWidth = 120;

    std::vector<Cell> cells;
    juce::Colour background;
    juce::String title;
};
} // namespace velqo::tools::render
