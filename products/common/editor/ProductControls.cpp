/*
 * Makes the knobs and switches of the product editors and positions them from skin keys.
 * makeModifierKnob() and makeLevelKnob() start from makeKnob() and then adjust the result, while
 * both switch makers go through makeStyle() and finishSwitch(). The makers return widgets without
 * bounds, which the caller owns, adds to a parent and places.
 */
#include "common/editor/ProductControls.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"
#include "gui/utilities/ComponentProperties.h"

#include <cmath>

namespace velqo::products
{
using gui::components::Slider;
using gui::components::ToggleButton;

juce::Rectangle<int> skinRectangle (std::string_view key)
{
    return gui::scaleBounds (gui::getSkinBounds (key));
}

std::unique_ptr<Slider> makeKnob (utilities::AudioParameterValueTree& parameters, const juce::String& id,
                                  std::string_view filmstripKey, const juce::String& tooltip, std::optional<juce::String> label,
                                  std::optional<juce::String> textAtMinimum)
{
    // The id must name a parameter of this tree, since the pointer is dereferenced just below.
    auto* parameter = parameters.getParameter (id);
    jassert (parameter != nullptr);
    auto knob = std::make_unique<Slider> (*parameter, Slider::Style::knob, filmstripKey, parameters.findStateForParameter (id),
                                          std::move (label), std::move (textAtMinimum));
    knob->setTooltip (tooltip);
    return knob;
}

std::unique_ptr<Slider> makeModifierKnob (utilities::AudioParameterValueTree& parameters, const juce::String& id,
                                          std::string_view filmstripKey, const juce::String& tooltip,
                                          std::optional<juce::String> label)
{
    auto knob = makeKnob (parameters, id, filmstripKey, tooltip, std::move (label));
    gui::utilities::setRandomisable (*knob, true);
    knob->hideTextBox();
    return knob;
}

std::unique_ptr<Slider> makeLevelKnob (utilities::AudioParameterValueTree& parameters, const juce::String& id,
                                       const juce::String& label, const juce::String& tooltip)
{
    auto knob = makeKnob (parameters, id, "knob_tertiary", tooltip, label, juce::String ("-Inf"));
    gui::utilities::setModulatable (*knob, false);
    return knob;
}

void placeLevelKnob (Slider& knob, std::string_view boundsKey, std::string_view textKey, std::string_view knobKey,
                     std::string_view labelKey)
{
    // All four rectangles pass through skinRectangle(), so the inner areas scale together with the
    // knob's own bounds.
    knob.setLayout (skinRectangle (boundsKey), skinRectangle (textKey), skinRectangle (knobKey), skinRectangle (labelKey));
}

void placeBackground (gui::components::Image& background, const juce::Component& content)
{
    background.setBounds (content.getLocalBounds());
    // Taken without GUI scaling, unlike the bounds above: this rectangle selects a part of the
    // picture, not a place on screen.
    background.sourceArea = gui::getSkinBounds ("plugin_background");
    // Called by hand once the source area is set, so that the reload already works with the new
    // area.
    background.lookAndFeelChanged();
}

namespace
{
    ToggleButton::Style makeStyle (std::string_view onImage, std::string_view offImage, const SwitchColours& colours)
    {
        ToggleButton::Style style (onImage, offImage);
        style.onColourKey = colours.onIcon;
        style.offColourKey = colours.offIcon;
        return style;
    }

    // The last step for setting and parameter switches alike, so a change here reaches both kinds.
    void finishSwitch (ToggleButton& toggle, const SwitchColours& colours, const juce::String& tooltip)
    {
        toggle.setStyle (colours.onBackground, colours.offBackground, colours.onIcon, colours.offIcon);
        toggle.setTooltip (tooltip);
        gui::utilities::setModulatable (toggle, false);
    }
} // namespace

std::unique_ptr<ToggleButton> makeSettingSwitch (juce::ValueTree node, juce::UndoManager* undoManager, std::string_view onImage,
                                                 std::string_view offImage, const SwitchColours& colours,
                                                 const juce::String& tooltip)
{
    auto toggle = std::make_unique<ToggleButton> (std::move (node), undoManager, makeStyle (onImage, offImage, colours), tooltip);
    finishSwitch (*toggle, colours, tooltip);
    return toggle;
}

std::unique_ptr<ToggleButton> makeParameterSwitch (utilities::NormalisedAudioParameter& parameter, juce::UndoManager* undoManager,
                                                   std::string_view onImage, std::string_view offImage,
                                                   const SwitchColours& colours, const juce::String& tooltip)
{
    // No tooltip goes into this constructor, unlike the one for setting nodes; finishSwitch() sets
    // it.
    auto toggle = std::make_unique<ToggleButton> (parameter, makeStyle (onImage, offImage, colours), true, false, undoManager);
    finishSwitch (*toggle, colours, tooltip);
    return toggle;
}

void applySemitoneLock (Slider& knob, bool locked)
{
    const auto& range = knob.getParameter().getNormalisableRange();
    // Counts the parameter's own steps: a range of -24 to 24 in steps of 0.01 gives 4800. Rounding
    // removes the float error of the division, and an interval of 0, a continuous range, gives 0
    // steps.
    const auto steps = range.interval > 0.0f ? std::round ((range.end - range.start) / range.interval) : 0.0f;
    // The interval is a fraction of the whole travel, not semitones. Over 48 semitones 1/48 is one
    // semitone, but over a range of 24 it would be half of one. Unlocked, 4800 steps give 1/4800,
    // and 0 steps give 0 rather than a division by zero.
    const auto interval = locked ? 1.0f / 48.0f : (steps > 0.0f ? 1.0f / steps : 0.0f);
    knob.setInterval (interval, true);
}

juce::String formatSemitones (float semitones)
{
    // Rounded in double before the text is made, so that halves go away from zero: 7.125 becomes
    // 712.5, then 713, and reads "+7.13", while -7.125 reads "-7.13".
    const auto rounded = std::round (static_cast<double> (semitones) * 100.0) / 100.0;
    // -0.004 rounds to -0: it reads as zero, with the plus sign.
    const auto shown = rounded == 0.0 ? 0.0 : rounded;
    // Only the plus is added here, since a negative number brings its own sign.
    return (shown >= 0.0 ? "+" : "") + juce::String (shown, 2);
}
} // namespace velqo::products
