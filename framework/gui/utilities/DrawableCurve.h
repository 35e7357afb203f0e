#pragma once

#include "dsp/curves/Curve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace velqo::gui::utilities
{
/** The framework's small curve picture: one curve painted into the
    drawable's own bounds (x right, y up), optionally on a filled rounded
    tile. Thumbnails, preset previews and the transform slider's preview are
    made of it; being a drawable it can be an image button's picture and be
    copied freely. [message thread] */
class DrawableCurve : public juce::Drawable
{
public:
    DrawableCurve (const velqo::utilities::Curve& curve, juce::Colour lineColour, std::optional<juce::Colour> fillColour,
                   float lineWidth, bool glow, bool roundedEnds);
    ~DrawableCurve() override;

    void setCurve (const velqo::utilities::Curve& newCurve);
    void setColours (juce::Colour newLineColour, std::optional<juce::Colour> newFillColour);
    void setLineWidth (float newLineWidth);

    const velqo::utilities::Curve& getCurve() const noexcept { return curve; }
    juce::Colour getLineColour() const noexcept { return lineColour; }
    std::optional<juce::Colour> getFillColour() const noexcept { return fillColour; }
    float getLineWidth() const noexcept { return lineWidth; }

    std::unique_ptr<juce::Drawable> createCopy() const override;
    juce::Rectangle<float> getDrawableBounds() const override;
    juce::Path getOutlineAsPath() const override;
    void paint (juce::Graphics& g) override;

private:
    velqo::utilities::Curve curve;
    juce::Colour lineColour;
    std::optional<juce::Colour> fillColour;
    float lineWidth = 1.0f;
    bool glow = false;
    bool roundedEnds = false;

    JUCE_LEAK_DETECTOR (DrawableCurve)
};
} // namespace velqo::gui::utilities
