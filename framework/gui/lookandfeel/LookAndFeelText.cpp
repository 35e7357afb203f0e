/*
 * Draws labels, button backgrounds and captions, text editors and tooltips in the skin's style.
 * JUCE calls these methods when it measures or paints a component, and they read the shared scale,
 * fonts and colours of the look-and-feel without changing them. A tooltip takes two separate
 * calls, one to size its window and one to paint it, and both build their text through the same
 * layout helper so that the line breaks agree.
 */
#include "gui/lookandfeel/LookAndFeel.h"

#include "core/state/Identifiers.h"
#include "gui/components/ImageButton.h"
#include "gui/components/ToggleButton.h"
#include "gui/skins/ScaledImages.h"
#include "gui/utilities/ComponentProperties.h"

#include <cmath>

namespace velqo::gui
{
namespace
{
    // An unset family falls back to JUCE's default sans-serif name, so the label and tooltip fonts
    // can be built without a configured family.
    juce::String familyOrDefault (const juce::String& family)
    {
        return family.isNotEmpty() ? family : juce::Font::getDefaultSansSerifFontName();
    }
} // namespace

//==============================================================================
void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While editing, the label's text editor shows the text; drawing it here too would put a
    // second copy behind it. The background above is still filled.
    if (label.isBeingEdited())
        return;

    const auto font = getLabelFont (label);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    auto text = getDisplayText (label.getText());

    // A combo box shows its current choice through a child label, so the prefix is looked up on
    // the label's parent. A prefix that is not a string counts as empty, and prefix and text each
    // go through getDisplayText before they are joined.
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
    {
        const auto prefix = utilities::getPropertyValue (*box, velqo::prefix);
        text = getDisplayText (prefix.isString() ? prefix.toString() : juce::String()) + text;
    }

    g.setColour (textColour);
    g.setFont (font);
    // The line limit is how many whole font heights fit the area, but at least one: 50 pixels at
    // font height 20 give 2 lines, and 15 pixels give 0, raised to 1.
    g.drawFittedText (text, area, label.getJustificationType(),
                      std::max (1, static_cast<int> (static_cast<float> (area.getHeight()) / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the style flags, such as bold, come from the label's own font; its family and size are
    // replaced by the main font's.
    return juce::Font (familyOrDefault (mainFontFamily), mainFontHeight * scale, label.getFont().getStyleFlags());
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Only a button joined to a neighbour on some edge gets a background; a free-standing one is
    // left without fill or outline.
    if (button.getConnectedEdgeFlags() == 0)
        return;

    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed is tested first because a pressed button is usually highlighted as well, and the
    // stronger contrast must win.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    const auto left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    const auto corner = 6.0f * scale;

    juce::Path path;
    // A corner is rounded only when neither edge meeting there is connected: a button joined on
    // its left gets two square left corners and two round right ones. The half-pixel inset keeps a
    // one-pixel stroke, centred on the path, inside the button at scale 1.
    path.addRoundedRectangle (0.5f, 0.5f, static_cast<float> (button.getWidth()) - 1.0f, static_cast<float> (button.getHeight()) - 1.0f,
                              corner, corner, ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (colour);
    g.fillPath (path);
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.strokePath (path, juce::PathStrokeType (scale));
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The button's height caps the font: a button 20 pixels high allows at most 12, whatever the
    // scale asks for.
    return juce::Font (std::min (mainFontHeight * scale, 0.6f * static_cast<float> (buttonHeight)));
}

void LookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    if (dynamic_cast<components::ImageButton*> (&button) != nullptr)
        return;

    const auto bounds = button.getLocalBounds().toFloat();

    // Inside a ToggleButton the state picture is skipped, but the caption further down can still
    // be drawn.
    if (dynamic_cast<components::ToggleButton*> (button.getParentComponent()) == nullptr)
    {
        // Image drawing follows the context's current opacity, so it is reset before the picture
        // is drawn.
        g.setOpacity (1.0f);
        const auto on = button.getToggleState();
        drawImageStretched (g, on ? buttonOn : buttonOff, bounds, on ? "button_on:" : "button_off:");
    }

    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;

    // The caption takes a quarter of the button's height, capped at the main font height, here
    // without the scale. A height of 40 asks for 10.
    const auto height = std::min (static_cast<int> (std::nearbyint (0.25f * static_cast<float> (button.getHeight()))),
                                  static_cast<int> (mainFontHeight));

    // Very low buttons round to nothing: a height of 1 gives 0.25, hence 0, and no caption is
    // drawn.
    if (height <= 0)
        return;

    const auto colour = button.findColour (button.getToggleState() ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId)
                            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f);
    g.setFont (mainFont.withHeight (static_cast<float> (height)));
    g.setColour (colour);
    g.drawFittedText (getDisplayText (button.getButtonText()), 2, 2, button.getWidth() - 4, button.getHeight() - 4,
                      juce::Justification::centred, 1);
}

//==============================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (textEditorBg);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 4.0f * scale);
}

// Deliberately empty, as overriding it replaces the base class's outline: a text editor shows just
// its rounded background.
void LookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

//==============================================================================
juce::TextLayout LookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    // The clamp keeps the font height positive and bounded even at an extreme scale.
    attributed.append (text, juce::Font (familyOrDefault (tooltipFontFamily), "Bold", std::clamp (tooltipFontHeight * scale, 0.1f, 10000.0f)),
                       colour);

    juce::TextLayout layout;
    // 400 scaled pixels is the widest a line may get; longer text wraps into lines of similar
    // length.
    layout.createLayoutWithBalancedLineLengths (attributed, 400.0f * scale);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> position, juce::Rectangle<int> parentArea)
{
    const auto s = scale;
    // The colour does not affect the measurement, so any would do here.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const auto width = static_cast<int> (layout.getWidth() + s * tooltipFontHeight);
    const auto height = static_cast<int> (layout.getHeight() + 6.0f * s);

    // The tip opens towards the roomier half of the parent. At scale 1, in a parent spanning 0 to
    // 1000, a 200-wide tip for position 600 starts at 600 - 12 - 200 = 388, and one for position
    // 300 starts at 324. The vertical placement works the same way with gaps of 6.
    const auto x = position.x > parentArea.getX() + parentArea.getWidth() / 2 ? position.x - static_cast<int> (12.0f * s) - width
                                                                               : position.x + static_cast<int> (24.0f * s);
    const auto y = position.y > parentArea.getY() + parentArea.getHeight() / 2 ? position.y - static_cast<int> (6.0f * s) - height
                                                                                : position.y + static_cast<int> (6.0f * s);

    // Near an edge the offsets can still push the tip outside, so it is moved back into the parent
    // area.
    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto s = scale;
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f * s);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The stroke is centred on its path, so insetting by one line width keeps the whole outline
    // inside the window.
    g.drawRoundedRectangle (bounds.reduced (s), 5.0f * s, s);

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}
} // namespace velqo::gui
