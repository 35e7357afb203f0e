#pragma once

#include "core/upgrade/StateVersion.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velqo::utilities
{
/** Brings a patch (`velqoPatch`) written by an older release to the current
    layout, in place and step by step.

    The product name loses a build suffix first: it is cut before its last
    "Beta", then before its last "Dev". Its layout comes from
    productVersionTable, else from versionTable by release alone.

    Never throws. Answers false for a release in neither table, an invalid
    tree, or a step that fails (a choice outside its range, a routing list
    that is not JSON, a stored number that is not one); the steps that ran
    before the failure keep their changes, so the caller must drop the patch.
    True means the patch now has the current layout, also when nothing had to
    change. [message thread] */
bool upgradeState (juce::ValueTree& patch, juce::String productName, const juce::String& release);

/** Brings a `globalSettings` tree read from the settings file to the current
    layout (a missing `version` means V5, whose `guiSize` is a size choice).
    Answers true once done; invalid trees answer false. Changes nothing
    unless every step succeeds.
    @throws std::runtime_error "Bad enum index" for a `version` that is not an
            integer from 0 to 6, or a size choice above 4. [message thread] */
bool upgradeGlobalSettings (juce::ValueTree& settings);

/** As upgradeGlobalSettings, for a `pluginConfiguration` tree; from V6 on it
    also drops the side-chain switches `sideChainA` and `sideChainB`.
    @throws std::runtime_error "Bad enum index" as upgradeGlobalSettings. [message thread] */
bool upgradePluginConfiguration (juce::ValueTree& configuration);

/** Replaces the size choice in `guiSize` (0 .. 4) by its editor scale factor
    1.0, 2.0, 0.5, 1.5 or 0.7 (single precision, stored as a double); a
    negative choice gives -1.0 (not chosen). A missing `guiSize`, or one that
    is not an integer (a scale factor already, as this release writes it), is
    left as it is. Run it only on a tree whose layout is V5.
    @throws std::runtime_error "Bad enum index" for a choice above 4. [message thread] */
void convertGuiSize (juce::ValueTree& tree);
} // namespace velqo::utilities
