/*
 * Builds, places and resets two sets of three knobs from parallel arrays, where index 0 is invert,
 * 1 is shift and 2 is skew for ids, labels, tooltips and rectangle names alike. The constructor
 * makes every widget, so addTo() and place() dereference them without a check. The knobs and
 * resetToDefaults() work on the same six parameters of the borrowed tree.
 */
#include "common/editor/CurveModifiers.h"

#include "common/editor/ProductControls.h"

namespace velqo::products
{
namespace
{
    constexpr std::array<const char*, 3> curveIconKeys { "curve_invert", "curve_shift", "curve_skew" };
    constexpr std::array<const char*, 3> curveLabels { "Invert", "Shift", "Skew" };
    constexpr std::array<const char*, 3> curveTooltips { "#Invert Curve", "#Shift Curve", "#Skew Curve" };
    constexpr std::array<const char*, 3> spreadTooltips {
        "#Spread Invert\nSets an offset for the right channel for Stereo FX",
        "#Spread Shift\nSets an offset for the right channel for Stereo FX",
        "#Spread Skew\nSets an offset for the right channel for Stereo FX"
    };
    // Stems of the skin keys that place() puts together; their order must match curveIds and
    // spreadIds.
    constexpr std::array<const char*, 3> names { "invert", "shift", "skew" };
} // namespace

CurveModifiers::CurveModifiers (utilities::AudioParameterValueTree& parameterTree, std::optional<std::string_view> curveKnobColourKey)
    : parameters (parameterTree)
{
    for (std::size_t i = 0; i < 3; ++i)
    {
        curveIcons[i] = std::make_unique<gui::components::Image> (curveIconKeys[i], "icon_colour_hinting");
        curveKnobs[i] = makeModifierKnob (parameters, curveIds[i], "knob_primary", curveTooltips[i], juce::String (curveLabels[i]));
        // Without a key the knob keeps the colouring makeModifierKnob() gave it.
        if (curveKnobColourKey.has_value())
            curveKnobs[i]->setColourKey (*curveKnobColourKey);
        spreadKnobs[i] = makeModifierKnob (parameters, spreadIds[i], "knob_primary", spreadTooltips[i]);
        spreadIcons[i] = std::make_unique<gui::components::Image> ("spread", "icon_colour_hinting");
    }

    reset = std::make_unique<gui::components::ImageButton> ("Reset", "reset");
    reset->setColourKey ("icon_colour_hinting");
    reset->setTooltip ("#Reset Curve Modifiers");
    // The handler captures this, so the object must not move while the button can be clicked.
    reset->onClick = [this] { resetToDefaults(); };
}

void CurveModifiers::addTo (juce::Component& parent)
{
    for (std::size_t i = 0; i < 3; ++i)
    {
        parent.addAndMakeVisible (*spreadIcons[i]);
        parent.addAndMakeVisible (*curveIcons[i]);
        parent.addAndMakeVisible (*curveKnobs[i]);
    }

    // Children added later lie in front, so the spread knobs cover the icons and curve knobs
    // wherever rectangles overlap.
    for (auto& knob : spreadKnobs)
        parent.addAndMakeVisible (*knob);

    parent.addAndMakeVisible (*reset);
}

void CurveModifiers::place()
{
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Index 1, for example, gives "shift_curve_icon", "shift_curve", "shift_spread" and
        // "shift_spread_icon".
        const juce::String name (names[i]);
        curveIcons[i]->setBounds (skinRectangle ((name + "_curve_icon").toStdString()));
        curveKnobs[i]->setBounds (skinRectangle ((name + "_curve").toStdString()));
        spreadKnobs[i]->setBounds (skinRectangle ((name + "_spread").toStdString()));
        spreadIcons[i]->setBounds (skinRectangle ((name + "_spread_icon").toStdString()));
    }

    reset->setBounds (skinRectangle ("reset_curve_controls"));
}

void CurveModifiers::resetToDefaults()
{
    // Starting a transaction keeps the reset apart from the edit before it, so one undo does not
    // take back both. Without an undo manager the reset still runs.
    if (auto* undoManager = parameters.getUndoManager())
        undoManager->beginNewTransaction();

    // An id the tree does not hold is passed over and the rest still reset. Both the default and
    // the setter use the normalised 0 to 1 scale, so no range conversion is needed.
    for (std::size_t i = 0; i < 3; ++i)
        for (const auto* id : { curveIds[i], spreadIds[i] })
            if (auto* parameter = parameters.getParameter (id))
                parameter->setValueNotifyingHost (parameter->getDefaultValue());

    // Into the tree now, inside this transaction: the state's own timer may
    // flush them only after another change has begun a transaction of its own.
    parameters.copyState();
}
} // namespace velqo::products
