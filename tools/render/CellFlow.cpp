/*
 * Places cells with a cursor that moves right until the next one would cross the margin, then
 * drops below the tallest cell of the row; also supplies the caption font and the title drawn in
 * the space kept free at the top.
 */
#include "CellFlow.h"

#include "gui/lookandfeel/EmbeddedTypefaces.h"
#include "gui/skins/SkinAccess.h"

namespace velqo::tools::render
{
juce::Rectangle<int> CellFlow::place (juce::Point<int> size)
{
    // A cell at the left margin stays there even if it is too wide, and getBounds then widens the
    // sheet. In a width of 200, a second cell of 100 would end at 228, past 184, so it wraps.
    if (x > margin && x + size.x > width - margin)
    {
        x = margin;
        y += rowHeight + gap;
        rowHeight = 0;
    }

    const juce::Rectangle<int> cell (x, y, size.x, size.y);
    x += size.x + gap;
    rowHeight = std::max (rowHeight, size.y);
    widest = std::max (widest, cell.getRight());
    return cell;
}

juce::Rectangle<int> CellFlow::getBounds() const
{
    return { 0, 0, std::max (widest + margin, width), y + rowHeight + margin };
}

juce::Font getCaptionFont (float height)
{
    // The skins name their embedded font by family; captions use it too, so
    // that a sheet also shows that the font is there.
    if (const auto typeface = gui::detail::registerEmbeddedTypeface ("Work Sans Medium", gui::getSkinFontFile ("Work Sans Medium")))
        return juce::Font (typeface).withHeight (height);

    return juce::Font (height);
}

void drawTitle (juce::Graphics& g, const juce::String& text, int width, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (getCaptionFont (20.0f));
    g.drawText (text, CellFlow::margin, CellFlow::margin, width - 2 * CellFlow::margin, CellFlow::titleHeight - 12,
                juce::Justification::centredLeft, true);
}
} // namespace velqo::tools::render
