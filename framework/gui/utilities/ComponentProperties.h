#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Facts a widget keeps about itself in its component properties, so that
    code that knows nothing of its class can still find and use it. The names
    are those of the shared identifier set (core/state/Identifiers.h):

    | property       | value                                      | set by                          |
    |----------------|--------------------------------------------|---------------------------------|
    | "parameter"    | string: the id of the widget's parameter   | widgets bound to a parameter    |
    | "randomisable" | bool: takes part in randomisation          | setRandomisable                 |
    | "modulatable"  | bool: can be a modulation target           | setModulatable                  |
    | "randomiser"   | native function of one number, the amount  | the slider                      |
    | "drawArrow"    | bool, true when absent: combo box arrow    | product code                    |
    | "prefix"       | string put before a combo box's text       | product code                    |
    | "bg_colour"    | hexadecimal ARGB text of a combo box's fill| product code                    |

    A property counts only with the right type: a bool property holding a
    number or a string reads as its default, and a "parameter" that is not a
    non-empty string is absent. [message thread] */
namespace velqo::gui::utilities
{
/** The property's bool when the component has it and it holds a bool;
    `defaultValue` otherwise. */
bool getBoolProperty (const juce::Component& component, const juce::Identifier& property, bool defaultValue);

/** "randomisable", false when absent. A plain predicate, to be passed as it is
    to collectComponents and the selection mask. */
bool isRandomisable (const juce::Component& component);

/** "modulatable", false when absent. A plain predicate, like isRandomisable. */
bool isModulatable (const juce::Component& component);

/** Sets "randomisable", replacing an earlier value. */
void setRandomisable (juce::Component& component, bool randomisable);

/** Sets "modulatable", replacing an earlier value. */
void setModulatable (juce::Component& component, bool modulatable);

/** Sets "parameter" when the id holds a string; anything else leaves the
    property as it was. */
void setParameterProperty (juce::Component& component, const juce::var& id);

/** The "parameter" string when present, a string and not empty. */
std::optional<juce::String> getParameterProperty (const juce::Component& component);

/** A copy of the property's value; a void var when absent. */
juce::var getPropertyValue (const juce::Component& component, const juce::Identifier& property);

/** Calls the "randomiser" native function once with the amount (as a double)
    and ignores its result; nothing when the property is absent or holds
    anything else. */
void callRandomiser (const juce::Component& component, float amount);
} // namespace velqo::gui::utilities
