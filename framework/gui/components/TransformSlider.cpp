/*
 * Pairs a knob with a small curve picture that is recomputed from the knob's value through the
 * owner's curveFunction. Knob movements, updateCurve and resizing all end in showCurveOf, which
 * stores new points in the picture. Colours take a separate path, from the stored keys through
 * readColours on a look-and-feel change.
 */
#include "gui/components/TransformSlider.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <algorithm>

namespace velqo::gui::components
{
namespace
{
    std::optional<juce::Colour> fillOf (const std::string& key)
    {
        return key.empty() ? std::nullopt : std::optional<juce::Colour> (getSkinColour (key));
    }
} // namespace

// The curve's initialiser reads fillColourKey, so that member must stay declared before the curve.
TransformSlider::TransformSlider (juce::ValueTree element, std::string_view filmstripKey, Layout layoutToUse, std::string_view lineKey,
                                  std::string_view fillKey, juce::UndoManager& undoManager)
    : lineColourKey (lineKey),
      fillColourKey (fillKey),
      curve ({}, getSkinColour (lineKey), fillOf (fillColourKey), 2.0f * getGUIScale(), false, false),
      slider (std::move (element), Slider::Style::knob, filmstripKey, undoManager),
      layout (layoutToUse)
{
    slider.onValueChanged = [this] (float value) { showCurveOf (value); };
    slider.hideTextBox();
    addAndMakeVisible (curve);
    addAndMakeVisible (slider);
}

TransformSlider::~TransformSlider() = default;

void TransformSlider::setTooltip (const juce::String& text)
{
    slider.setTooltip (text);
}

float TransformSlider::getValue() const
{
    return static_cast<float> (slider.getValue());
}

void TransformSlider::updateCurve()
{
    showCurveOf (getValue());
}

void TransformSlider::showCurveOf (float value)
{
    // The editor repaints every frame, so storing the points is enough.
    if (curveFunction != nullptr)
        curve.setCurve (curveFunction (value));
}

void TransformSlider::readColours()
{
    curve.setColours (getSkinColour (lineColourKey), fillOf (fillColourKey));
}

void TransformSlider::lookAndFeelChanged()
{
    readColours();
}

// The knob gets a square as large as the shorter side and the picture a centred square in what is
// left. For curveAbove in 40 by 70, the knob is 40 by 40 at y 30, and the curve is 30 by 30 at x
// 5. A layout above or below therefore needs more height than width, and one beside needs more
// width, or the picture has no area.
void TransformSlider::resized()
{
    updateCurve();
    curve.setLineWidth (2.0f * getGUIScale());

    const auto w = getWidth(), h = getHeight(), m = std::min (w, h);
    juce::Rectangle<int> knob, picture;

    switch (layout)
    {
        case Layout::curveAbove:
            knob = { (w - m) / 2, h - m, m, m };
            picture = { 0, 0, w, h - m };
            break;
        case Layout::curveBelow:
            knob = { (w - m) / 2, 0, m, m };
            picture = { 0, m, w, h - m };
            break;
        case Layout::curveLeft:
            knob = { w - m, (h - m) / 2, m, m };
            picture = { 0, 0, w - m, h };
            break;
        case Layout::curveRight:
            knob = { 0, (h - m) / 2, m, m };
            picture = { m, 0, w - m, h };
            break;
        // A layout value outside the enum puts knob and picture on the same full area.
        default:
            knob = picture = getLocalBounds();
            break;
    }

    slider.setBounds (knob);
    const auto side = std::min (picture.getWidth(), picture.getHeight());
    curve.setBounds (picture.getX() + (picture.getWidth() - side) / 2, picture.getY() + (picture.getHeight() - side) / 2, side, side);
}
} // namespace velqo::gui::components
