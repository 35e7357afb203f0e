/*
 * Builds a contact sheet of the skin's images. Laying out loads each picture, sorts it into film
 * strip, icon or plain picture, and stores it in a cell with its size and place. Drawing works
 * from these cells and the stored title and background alone, so it needs a layout for the same
 * skin first.
 */
#include "ImageSheet.h"

#include "CellFlow.h"

#include "gui/skins/SkinAccess.h"

namespace velqo::tools::render
{
namespace
{
    constexpr int sheetWidth = 1700;
    constexpr double knobValues[] { 0.0, 0.25, 0.5, 0.75, 1.0 };

    void drawChecks (juce::Graphics& g, juce::Rectangle<int> area)
    {
        // Behind the picture, so that transparent parts show as such.
        g.setColour (juce::Colour (0x18808080));
        // Squares are 8 pixels wide and 16 apart, with every second row shifted by 8: one row
        // starts at 0, 16, 32, the next at 8, 24, 40. The intersection cuts those that would stick
        // out of the area.
        for (int y = area.getY(); y < area.getBottom(); y += 8)
            for (int x = area.getX() + ((y - area.getY()) / 8 % 2) * 8; x < area.getRight(); x += 16)
                g.fillRect (juce::Rectangle<int> (x, y, 8, 8).getIntersection (area));
    }
} // namespace

bool ImageSheet::isFilmStrip (std::string_view key, std::string_view resource)
{
    // Judges by name only; layOut also checks the shape before it cuts frames.
    return key.find ("knob") != std::string_view::npos || key == "modulation_indicator"
           || resource.find ("knob") != std::string_view::npos || resource == "modulation_indicator_png";
}

bool ImageSheet::isIcon (const juce::String& resource, const juce::Image& image)
{
    // Backgrounds, panels and logos are shown as they are.
    return image.getWidth() <= 256 && image.getHeight() <= 256 && ! resource.startsWith ("bg_");
}

int ImageSheet::getKnobFrame (int numFrames, double value)
{
    // Also keeps the modulo below from dividing by zero.
    if (numFrames < 1)
        return 0;

    // Value 0 at half past seven, value 1 at half past four: three quarters of
    // a turn clockwise from 0.625 of the strip.
    const auto start = static_cast<int> (0.625 * numFrames);
    const auto span = static_cast<int> (-0.75 * numFrames);
    // With 128 frames, start is 80 and span is -96, so value 0 gives frame 80, 0.5 gives 128,
    // which wraps to 0, and 1 gives 176, which wraps to 48. Adding numFrames before the second
    // modulo keeps a negative index in range.
    const auto index = start - static_cast<int> (static_cast<float> (span) * static_cast<float> (value));
    return ((index % numFrames) + numFrames) % numFrames;
}

juce::Rectangle<int> ImageSheet::layOut (const SheetContext& context)
{
    // The same sheet can be laid out again for another skin or scale, so the old cells must go.
    cells.clear();
    background = gui::getSkinColour ("bg");
    title = context.product + "  " + juce::String (context.skin) + "  images  " + juce::String (context.scale) + "x";

    const auto skin = gui::findSkin (context.skin).value_or (gui::Skin {});
    CellFlow flow (sheetWidth);

    for (const auto& [key, id] : skin.images)
    {
        Cell cell;
        cell.key = key;
        cell.resource = juce::String (std::string (gui::getResourceName (id)));
        cell.image = gui::getSkinImage (key);

        const auto height = cell.image.getHeight();
        // A strip needs room for at least two square frames: 640 x 64 is a strip of ten, while a
        // 64 x 64 knob picture is shown whole. The height test also protects the division below.
        const auto strip = isFilmStrip (key, cell.resource.toStdString()) && height > 0 && cell.image.getWidth() >= 2 * height;

        if (strip)
            for (const auto value : knobValues)
                cell.frames.push_back (gui::getFilmstripFrame (getKnobFrame (cell.image.getWidth() / height, value), cell.image, key));
        else if (isIcon (cell.resource, cell.image))
            cell.tinted = gui::getSkinImage (key, tintKey);

        const auto& shown = strip ? cell.frames.front() : cell.image;
        // Halves the pixel size but keeps at least one pixel a side. A strip's size is that of its
        // first frame, which exists because five are pushed.
        cell.pictureSize = { std::max (1, shown.getWidth() / 2), std::max (1, shown.getHeight() / 2) };

        const auto count = strip ? static_cast<int> (cell.frames.size()) : (cell.tinted.isValid() ? 2 : 1);
        // Pictures stand 4 pixels apart inside a 4 pixel margin: five frames of 40 need 5 * 40 + 4
        // * 4 = 216, and 224 with the margins.
        const auto picturesWidth = count * cell.pictureSize.x + (count - 1) * 4;
        cell.bounds = flow.place ({ std::max (minimumWidth, picturesWidth + 8), cell.pictureSize.y + 8 + captionHeight });
        cells.push_back (std::move (cell));
    }

    return flow.getBounds();
}

void ImageSheet::draw (juce::Graphics& g, const SheetContext&)
{
    g.fillAll (juce::Colour (0xff3a3a3a));
    drawTitle (g, title, sheetWidth);

    for (const auto& cell : cells)
    {
        const auto pictures = cell.bounds.withTrimmedBottom (captionHeight);
        g.setColour (background);
        g.fillRect (pictures);

        // A strip shows its frames, an icon the original and then its tinted copy, anything else
        // the original alone. Copying a juce::Image shares its pixels.
        auto shown = cell.frames;
        if (shown.empty())
            shown = cell.tinted.isValid() ? std::vector<juce::Image> { cell.image, cell.tinted } : std::vector<juce::Image> { cell.image };
        auto x = pictures.getX() + 4;

        for (const auto& picture : shown)
        {
            const juce::Rectangle<int> place (x, pictures.getY() + 4, cell.pictureSize.x, cell.pictureSize.y);
            drawChecks (g, place);
            g.setOpacity (1.0f);   // images are drawn with the current colour's alpha
            g.drawImage (picture, place.toFloat(), juce::RectanglePlacement::stretchToFit);
            x += cell.pictureSize.x + 4;
        }

        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawRect (pictures, 1);

        auto size = juce::String (cell.image.getWidth()) + " x " + juce::String (cell.image.getHeight()) + " px";
        if (cell.tinted.isValid())
            size << ", then tinted";
        else if (! cell.frames.empty())
            size << ", " << juce::String (cell.image.getWidth() / std::max (1, cell.image.getHeight())) << " frames";

        // The caption has 44 pixels left after the gap of 2, and its three lines take 15 + 14 + 14
        // = 43; another line needs a larger captionHeight.
        auto caption = cell.bounds.withTop (pictures.getBottom() + 2);
        g.setColour (juce::Colours::white);
        g.setFont (getCaptionFont (13.0f));
        g.drawText (juce::String (cell.key), caption.removeFromTop (15), juce::Justification::centredLeft, true);
        g.setColour (juce::Colours::lightgrey);
        g.setFont (getCaptionFont (11.0f));
        g.drawText (cell.resource, caption.removeFromTop (14), juce::Justification::centredLeft, true);
        g.drawText (size, caption.removeFromTop (14), juce::Justification::centredLeft, true);
    }
}
} // namespace velqo::tools::render
