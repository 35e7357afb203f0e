#pragma once

#include "core/parameters/AudioParameterValueTree.h"
#include "gui/components/Image.h"
#include "gui/components/ImageButton.h"
#include "gui/components/Slider.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace velqo::products
{
/** The six curve modifiers of a curve-board content: the invert, shift and
    skew knobs of the curve with their icons above them, the same three of
    the spread with their icons, and the reset button that brings all six
    back to their defaults in one undo step. Every knob is randomisable and
    shows no value text. The content adds the widgets in its own order and
    places them with place(). [message thread] */
class CurveModifiers
{
public:
    /** The knobs are bound to `InvertCurve`, `ShiftCurve`, `SkewCurve`,
        `InvertSpread`, `ShiftSpread` and `SkewSpread`; `curveKnobColourKey`
        tints the curve knobs' drawing when given. */
    CurveModifiers (utilities::AudioParameterValueTree& parameters, std::optional<std::string_view> curveKnobColourKey);

    /** Invert, shift, skew. */
    std::array<std::unique_ptr<gui::components::Image>, 3> curveIcons, spreadIcons;
    std::array<std::unique_ptr<gui::components::Slider>, 3> curveKnobs, spreadKnobs;
    std::unique_ptr<gui::components::ImageButton> reset;

    /** Adds every widget to the parent, visible. */
    void addTo (juce::Component& parent);

    /** Each widget at its skin rectangle ("invert_curve", "invert_curve_icon",
        "invert_spread", "invert_spread_icon", ..., "reset_curve_controls"). */
    void place();

    /** A new undo transaction, then the six parameters to their defaults with
        host notification. */
    void resetToDefaults();

    static constexpr std::array<const char*, 3> curveIds { "InvertCurve", "ShiftCurve", "SkewCurve" };
    static constexpr std::array<const char*, 3> spreadIds { "InvertSpread", "ShiftSpread", "SkewSpread" };

private:
    utilities::AudioParameterValueTree& parameters;
};
} // namespace velqo::products
