#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace velqo::presets
{
/** A mistake in a source table, with the line it is on. */
class TableError : public std::runtime_error
{
public:
    TableError (int lineNumber, const juce::String& message)
        : std::runtime_error (("line " + juce::String (lineNumber) + ": " + message).toStdString()), line (lineNumber)
    {
    }

    const int line;
};

/** One `key = value` line of a preset. */
struct TableEntry
{
    juce::String key;
    juce::String value;
    int line = 0;
};

/** A group of the preset menu: its place in the menu, its name and the
    release its presets were made with. */
struct PresetCategory
{
    int order = 0;
    juce::String name;
    juce::String version;
};

/** One preset as the table writes it: what differs from the product's
    default, in the order given. */
struct PresetRow
{
    juce::String name;
    PresetCategory category;
    std::vector<TableEntry> entries;
    int line = 0;

    /** The last entry with that key, if any. */
    const TableEntry* find (const juce::String& key) const;
};

/** A product's source table of factory presets.

    The text, line by line ('#' starts a comment; blank lines are skipped):

        product = Tarnelo
        category = 1, Moderate, 2022.1        order, name, release
        ...
        [Big Skiing Emerald]                  a preset, in the order the product hands them over
        category = Moderate
        PitchOffset = 7 Semi                  any other key: a setting of the preset
        ...

    What a setting's key and value mean is the generator's concern; the table
    only keeps them. Names are unique; every preset names a declared
    category. */
struct PresetTable
{
    juce::String product;
    std::vector<PresetCategory> categories;
    std::vector<PresetRow> presets;

    /** @throws TableError for a line that breaks the rules above. */
    static PresetTable parse (const juce::String& text);
    /** @throws TableError (line 0) when the file can't be read. */
    static PresetTable load (const juce::File& file);

    /** The row of that display name, or null. */
    const PresetRow* find (const juce::String& name) const;
};

/** The file name of the document of the preset at `index`: two digits, "_",
    the name with every run of other characters than letters and digits made
    one "_", ".xml". */
juce::String makeDocumentFileName (int index, const juce::String& displayName);
} // namespace velqo::presets
