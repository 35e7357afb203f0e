/*
 * Measures and paints popup menus and combo boxes through JUCE's look-and-feel callbacks. Item
 * measuring and item painting start from the same menu font and the same display text, so a change
 * to one has to be carried over to the other. For combo boxes a single property check decides both
 * whether the arrow is painted and how the label is laid out.
 */
#include "gui/lookandfeel/LookAndFeel.h"

#include "core/state/Identifiers.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

#include <cmath>

namespace velqo::gui
{
namespace
{
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4.
    int roundedEven (float value) noexcept
    {
        return static_cast<int> (std::nearbyint (value));
    }

    bool drawsArrow (const juce::Component& box)
    {
        return utilities::getBoolProperty (box, velqo::drawArrow, true);
    }
} // namespace

//==============================================================================
int LookAndFeel::getMenuWindowFlags()
{
    return 0;
}

int LookAndFeel::getPopupMenuBorderSize()
{
    // With no border, items reach the window edge; drawPopupMenuItem makes its own one pixel
    // margin.
    return 0;
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (menuOpen);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 4.0f * scale);
}

void LookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options&)
{
    drawPopupMenuBackground (g, width, height);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return juce::Font (mainFontHeight * scale);
}

void LookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                        int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&)
{
    if (isSeparator)
    {
        idealWidth = static_cast<int> (50.0f * scale);
        // Half the standard height, or 10 if none is given, times the scale: a standard height of
        // 24 at scale 2 gives 24, and none gives 20.
        idealHeight = static_cast<int> (scale * (standardMenuItemHeight > 0 ? static_cast<float> (standardMenuItemHeight) / 2.0f : 10.0f));
        return;
    }

    const auto font = getPopupMenuFont();
    // A font 20 high asks for 26, and a larger standard height wins. drawPopupMenuItem divides by
    // the same 1.3 to limit its font. The height has to be known first, because the width below is
    // built on it.
    idealHeight = std::max (standardMenuItemHeight, roundedEven (1.3f * font.getHeight()));
    idealWidth = static_cast<int> (std::ceil (font.getStringWidthFloat (getDisplayText (text)))) + 2 * idealHeight;
}

juce::Component* LookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        auto line = area.reduced (5, 0);
        // Leaves the middle row on top for the one pixel line: of a height of 9, 4 rows are
        // removed and the fifth is filled.
        line.removeFromTop (roundedEven (0.5f * static_cast<float> (line.getHeight()) - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (getSkinColour ("menu_highlight"));
        g.fillRoundedRectangle (r.toFloat(), 4.0f * scale);
    }

    // The side margin is a twentieth of the width, up to 5 pixels, so narrow menus keep more room
    // for text: a width of 60 gives 3.
    r.reduce (std::min (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    const auto maximumHeight = static_cast<float> (r.getHeight()) / 1.3f;

    // The font only ever shrinks to fit the row. A row 28 high leaves 26 after the margin, which
    // allows a font of 20.
    if (font.getHeight() > maximumHeight)
        font.setHeight (maximumHeight);

    // This column is taken whether or not there is an icon or tick, so that ticked and unticked
    // texts start at the same place. An icon adds a further gap of half the font limit.
    const auto iconArea = r.removeFromLeft (roundedEven (maximumHeight)).toFloat();
    g.setColour (textColour);

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (roundedEven (0.5f * maximumHeight));
    }
    else if (isTicked)
    {
        // The tick is an arrow in the middle third of the column: in a column 18 wide it is 6 wide
        // and starts 6 in.
        const auto third = iconArea.getWidth() / 3.0f;
        const auto column = iconArea.reduced (0.0f, third);
        g.drawImage (rightArrowSmallTinted, juce::Rectangle<float> (third, third).withPosition (iconArea.getX() + third, column.getCentreY() - third / 2.0f),
                     juce::RectanglePlacement::stretchToFit);
    }

    if (hasSubMenu)
    {
        // Cut off before the text is drawn, so the text can't run under the arrow.
        const auto arrow = r.removeFromRight (std::min (r.getWidth(), r.getHeight()));
        g.drawImage (rightArrowTinted, arrow.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    r.removeFromRight (3);
    g.setColour (menuText.withAlpha (1.0f));
    g.setFont (font);
    g.drawFittedText (getDisplayText (text), r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (getDisplayText (shortcutKeyText), r, juce::Justification::centredRight, true);
    }
}

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto s = scale;
    const auto corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 2.0f * s;
    const auto background = utilities::getPropertyValue (box, velqo::bg_colour);
    // A property that doesn't hold a string falls back to the closed menu colour.
    const auto colourText = background.isString() ? background.toString() : menuClosed.toString();

    g.setColour (juce::Colour::fromString (colourText));
    g.fillRoundedRectangle (box.getLocalBounds().toFloat(), corner);

    if (! drawsArrow (box))
        return;

    // At scale 1, width 100 and height 20, the arrow runs through (73, 8), (80, 13) and (87, 8).
    const auto left = static_cast<float> (width - static_cast<int> (30.0f * s));
    const auto arrowWidth = static_cast<float> (static_cast<int> (20.0f * s));
    const auto middle = static_cast<float> (height / 2);

    juce::Path arrow;
    arrow.startNewSubPath (left + 3.0f * s, middle - 2.0f * s);
    arrow.lineTo (left + arrowWidth / 2.0f, middle + 3.0f * s);
    arrow.lineTo (left + arrowWidth - 3.0f * s, middle - 2.0f * s);

    const auto bounds = arrow.getBounds();
    // Halves the shape about its own centre, so the example spans 76.5 to 83.5. The stroke is
    // applied afterwards and keeps its full thickness.
    arrow.applyTransform (juce::AffineTransform::scale (0.5f, 0.5f, bounds.getCentreX(), bounds.getCentreY()));

    g.setColour (textColour.withAlpha (box.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (arrow, juce::PathStrokeType (1.5f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (drawsArrow (box))
        label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);
    else
        label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);

    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);
}
} // namespace velqo::gui
