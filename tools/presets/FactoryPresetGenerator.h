#pragma once

#include "presets/PresetTable.h"
#include "presets/ProductRules.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace velqo::presets
{
/** One factory preset as the generator made it. */
struct GeneratedPreset
{
    juce::String fileName;     ///< "07_Bouncing_Bird.xml": index and name
    juce::ValueTree current;   ///< the patch as the product holds it once loaded (current layout)
    juce::ValueTree document;  ///< the same patch in the layout of its release, as embedded
    juce::MemoryBlock text;    ///< the document as the framework writes a patch
};

/** Builds every preset of a table, in table order, each on a fresh
    processor at its defaults (PresetBuilder), then writes it in the layout
    of its category's release (writeInLayout, and for releases that stored
    curve values, curves converted by the product's own rule at the tempo
    its upgrade assumes) and checks that the product's own upgrade turns the
    document back into exactly the current patch.

    @throws TableError for a row the product can't hold, std::runtime_error
            when a document would not load back as its row. [message thread] */
std::vector<GeneratedPreset> generateFactoryPresets (const PresetTable& table, const ProductRules& rules);

/** Value-tree equivalence as a loaded state is compared: the same types,
    properties and children in the same order, numbers equal as floats
    (texts read from XML against the doubles they were written from).
    `ignored` properties are skipped at the top level. A description of the
    first difference, or empty when there is none. */
juce::String describeDifference (const juce::ValueTree& expected, const juce::ValueTree& actual,
                                 const juce::StringArray& ignoredProperties = {});
} // namespace velqo::presets
