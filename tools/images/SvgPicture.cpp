/*
 * Turns an SVG file into a raster picture, or into a strip of frames set side by side. The
 * constructor checks the parsed document and keeps it only when every check has passed, so
 * rendering needs a valid picture. For each frame a copy of the document is rewritten to the
 * frame's angle, parsed into a drawable, drawn with a margin and cropped. The kept document is not
 * changed by this, so frames can be rendered in any order and at any scale.
 */
#include "SvgPicture.h"

#include <cmath>

namespace velqo::tools
{
namespace
{
    const juce::Identifier framesAttribute { "data-frames" };
    const juce::Identifier frameAttribute { "data-frame" };

    // Anything but four numbers counts as no view box. Text such as "0,0, 8 8" leaves an empty
    // token between comma and space, which has to go before counting.
    juce::Rectangle<float> parseViewBox (const juce::XmlElement& svg, float width, float height)
    {
        juce::StringArray numbers;
        numbers.addTokens (svg.getStringAttribute ("viewBox"), ", ", "");
        numbers.removeEmptyStrings();

        if (numbers.size() != 4)
            return { width, height };

        return { numbers[0].getFloatValue(), numbers[1].getFloatValue(), numbers[2].getFloatValue(), numbers[3].getFloatValue() };
    }

    // Turn 0 is twelve o'clock and turns run clockwise, as y points down: a quarter turn has sine
    // 1 and cosine 0, the point right of the centre.
    juce::Point<float> pointAtTurn (juce::Point<float> centre, float radius, double turn)
    {
        const auto angle = juce::MathConstants<double>::twoPi * turn;
        return { centre.x + radius * (float) std::sin (angle), centre.y - radius * (float) std::cos (angle) };
    }

    juce::String number (float value) { return juce::String (value, 3); }

    /** The clockwise arc from the turn 'from' to the turn 'to', as SVG path data;
        empty when 'to' lies outside the span after 'from' or on 'from' itself. */
    juce::String arcPath (juce::Point<float> centre, float radius, double from, double span, double to)
    {
        // Removing the whole turns carries arcs past twelve o'clock: from 0.625 to 0.125 is -0.5,
        // which becomes 0.5.
        auto covered = to - from;
        covered -= std::floor (covered);

        // The tolerance keeps a frame exactly at the end of the span in spite of rounding. A full
        // turn wraps to 0 and so gives no arc.
        if (covered <= 1.0e-6 || covered > span + 1.0e-6)
            return {};

        const auto start = pointAtTurn (centre, radius, from);
        const auto end = pointAtTurn (centre, radius, to);
        // The large-arc flag is needed beyond half a turn, or the shorter way round would be
        // drawn; the sweep flag 1 means clockwise.
        return "M " + number (start.x) + " " + number (start.y) + " A " + number (radius) + " " + number (radius) + " 0 "
               + (covered > 0.5 ? "1" : "0") + " 1 " + number (end.x) + " " + number (end.y);
    }

    // Visits an element before its children, so the visitor may change attributes but should leave
    // the child list alone.
    template <typename Visit>
    void forEachElement (juce::XmlElement& element, Visit&& visit)
    {
        visit (element);

        for (auto* child : element.getChildIterator())
            forEachElement (*child, visit);
    }
} // namespace

SvgPicture::SvgPicture (const juce::File& source)
{
    auto parsed = juce::parseXML (source);

    if (parsed == nullptr || ! parsed->hasTagNameIgnoringNamespace ("svg"))
    {
        error = "not an SVG document";
        return;
    }

    // Reads the leading digits, so "16px" gives 16; a missing attribute gives 0 and fails the
    // check below.
    frameWidth = parsed->getStringAttribute ("width").getIntValue();
    frameHeight = parsed->getStringAttribute ("height").getIntValue();
    frameCount = parsed->getIntAttribute (framesAttribute, 1);

    if (frameWidth < 1 || frameHeight < 1)
    {
        error = "the root needs width and height in pixels";
        return;
    }

    if (frameCount < 1 || (frameCount > 1 && frameWidth != frameHeight))
    {
        error = "a film strip needs a frame count of at least 1 and square frames";
        return;
    }

    // drawFrame does the stretching itself and needs the parser to add no placement of its own.
    if (parsed->hasAttribute ("preserveAspectRatio"))
    {
        error = "preserveAspectRatio is not supported: the view box is stretched onto width x height";
        return;
    }

    viewBox = parseViewBox (*parsed, (float) frameWidth, (float) frameHeight);

    // drawFrame divides by the width and height of the view box.
    if (viewBox.isEmpty())
    {
        error = "the view box is empty";
        return;
    }
    // Set last, because isValid tests this pointer alone.
    document = std::move (parsed);
}

juce::Image SvgPicture::render() const
{
    // A software image is drawn by JUCE's own renderer instead of the platform's.
    juce::Image image (juce::Image::ARGB, frameWidth * frameCount, frameHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // Over a transparent image the frames are copied exactly.
    for (int frame = 0; frame < frameCount; ++frame)
        g.drawImageAt (renderFrame (frame, 1.0f), frame * frameWidth, 0);

    return image;
}

juce::Image SvgPicture::renderFrame (int frame, float scale) const
{
    // At least one pixel each way, however small the scale.
    const auto width = juce::jmax (1, juce::roundToInt ((float) frameWidth * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) frameHeight * scale));

    // JUCE's renderer covers the pixels along the right and bottom edge of its
    // clip region not quite fully, so the frame is drawn with a margin around
    // it that is cut off afterwards: full-bleed pictures stay opaque.
    constexpr int margin = 1;
    juce::Image padded (juce::Image::ARGB, width + 2 * margin, height + 2 * margin, true, juce::SoftwareImageType());
    {
        juce::Graphics g (padded);
        drawFrame (g, frame, juce::Rectangle<int> (margin, margin, width, height).toFloat());
    }

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Shifting back by the margin crops it: a 9 x 7 frame is drawn at 1, 1 in an 11 x 9 image and
    // lands at 0, 0.
    g.drawImageAt (padded, -margin, -margin);
    return image;
}

std::unique_ptr<juce::XmlElement> SvgPicture::makeFrameDocument (int frame) const
{
    auto copy = std::make_unique<juce::XmlElement> (*document);

    // A single picture is returned as it is; its data-frame marks have no effect.
    if (frameCount == 1)
        return copy;

    // Frame 1 of 4 stands at 0.25; the last frame stops one step short of the full turn.
    const auto turn = (double) frame / (double) frameCount;
    const auto defaultCentre = viewBox.getCentre();

    forEachElement (*copy, [&] (juce::XmlElement& element) {
        const auto kind = element.getStringAttribute (frameAttribute);
        const juce::Point<float> centre { (float) element.getDoubleAttribute ("data-cx", defaultCentre.x),
                                          (float) element.getDoubleAttribute ("data-cy", defaultCentre.y) };

        if (kind == "rotate")
        {
            // SVG applies a transform list from right to left, so with the rotation in front the
            // element's own transform acts first and the finished shape is turned.
            const auto rotation = "rotate(" + number ((float) (turn * 360.0)) + " " + number (centre.x) + " " + number (centre.y) + ")";
            element.setAttribute ("transform", (rotation + " " + element.getStringAttribute ("transform")).trim());
        }
        else if (kind == "arc")
        {
            // Replaces whatever path was there. Outside the span the data is empty and the element
            // draws nothing; without data-span the span is a full turn.
            element.setAttribute ("d", arcPath (centre, (float) element.getDoubleAttribute ("data-r"), element.getDoubleAttribute ("data-from"),
                                                element.getDoubleAttribute ("data-span", 1.0), turn));
        }
    });

    return copy;
}

void SvgPicture::drawFrame (juce::Graphics& g, int frame, juce::Rectangle<float> area) const
{
    const auto drawable = juce::Drawable::createFromSVG (*makeFrameDocument (frame));

    // Nothing is drawn in this case, so renderFrame returns a transparent frame.
    if (drawable == nullptr)
        return;

    // The parser leaves the elements in view box units (there is no
    // preserveAspectRatio): the view box is stretched onto the frame.
    const auto placement = juce::AffineTransform::translation (-viewBox.getX(), -viewBox.getY())
                               .scaled (area.getWidth() / viewBox.getWidth(), area.getHeight() / viewBox.getHeight())
                               .translated (area.getX(), area.getY());
    // With a view box of 10 10 3 2 and a 30 x 10 area at 1, 1, the corner 13, 12 moves to 3, 2,
    // scales to 30, 10 and ends at 31, 11.
    drawable->draw (g, 1.0f, placement);
}
} // namespace velqo::tools
