#pragma once

#include "presets/PresetTable.h"
#include "presets/PresetValues.h"
#include "presets/ProductRules.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velqo
{
class VELQOAudioProcessorBase;
}

namespace velqo::presets
{
/** Puts one row of a source table into a processor's live state, through
    the product's own parameters (their ranges and choices), its settings and
    curve board and the framework's modulation board, and takes the patch out
    again as the state manager stores it.

    A row's keys: a parameter id (its value in the units and choice names the
    editor shows; switches "on"/"off"), a product setting of the parameter
    tree ("curveStepEnabled = on"), `curveA` .. `curveD` (or `curves` for all
    four), `showCurve`,
    `showModulation`, `activeModulator` (1 .. number of slots),
    `modulator <n>` (see ModulatorSpec) and `randomise` (the ids the
    randomiser may change, when not the product's default). [message thread] */
class PresetBuilder
{
public:
    PresetBuilder (VELQOAudioProcessorBase& processor, const ProductRules& rules);

    /** @throws TableError for an entry the product can't take. */
    void apply (const PresetRow& row);

    /** The active patch with every live value in it, attributes as the
        factory documents carry them (in the current layout). */
    juce::ValueTree takePatch (const PresetRow& row);

private:
    void applyEntry (const TableEntry& entry);
    void setParameter (const TableEntry& entry);
    void setSetting (const TableEntry& entry, juce::ValueTree setting);
    void setCurve (const TableEntry& entry);
    void setModulator (const TableEntry& entry, int number);
    void setModulatorSetting (const TableEntry& entry, juce::ValueTree modulator, int number, const ModulatorSpec::Setting& setting);
    void setRandomisable (const TableEntry& entry);
    float storedHeight (const TableEntry& entry, const CurveHeight& height) const;

    juce::ValueTree getModulator (const TableEntry& entry, int number) const;
    juce::ValueTree getLiveChild (const juce::Identifier& type) const;

    VELQOAudioProcessorBase& processor;
    const ProductRules& rules;
};
} // namespace velqo::presets
