#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace velqo::utilities
{
/** Writes what a preset must not change into a patch (`velqoPatch`): the view
    settings and the values of the locked parameters, read from the live
    parameter tree (the one holding the `PARAM` children, `curveBoard` and
    `modulationBoard`). Products hand it to the state manager as its preset
    merge hook, so that loading a preset, or comparing with one, leaves them
    alone.

    When keepViewSettings is true, `showCurve` and the active modulator are
    copied; otherwise `showCurve` is set to -1. `showModulation` is copied in
    both cases. Each locked id then copies `value` from the first live child
    with that `id` onto the first such child of the patch's `parameters`.
    A part whose child (or property) is missing on either side is skipped.
    [message thread] */
void keepLiveSettingsInPatch (const juce::ValueTree& liveParameters,
                              juce::ValueTree& patch,
                              bool keepViewSettings,
                              const std::vector<juce::var>& lockedParameterIds);
} // namespace velqo::utilities
