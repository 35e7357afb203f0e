#pragma once

#include "core/upgrade/StateVersion.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velqo::presets
{
/** Writes a patch (`velqoPatch`) of the current layout in the layout an
    older release wrote, so that loading it runs the real upgrade: the
    inverse of the framework's upgrade steps from that layout on.

    From V6 down the board loses `modulatorBankSwitch`; from V5 down the
    patch loses `internalParameters`, routes are pairs, the kinds are twelve
    and a modulator holds one `sampledOutput` (and its pre-range twin) in
    place of the lists, without the XY macro's coordinates; in V3 a
    modulator also lacks `skewAmount`, `skewMacro` and `smoothMacro`.
    Curves and product settings are left as they are.

    @throws std::runtime_error for what the older layout cannot hold (the
            "Macro 2D" kind, a held value, settings away from the default the
            upgrade would give them, internal parameters) and for V2 and
            older, which no preset is written in. [message thread] */
void writeInLayout (juce::ValueTree& patch, utilities::StateVersion layout);
} // namespace velqo::presets
