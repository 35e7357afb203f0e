/*
 * Lays out and paints rotary, linear and two-handled sliders from skin pictures and colours.
 * getSliderLayout splits a slider into text box and slider bounds, and the paint callbacks then
 * work in the resulting area. Rotary sliders combine a filmstrip knob, an optional modulation ring
 * and a title, using areas supplied by the slider itself if it has them. Linear sliders stack
 * track, value fill, modulation dot and thumb in that order. Sliders or styles without artwork
 * here are passed on to JUCE's V4 look.
 */
#include "gui/lookandfeel/LookAndFeel.h"

#include "gui/components/DoubleSlider.h"
#include "gui/components/Slider.h"
#include "gui/components/ThumbSlider.h"
#include "gui/skins/ScaledImages.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velqo::gui
{
namespace
{
    int truncated (float value) noexcept
    {
        return static_cast<int> (value);
    }

    /** Round to nearest, a half to the even neighbour. */
    int roundedEven (float value) noexcept
    {
        return static_cast<int> (std::nearbyint (value));
    }

    // Bars and multi-value styles count too. The answer picks the dimension that sets the thumb
    // radius and the axis that getSliderLayout shortens.
    bool isHorizontalStyle (juce::Slider::SliderStyle style) noexcept
    {
        return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar || style == juce::Slider::TwoValueHorizontal
               || style == juce::Slider::ThreeValueHorizontal;
    }

    bool isVerticalStyle (juce::Slider::SliderStyle style) noexcept
    {
        return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical || style == juce::Slider::TwoValueVertical
               || style == juce::Slider::ThreeValueVertical;
    }

    bool isRotaryStyle (juce::Slider::SliderStyle style) noexcept
    {
        return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag || style == juce::Slider::RotaryVerticalDrag
               || style == juce::Slider::RotaryHorizontalVerticalDrag;
    }

    bool isMultiValueStyle (juce::Slider::SliderStyle style) noexcept
    {
        return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical
               || style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;
    }

    /** Frame `index` of a strip, drawn over the area from a copy cut and scaled once. */
    void drawFrame (juce::Graphics& g, const juce::Image& strip, const std::string& key, int index, juce::Rectangle<int> area)
    {
        // The index becomes part of the key below, so that frames of the same strip don't share
        // one scaled picture.
        const auto frame = getFilmstripFrame (index, strip, key);

        if (frame.isValid())
            drawImageStretched (g, frame, area.toFloat(), key + "#" + std::to_string (index));
    }
} // namespace

//==============================================================================
int LookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // Half the size across the direction of travel: a horizontal slider 20 high gives 10. Rotary
    // styles fall into the width branch.
    return isHorizontalStyle (slider.getSliderStyle()) ? truncated (0.5f * static_cast<float> (slider.getHeight()))
                                                       : truncated (0.5f * static_cast<float> (slider.getWidth()));
}

juce::Slider::SliderLayout LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto* framework = dynamic_cast<components::Slider*> (&slider);

    // Areas set by the slider itself take precedence over all the calculation below. A missing
    // text box area becomes an empty rectangle.
    if (framework != nullptr && framework->getKnobArea().has_value())
        return { *framework->getKnobArea(), framework->getTextBoxArea().value_or (juce::Rectangle<int>()) };

    const auto s = scale;
    const auto position = slider.getTextBoxPosition();
    // A framework slider counts as labelled by its title, any other by having a text box.
    const auto labelled = framework != nullptr ? framework->getTranslatedTitle().isNotEmpty() : position != juce::Slider::NoTextBox;
    const auto width = slider.getWidth();
    const auto height = slider.getHeight();
    const auto sideways = position == juce::Slider::TextBoxLeft || position == juce::Slider::TextBoxRight;
    // Space the text box must leave for the slider: 30 scaled pixels of width if it sits at the
    // side, otherwise 12 of height.
    const auto extraWidth = sideways ? truncated (30.0f * s) : 0;
    const auto extraHeight = sideways ? 0 : truncated (12.0f * s);

    // At scale 1, a box of 80 at the left of a slider 100 wide is cut to 70. The inner max keeps
    // the upper limit at 0 or more, since std::clamp requires the limits to be in order.
    const auto boxWidth = std::clamp (truncated (static_cast<float> (slider.getTextBoxWidth()) * s), 0, std::max (0, width - extraWidth));
    auto boxHeight = std::clamp (truncated (static_cast<float> (slider.getTextBoxHeight()) * s), 0, std::max (0, height - extraHeight));

    // Only a framework slider with a title can get here, because any other slider without a text
    // box is not labelled. The fixed height replaces the clamped one.
    if (labelled && position == juce::Slider::NoTextBox)
        boxHeight = truncated (18.0f * s);

    const auto style = slider.getSliderStyle();
    juce::Slider::SliderLayout layout;

    // In a bar the text lies over the whole slider, so both share the area. The early return also
    // skips the thumb inset, leaving just an edge of one scaled pixel.
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        const auto inset = truncated (s);
        layout.textBoxBounds = { 0, 0, width, height };
        layout.sliderBounds = { inset, inset, std::max (0, width - 2 * inset), std::max (0, height - 2 * inset) };
        return layout;
    }

    switch (position)
    {
        case juce::Slider::TextBoxLeft: layout.textBoxBounds = { 0, 0, boxWidth, boxHeight }; break;
        case juce::Slider::TextBoxRight: layout.textBoxBounds = { width - boxWidth, 0, boxWidth, boxHeight }; break;
        case juce::Slider::TextBoxAbove: layout.textBoxBounds = { (width - boxWidth) / 2, 0, boxWidth, boxHeight }; break;
        case juce::Slider::TextBoxBelow: layout.textBoxBounds = { (width - boxWidth) / 2, height - boxHeight, boxWidth, boxHeight }; break;
        case juce::Slider::NoTextBox:
        default: layout.textBoxBounds = { 0, 0, boxWidth, boxHeight }; break;
    }

    auto bounds = juce::Rectangle<int> (0, 0, width, height);

    // Rotary sliders give up the strip that the text box occupies. Linear ones keep the full
    // bounds at this point and lose only the thumb inset below.
    if (isRotaryStyle (style))
    {
        switch (position)
        {
            case juce::Slider::TextBoxLeft: bounds.removeFromLeft (std::min (boxWidth, bounds.getWidth())); break;
            case juce::Slider::TextBoxRight: bounds.removeFromRight (std::min (boxWidth, bounds.getWidth())); break;
            case juce::Slider::TextBoxAbove: bounds.removeFromTop (boxHeight); break;
            case juce::Slider::TextBoxBelow: bounds.removeFromBottom (boxHeight); break;
            case juce::Slider::NoTextBox:
            default:
                if (labelled)
                    bounds.removeFromTop (boxHeight);
                break;
        }
    }

    // Shortens the travel at both ends so that part of the thumb can overhang. A horizontal slider
    // of 200 by 20 has a radius of 10, so the bounds start at 5 and are 190 wide.
    const auto radius = getSliderThumbRadius (slider) / 2;

    if (isHorizontalStyle (style))
        bounds = { bounds.getX() + radius, bounds.getY(), std::max (0, bounds.getWidth() - 2 * radius), bounds.getHeight() };
    else if (isVerticalStyle (style))
        bounds = { bounds.getX(), bounds.getY() + radius, bounds.getWidth(), std::max (0, bounds.getHeight() - 2 * radius) };

    layout.sliderBounds = bounds;
    return layout;
}

//==============================================================================
void LookAndFeel::drawKnob (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<int> knob, float position, float modulatedPosition,
                            bool drawIndicator) const
{
    // The cast is unchecked: callers must pass a components::Slider, as drawRotarySlider does
    // after its own dynamic_cast.
    auto& framework = static_cast<components::Slider&> (slider);
    const auto& strip = framework.getFilmstripImage();
    // Pictures are drawn at the colour's alpha: the value box's may be translucent.
    g.setOpacity (1.0f);

    // The frame count is width over height, so 6400 by 100 holds 64 frames. The height is tested
    // before the division, and a strip narrower than it is high counts as having none.
    if (strip.isValid() && strip.getHeight() > 0 && strip.getWidth() / strip.getHeight() > 0)
        drawFrame (g, strip, framework.getFilmstripKey(),
                   components::Slider::getKnobFrameIndex (strip.getWidth() / strip.getHeight(), position), knob);

    if (! drawIndicator || ! modulationIndicator.isValid() || modulationIndicator.getHeight() == 0)
        return;

    const auto n = modulationIndicator.getWidth() / modulationIndicator.getHeight();

    // A count of zero would make the remainder below a division by zero.
    if (n == 0)
        return;

    // The ring starts five eighths into the strip, sweeps three quarters of it and wraps round.
    // With 64 frames, position 0 gives frame 40, 0.5 gives 0 and 1 gives 24. The position must not
    // be negative, which the caller's clamp ensures.
    const auto index = (truncated (0.625f * static_cast<float> (n))
                        + truncated (static_cast<float> (truncated (0.75f * static_cast<float> (n))) * modulatedPosition))
                       % n;
    drawFrame (g, modulationIndicator, "modulation_indicator", index, knob);
}

void LookAndFeel::drawTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<int> area, int height, juce::Colour colour) const
{
    // One line: a title written as a tooltip key keeps its explanation for the tooltip.
    titlePictures.drawFittedText (g, getDisplayText (title).upToFirstOccurrenceOf ("\n", false, false),
                                  mainFont.withHeight (static_cast<float> (height)), colour, area, juce::Justification::centredBottom);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                                    float endAngle, juce::Slider& slider)
{
    auto* framework = dynamic_cast<components::Slider*> (&slider);

    // Sliders of other classes have no filmstrip or title to read, so JUCE draws them.
    if (framework == nullptr)
    {
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }

    const auto s = scale;
    const auto colourKey = framework->getColourKey();
    const auto labelColour = colourKey.has_value() ? getSkinColour (*colourKey) : knobLabel;
    const auto modulation = framework->getModulation();
    const auto modulated = modulation.has_value();
    const auto offset = modulation.value_or (0.0f);
    const auto endless = framework->getStyle() == components::Slider::Style::endless;
    const auto& title = framework->getTranslatedTitle();
    const auto hasTextBox = slider.getTextBoxPosition() != juce::Slider::NoTextBox;
    // The sum can leave the range: 0.9 with an offset of 0.3 is held at 1.
    const auto modulatedPosition = std::clamp (sliderPos + offset, 0.0f, 1.0f);
    // An endless knob shows modulation by turning itself. Other styles keep the knob at its own
    // value and get the ring instead, which is why drawKnob is told to draw the ring only if the
    // style isn't endless.
    const auto knobPosition = modulated && endless ? modulatedPosition : sliderPos;
    // A quarter of the slider's height, limited by the main font. A slider 50 high gives 12, as
    // 12.5 rounds to even. Very small sliders reach 0, and the checks below then leave the title
    // out.
    const auto titleHeight = std::min (roundedEven (0.25f * static_cast<float> (slider.getHeight())), truncated (mainFontHeight * s));

    // With its own areas the slider ignores x, y, width and height. The text box background goes
    // first, so the knob is painted over it where they overlap.
    if (const auto knobArea = framework->getKnobArea())
    {
        if (const auto textBox = framework->getTextBoxArea(); textBox.has_value() && hasTextBox)
        {
            g.setColour (sliderTextEditorBg);
            g.fillRoundedRectangle (textBox->toFloat(), 4.0f * s);
        }

        drawKnob (g, slider, *knobArea, knobPosition, modulatedPosition, modulated && ! endless);

        if (const auto labelArea = framework->getLabelArea();
            labelArea.has_value() && labelArea->getWidth() > 0 && labelArea->getHeight() > 0 && title.isNotEmpty() && titleHeight > 0)
            drawTitle (g, title, *labelArea, titleHeight, labelColour);

        return;
    }

    // The layout is asked of the look and feel attached to the slider, which need not be this
    // object. If it is of another class, no background is drawn.
    if (auto* lookAndFeel = dynamic_cast<LookAndFeel*> (&slider.getLookAndFeel()); lookAndFeel != nullptr && hasTextBox)
    {
        g.setColour (sliderTextEditorBg);
        g.fillRoundedRectangle (lookAndFeel->getSliderLayout (slider).textBoxBounds.toFloat(), 4.0f * s);
    }

    // The knob takes the largest centred square: in 120 by 80 at the origin it is 80 wide and
    // starts at x = 20.
    const auto side = std::min (width, height);
    const juce::Rectangle<int> knob ((x + width - side) / 2, (y + height - side) / 2, side, side);
    drawKnob (g, slider, knob, knobPosition, modulatedPosition, modulated && ! endless);

    if (title.isNotEmpty() && titleHeight >= 1)
        drawTitle (g, title, slider.getLocalBounds(), titleHeight, labelColour);
}

//==============================================================================
void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                    float maxSliderPos, const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto s = scale;
    const auto fx = static_cast<float> (x), fy = static_cast<float> (y), fw = static_cast<float> (width), fh = static_cast<float> (height);

    if (isMultiValueStyle (style))
    {
        // The pictures below exist only for a vertical DoubleSlider. Every other multi-value
        // slider goes to JUCE.
        if (dynamic_cast<components::DoubleSlider*> (&slider) == nullptr
            || ! (style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical))
        {
            juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
            return;
        }

        // The track is half the width and its caps are centred on the two ends. For a width of 40
        // and height of 200 at the origin, the caps cover -10 to 10 and 190 to 210 and the centre
        // fills the gap. That overhang of a quarter width equals the inset getSliderLayout leaves
        // on a vertical slider.
        const auto hw = 0.5f * fw;
        const auto q = hw / 2.0f;
        const auto left = fx + hw - q;
        const auto centreTop = fy - q + hw;
        const auto centreHeight = (fy + fh - q) - centreTop;
        g.setOpacity (1.0f);

        // On a very short slider the caps already meet, and a centre piece would have no height.
        if (centreHeight > 0.0f)
            drawImageStretched (g, sliderTrackCentre, { left, centreTop, hw, centreHeight }, "slider_track_centre:");

        drawImageStretched (g, sliderTrackBottom, { left, fy + fh - q, hw, hw }, "slider_track_bottom:");
        drawImageStretched (g, sliderTrackTop, { left, fy - q, hw, hw }, "slider_track_top:");
        // The minimum's arrow occupies the right half and the maximum's the left half, each
        // centred vertically on its position.
        drawImageStretched (g, leftArrowSmall, { fx + hw, minSliderPos - q, hw, hw }, "left_arrow_small:");
        drawImageStretched (g, rightArrowSmall, { fx, maxSliderPos - q, hw, hw }, "right_arrow_small:");
        return;
    }

    // These defaults serve sliders that aren't a ThumbSlider: no modulation, the primary thumb and
    // a value fill.
    auto offset = 0.0f;
    auto modulated = false;
    auto importance = components::ThumbSlider::Importance::primary;
    auto valueFill = true;

    if (auto* thumbSlider = dynamic_cast<components::ThumbSlider*> (&slider))
    {
        const auto modulation = thumbSlider->getModulation();
        modulated = modulation.has_value();
        offset = modulation.value_or (0.0f);
        importance = thumbSlider->getImportance();
        valueFill = thumbSlider->isCentreFill();
    }

    const auto horizontal = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar;
    const auto centreX = fx + fw / 2.0f, centreY = fy + fh / 2.0f;
    const auto track = horizontal ? juce::Rectangle<float> (fx, centreY - 4.0f * s, (fx + fw) - 8.0f * s, 8.0f * s)
                                  : juce::Rectangle<float> (centreX - 4.0f * s, fy, 8.0f * s, fh);

    // The gradient runs across the track's thickness, top to bottom if horizontal and left to
    // right if vertical. Its alpha falls from 0.35 to 0.2 in the first quarter and then slowly to
    // 0.15.
    juce::ColourGradient gradient (sliderTrack.withAlpha (0.35f), track.getX(), track.getY(), sliderTrack.withAlpha (0.15f),
                                   horizontal ? track.getX() : track.getRight(), horizontal ? track.getBottom() : track.getY(), false);
    gradient.addColour (0.25, sliderTrack.withAlpha (0.2f));
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (track, 2.0f * s);

    if (valueFill)
    {
        // The fill starts at the middle of the slider, not at its minimum. Taking min and max lets
        // it grow either way: with the middle at 100 and the position at 60 it covers 60 to 100.
        g.setColour (activeSecondary);

        if (horizontal)
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (centreX, sliderPos), centreY - 4.0f * s,
                                                                    std::max (centreX, sliderPos), centreY + 4.0f * s));
        else
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (centreX - 4.0f * s, std::min (centreY, sliderPos), centreX + 4.0f * s,
                                                                    std::max (centreY, sliderPos)));
    }

    if (modulated)
    {
        // This is a diameter, a third of the thumb radius: 12 gives 4.
        const auto d = static_cast<float> (getSliderThumbRadius (slider)) / 1.5f / 2.0f;
        // Pixel y grows downwards, so a positive offset is subtracted on a vertical slider:
        // position 100, height 200 and offset 0.25 give 50.
        auto centre = horizontal ? juce::Point<float> (sliderPos + offset * fw, centreY) : juce::Point<float> (centreX, sliderPos - offset * fh);

        if (horizontal)
            centre.x = std::clamp (centre.x, track.getX() - d / 2.0f, std::max (track.getX() - d / 2.0f, track.getRight() - d / 2.0f));
        else
            centre.y = std::clamp (centre.y, track.getY() - d / 2.0f, std::max (track.getY() - d / 2.0f, track.getBottom() - d / 2.0f));

        // The halo is painted first so that the solid dot stays on top of it.
        const auto halo = d + 1.5f * s;
        g.setColour (sliderModulation.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (halo, halo).withCentre (centre));
        g.setColour (sliderModulation);
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));
    }

    // Picture and key are always set together below, since the key has to name the picture that is
    // drawn.
    const juce::Image* thumb = nullptr;
    const char* key = nullptr;

    switch (importance)
    {
        case components::ThumbSlider::Importance::primary:
            thumb = horizontal ? &horizontalThumbPrimary : &verticalThumbPrimary;
            key = horizontal ? "horizontal_slider_thumb_primary:" : "vertical_slider_thumb_primary:";
            break;
        case components::ThumbSlider::Importance::secondary:
            thumb = horizontal ? &horizontalThumbSecondary : &verticalThumbSecondary;
            key = horizontal ? "horizontal_slider_thumb_secondary:" : "vertical_slider_thumb_secondary:";
            break;
        case components::ThumbSlider::Importance::tertiary:
            thumb = horizontal ? &horizontalThumbTertiary : &verticalThumbTertiary;
            key = horizontal ? "horizontal_slider_thumb_tertiary:" : "vertical_slider_thumb_tertiary:";
            break;
        // Leaving here means that thumb and key are never null when they are used below.
        default: return;
    }

    // A square of 0.8 times the thickness, centred on the slider position: a height of 30 gives a
    // side of 24 with 3 pixels above and below.
    const auto side = horizontal ? 0.8f * fh : 0.8f * fw;
    const auto area = horizontal ? juce::Rectangle<float> (sliderPos - side / 2.0f, fy + (fh - side) / 2.0f, side, side)
                                 : juce::Rectangle<float> (fx + (fw - side) / 2.0f, sliderPos - side / 2.0f, side, side);
    // The gradient or a translucent colour may still be set from the layers above, and the thumb
    // would take on its alpha.
    g.setOpacity (1.0f);
    drawImageStretched (g, *thumb, area, key);
}
} // namespace velqo::gui
