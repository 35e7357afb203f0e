/*
 * Renders pictures to bitmaps as they are added and lays them out when render() is called. add()
 * keeps a labelled cell with a half-size and a full-size strip; render() first places the cells in
 * rows to learn the sheet's size, then draws them at the origins it noted. Both passes measure
 * with getCellSize(), so they agree. Once there is a cell there must be a backdrop, as drawCell()
 * divides by their number.
 */
#include "ContactSheet.h"

namespace velqo::tools
{
namespace
{
    constexpr int gap = 8;
    constexpr int labelHeight = 16;
    constexpr int largestRendition = 640;

    const juce::Colour sheetColour { 0xff808080 };
    const juce::Colour labelColour { 0xff000000 };

    /** The frames a knob shows at the values 0, 0.25, 0.5, 0.75 and 1. */
    std::vector<int> framesToShow (int frameCount)
    {
        // A still picture is shown once, not five times.
        if (frameCount == 1)
            return { 0 };

        std::vector<int> frames;

        // The strip starts at 0.625 of its length, covers three quarters of it and wraps past the
        // end. With 100 frames the start is 62 and the sweep 75, which gives the frames 62, 80,
        // 99, 18 and 37.
        for (const auto value : { 0.0, 0.25, 0.5, 0.75, 1.0 })
            frames.push_back (((int) (0.625 * frameCount) + (int) ((int) (0.75 * frameCount) * value)) % frameCount);

        return frames;
    }

    /** The frames side by side at the given scale, shrunk further when wider than the sheet allows. */
    juce::Image makeRendition (const SvgPicture& picture, float scale)
    {
        const auto frames = framesToShow (picture.getFrameCount());
        // Five frames of 200 pixels at scale 1 need 1000 + 4 * 8 = 1032, so they shrink by 640 /
        // 1032 to 124 each. The gaps keep their 8 pixels.
        const auto fit = juce::jmin (1.0f, (float) largestRendition
                                               / ((float) picture.getFrameWidth() * scale * (float) frames.size()
                                                  + (float) (gap * (int) (frames.size() - 1))));
        std::vector<juce::Image> images;

        for (const auto frame : frames)
        {
            // The 1x rendition is the 2x picture scaled down, as the editor draws it.
            const auto full = picture.renderFrame (frame, 1.0f);
            // At least one pixel, as an image cannot have a zero size.
            const auto width = juce::jmax (1, juce::roundToInt ((float) full.getWidth() * scale * fit));
            const auto height = juce::jmax (1, juce::roundToInt ((float) full.getHeight() * scale * fit));
            images.push_back (full.rescaled (width, height, juce::Graphics::highResamplingQuality));
        }

        auto width = gap * ((int) images.size() - 1);

        for (const auto& image : images)
            width += image.getWidth();

        // Cleared to transparent, so the backdrop shows between the frames.
        juce::Image strip (juce::Image::ARGB, width, images.front().getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (strip);
        auto x = 0;

        for (const auto& image : images)
        {
            g.drawImageAt (image, x, 0);
            x += image.getWidth() + gap;
        }

        return strip;
    }

    juce::Image tinted (const juce::Image& image, juce::Colour tint)
    {
        // JUCE images share their pixels when copied: without a real copy the tint would also
        // colour the stored strip, which other backdrops still need.
        auto copy = image.createCopy();
        const juce::Image::BitmapData pixels (copy, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                pixels.setPixelColour (x, y, tint.withAlpha (pixels.getPixelColour (x, y).getAlpha()));

        return copy;
    }
} // namespace

ContactSheet::ContactSheet (std::vector<Backdrop> backdropsToUse, int maximumWidthToUse)
    : backdrops (std::move (backdropsToUse)), maximumWidth (maximumWidthToUse)
{
}

void ContactSheet::add (const juce::String& name, const SvgPicture& picture)
{
    auto label = name + "  " + juce::String (picture.getFrameWidth()) + "x" + juce::String (picture.getFrameHeight());

    if (picture.getFrameCount() > 1)
        label << " x" << picture.getFrameCount();

    // Rendered here, so the cell keeps no reference to the picture.
    cells.push_back ({ label, { makeRendition (picture, 0.5f), makeRendition (picture, 1.0f) } });
}

juce::Point<int> ContactSheet::getCellSize (const Cell& cell) const
{
    auto width = 0;
    auto height = 0;

    for (const auto& rendition : cell.renditions)
    {
        // Two square renditions of 50 and 100 pixels give a width of 66 + 116 = 182 and a row of
        // 116; on two backdrops the cell is 2 * 116 + 16 = 248 high.
        width += rendition.getWidth() + 2 * gap;
        height = juce::jmax (height, rendition.getHeight() + 2 * gap);
    }

    width = juce::jmax (width, juce::Font (12.0f).getStringWidth (cell.label) + gap);
    return { width, height * (int) backdrops.size() + labelHeight };
}

void ContactSheet::drawCell (juce::Graphics& g, const Cell& cell, juce::Point<int> origin) const
{
    const auto size = getCellSize (cell);
    // Undoes the sum in getCellSize() without a remainder: (248 - 16) / 2 = 116.
    const auto rowHeight = (size.y - labelHeight) / (int) backdrops.size();

    for (size_t row = 0; row < backdrops.size(); ++row)
    {
        const auto& backdrop = backdrops[row];
        const auto top = origin.y + (int) row * rowHeight;
        g.setColour (backdrop.background);
        g.fillRect (origin.x, top, size.x, rowHeight);

        auto x = origin.x + gap;

        for (const auto& rendition : cell.renditions)
        {
            const auto& shown = backdrop.tint.has_value() ? tinted (rendition, *backdrop.tint) : rendition;
            g.drawImageAt (shown, x, top + gap);
            x += rendition.getWidth() + 2 * gap;
        }
    }

    g.setColour (labelColour);
    g.setFont (12.0f);
    g.drawText (cell.label, origin.x + 2, origin.y + size.y - labelHeight, size.x - 4, labelHeight, juce::Justification::centredLeft);
}

juce::Image ContactSheet::render() const
{
    // Flow layout: cells left to right, a new row when the next one would not fit.
    std::vector<juce::Point<int>> origins;
    juce::Point<int> cursor { gap, gap };
    auto rowHeight = 0;
    auto width = 1;

    for (const auto& cell : cells)
    {
        const auto size = getCellSize (cell);

        // The first test lets a cell wider than the sheet stand alone in its row instead of
        // leaving an empty row above it.
        if (cursor.x > gap && cursor.x + size.x > maximumWidth)
            cursor = { gap, cursor.y + rowHeight + gap };

        // A new row starts from its first cell's height, after the line above has used the old
        // one.
        rowHeight = cursor.x == gap ? size.y : juce::jmax (rowHeight, size.y);
        origins.push_back (cursor);
        cursor.x += size.x + gap;
        width = juce::jmax (width, cursor.x);
    }

    // The cursor already includes the right margin. Without cells this is still a valid image, 1 x
    // 16.
    juce::Image sheet (juce::Image::RGB, width, cursor.y + rowHeight + gap, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (sheetColour);

    for (size_t i = 0; i < cells.size(); ++i)
        drawCell (g, cells[i], origins[i]);

    return sheet;
}
} // namespace velqo::tools
