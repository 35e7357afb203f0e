#pragma once

#include "core/parameters/AudioParameterValueTree.h"
#include "gui/components/Image.h"
#include "gui/components/Slider.h"
#include "gui/components/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string_view>

namespace velqo::products
{
/** The product contents' building blocks: knobs and switches as every
    product editor makes them, and their placing by skin rectangle.
    [message thread] */

/** The skin rectangle of the key at the current GUI scale. */
juce::Rectangle<int> skinRectangle (std::string_view key);

/** A knob on the host parameter of that id, bound through the state of the
    parameter tree that holds it, with the tooltip (a "#" key). */
std::unique_ptr<gui::components::Slider> makeKnob (utilities::AudioParameterValueTree& parameters, const juce::String& id,
                                                   std::string_view filmstripKey, const juce::String& tooltip,
                                                   std::optional<juce::String> label = std::nullopt,
                                                   std::optional<juce::String> textAtMinimum = std::nullopt);

/** A knob of the curve and spread controls: randomisable, no value text. */
std::unique_ptr<gui::components::Slider> makeModifierKnob (utilities::AudioParameterValueTree& parameters, const juce::String& id,
                                                           std::string_view filmstripKey, const juce::String& tooltip,
                                                           std::optional<juce::String> label = std::nullopt);

/** The input or output level knob: "knob_tertiary", "-Inf" at 0, not modulatable. */
std::unique_ptr<gui::components::Slider> makeLevelKnob (utilities::AudioParameterValueTree& parameters, const juce::String& id,
                                                        const juce::String& label, const juce::String& tooltip);

/** A level knob at its rectangle, its text, knob and label areas given by
    three keys relative to it. */
void placeLevelKnob (gui::components::Slider& knob, std::string_view boundsKey, std::string_view textKey = "level_textentry",
                     std::string_view knobKey = "level_slider", std::string_view labelKey = "level_label");

/** The content's background over the whole content, showing the part of
    its picture that "plugin_background" gives, reloaded for the current skin. */
void placeBackground (gui::components::Image& background, const juce::Component& content);

/** The skin colours of a switch: background and icon tint, on and off. */
struct SwitchColours
{
    std::string_view onBackground, offBackground, onIcon, offIcon;
};

/** "active_toggle" / "inactive_toggle" with "active_icon" / "inactive_icon". */
inline constexpr SwitchColours primarySwitchColours { "active_toggle", "inactive_toggle", "active_icon", "inactive_icon" };
/** The secondary set of the step locks and the smaller switches. */
inline constexpr SwitchColours secondarySwitchColours { "active_toggle_secondary", "inactive_toggle_secondary",
                                                        "active_icon_secondary", "inactive_icon_secondary" };

/** A switch on a setting node's `value`, each click one undo step; not
    modulatable. An empty off image shows the on image in both states. */
std::unique_ptr<gui::components::ToggleButton> makeSettingSwitch (juce::ValueTree node, juce::UndoManager* undoManager,
                                                                  std::string_view onImage, std::string_view offImage,
                                                                  const SwitchColours& colours, const juce::String& tooltip);

/** A switch on a host parameter (a modulation and randomiser target that the
    content then marks not modulatable). */
std::unique_ptr<gui::components::ToggleButton> makeParameterSwitch (utilities::NormalisedAudioParameter& parameter,
                                                                    juce::UndoManager* undoManager, std::string_view onImage,
                                                                    std::string_view offImage, const SwitchColours& colours,
                                                                    const juce::String& tooltip);

/** The semitone lock of a pitch knob: whole semitones (1/48 of the
    48-semitone range) while locked, the parameter's own steps otherwise; the
    parameter snaps at once. */
void applySemitoneLock (gui::components::Slider& knob, bool locked);

/** A semitone value as the pitch knobs show it: rounded to the hundredth
    (halves away from zero), always signed, two decimals, "+0.00" for zero. */
juce::String formatSemitones (float semitones);
} // namespace velqo::products
