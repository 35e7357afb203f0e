#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace velqo
{
/** The stored state of Vismeran beyond the host parameters: the five
    settings, the upgrade of patches written by older releases and the merge
    of a preset into the live state. All on the message thread. */

/** Appends `curveStepEnabled` (on), `curveGridRegular` (on),
    `curveGridTriplet`, `curveGridDotted` and `pitchStepping` (off) to a
    patch's `parameters`. */
void addVismeranSettings (juce::ValueTree& parameters);

/** Patches up to release 5 of 2022 stored curve units (0..1) as curve heights;
    later ones store blur times in seconds or minus note indices. */
bool isLegacyCurveRelease (const juce::String& version);

/** One legacy curve height as this release stores it: with no grid type on,
    its time rounded to the microsecond; otherwise -27 at the top, minus the
    index of the nearest enabled note value at 100 BPM (a sixty-fourth triplet
    excluded) for a time above 0, else 0. */
float convertLegacyCurveValue (float curveValue, bool regular, bool triplet, bool dotted) noexcept;

/** The state upgrade of a patch (`velqoPatch`) of an older release: for the
    legacy releases the doubled trailing "Off" of `randomisable` and the
    modulators' `learn` texts "0" and "1" are mended, then the framework's
    upgrade runs, then the legacy curves are converted. False when the
    framework's upgrade refuses the patch. */
bool upgradeVismeranState (juce::ValueTree& patch, const juce::String& version);

/** The merge of a preset into the live state: the framework's, and then a
    locked `Algorithm` keeps `LushMode` too. */
void keepVismeranLiveSettings (const juce::ValueTree& liveParameters, juce::ValueTree& patch,
                               bool keepViewSettings, const std::vector<juce::var>& lockedIds);
} // namespace velqo
