#include "gui/skins/PictureSpans.h"

#include <algorithm>

namespace velqo::gui
{
namespace
{
    /** Per column of one band: any pixel not transparent, every pixel opaque. */
    struct ColumnCoverage
    {
        std::vector<bool> shown, opaque;
    };

    ColumnCoverage coverageOf (const juce::Image::BitmapData& pixels, int top, int bottom)
    {
        ColumnCoverage coverage { std::vector<bool> (static_cast<size_t> (pixels.width), false),
                                  std::vector<bool> (static_cast<size_t> (pixels.width), true) };

        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < pixels.width; ++x)
            {
                const auto alpha = pixels.getPixelColour (x, y).getAlpha();
                const auto column = static_cast<size_t> (x);
                coverage.shown[column] = coverage.shown[column] || alpha > 0;
                coverage.opaque[column] = coverage.opaque[column] && alpha == 255;
            }

        return coverage;
    }

    /** Column runs [begin, end) of a band, opaque or blended. */
    struct Run
    {
        int begin, end;
        bool opaque;
    };

    std::vector<Run> runsOf (const ColumnCoverage& coverage, int width)
    {
        std::vector<Run> runs;
        const auto at = [] (const std::vector<bool>& v, int x) { return v[static_cast<size_t> (x)]; };

        for (int x = 0; x < width;)
        {
            if (! at (coverage.shown, x))
            {
                ++x;
                continue;
            }

            // A shown span, closing short transparent gaps.
            auto end = x + 1;

            for (auto next = end; next < width && next - end <= PictureSpans::minimumRun; ++next)
                if (at (coverage.shown, next))
                    end = next + 1;

            // Opaque runs long enough to be worth a part of their own.
            auto start = x;

            for (auto i = x; i < end;)
            {
                if (! at (coverage.opaque, i))
                {
                    ++i;
                    continue;
                }

                auto runEnd = i;

                while (runEnd < end && at (coverage.opaque, runEnd))
                    ++runEnd;

                if (runEnd - i >= PictureSpans::minimumRun)
                {
                    if (i > start)
                        runs.push_back ({ start, i, false });

                    runs.push_back ({ i, runEnd, true });
                    start = runEnd;
                }

                i = runEnd;
            }

            if (end > start)
                runs.push_back ({ start, end, false });

            x = end;
        }

        return runs;
    }
} // namespace

PictureSpans::PictureSpans (const juce::Image& picture)
{
    if (! picture.isValid())
        return;

    if (! picture.hasAlphaChannel())
    {
        parts.push_back ({ picture.getBounds(), true, picture });
        return;
    }

    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    juce::Image copy;

    for (int top = 0; top < pixels.height; top += bandHeight)
    {
        const auto bottom = std::min (pixels.height, top + bandHeight);

        for (const auto& run : runsOf (coverageOf (pixels, top, bottom), pixels.width))
        {
            const juce::Rectangle<int> area (run.begin, top, run.end - run.begin, bottom - top);

            // Runs continuing the band above grow its part.
            const auto above = std::find_if (parts.begin(), parts.end(), [&] (const Part& part)
                                             { return part.area.getBottom() == top && part.area.getX() == area.getX()
                                                      && part.area.getRight() == area.getRight() && part.opaque == run.opaque; });

            if (above != parts.end())
            {
                above->area.setBottom (bottom);
                continue;
            }

            parts.push_back ({ area, run.opaque, {} });
        }
    }

    if (std::any_of (parts.begin(), parts.end(), [] (const Part& part) { return part.opaque; }))
        copy = picture.convertedToFormat (juce::Image::RGB);

    for (auto& part : parts)
        part.pixels = (part.opaque ? copy : picture).getClippedImage (part.area);
}

void PictureSpans::drawAt (juce::Graphics& g, int x, int y) const
{
    for (const auto& part : parts)
        g.drawImageAt (part.pixels, x + part.area.getX(), y + part.area.getY());
}
} // namespace velqo::gui
