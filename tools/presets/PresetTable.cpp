/*
 * Turns the text of a source table into a product name, its categories and its preset rows, and
 * stops with a TableError at the first line that breaks the format. Parsing is one pass over the
 * lines: what comes before the first bracketed name describes the product, what follows belongs to
 * the latest preset. Category names are resolved to full categories only after that pass. Setting
 * values are kept as plain text, and the name of a preset's document file is made here too.
 */
#include "presets/PresetTable.h"

namespace velqo::presets
{
namespace
{
    juce::String stripComment (const juce::String& line)
    {
        // The cut comes at the first '#' wherever it stands, so neither a name nor a value can
        // contain one.
        return line.upToFirstOccurrenceOf ("#", false, false).trim();
    }

    std::optional<TableEntry> splitEntry (const juce::String& line, int lineNumber)
    {
        if (! line.contains ("="))
            return std::nullopt;

        // Only the first '=' splits, so a value may contain more of them.
        return TableEntry { line.upToFirstOccurrenceOf ("=", false, false).trim(),
                            line.fromFirstOccurrenceOf ("=", false, false).trim(), lineNumber };
    }

    PresetCategory parseCategory (const TableEntry& entry)
    {
        juce::StringArray fields;
        fields.addTokens (entry.value, ",", {});
        fields.trim();

        // The order must be digits only, which rules out a sign. Exactly three fields means that a
        // category's name can't hold a comma.
        if (fields.size() != 3 || ! fields[0].containsOnly ("0123456789") || fields[0].isEmpty()
            || fields[1].isEmpty() || fields[2].isEmpty())
            throw TableError (entry.line, "a category is \"order, name, release\"");

        return { fields[0].getIntValue(), fields[1], fields[2] };
    }
} // namespace

const TableEntry* PresetRow::find (const juce::String& key) const
{
    // Searching from the back lets a later line override an earlier one with the same key. The
    // pointer is valid only while `entries` stays unchanged.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->key == key)
            return &*entry;

    return nullptr;
}

PresetTable PresetTable::parse (const juce::String& text)
{
    PresetTable table;
    juce::StringArray lines;
    lines.addLines (text);

    // Each preset's category and its line, checked once all categories are known.
    std::vector<std::pair<juce::String, int>> pendingCategories;

    for (int index = 0; index < lines.size(); ++index)
    {
        const auto lineNumber = index + 1;
        const auto line = stripComment (lines[index]);

        if (line.isEmpty())
            continue;

        if (line.startsWithChar ('['))
        {
            if (! line.endsWithChar (']') || line.length() < 3)
                throw TableError (lineNumber, "a preset starts with its name in brackets");

            const auto name = line.substring (1, line.length() - 1).trim();
            if (table.find (name) != nullptr)
                throw TableError (lineNumber, "a second preset named \"" + name + "\"");

            // The row and its pending category are added together, so both lists share one index.
            // The empty name matches no category, so a preset without one fails later, reported at
            // its header line.
            table.presets.push_back ({ name, {}, {}, lineNumber });
            pendingCategories.emplace_back (juce::String(), lineNumber);
            continue;
        }

        const auto entry = splitEntry (line, lineNumber);
        if (! entry.has_value() || entry->key.isEmpty())
            throw TableError (lineNumber, "expected \"key = value\"");

        if (table.presets.empty())
        {
            if (entry->key == "product")
                table.product = entry->value;
            else if (entry->key == "category")
                table.categories.push_back (parseCategory (*entry));
            else
                throw TableError (lineNumber, "only the product and its categories come before the first preset");
            continue;
        }

        // The category never becomes an entry. A repeated one replaces the earlier, and its line
        // is kept so that an unknown name is reported where it was written.
        if (entry->key == "category")
            pendingCategories.back() = { entry->value, lineNumber };
        else
            table.presets.back().entries.push_back (*entry);
    }

    if (table.product.isEmpty())
        throw TableError (1, "the table names no product");

    for (size_t i = 0; i < table.presets.size(); ++i)
    {
        const auto& [name, lineNumber] = pendingCategories[i];
        const auto found = std::find_if (table.categories.begin(), table.categories.end(),
                                         [&name = name] (const PresetCategory& category) { return category.name == name; });

        if (found == table.categories.end())
            throw TableError (lineNumber, "\"" + table.presets[i].name + "\" names no declared category");

        // A copy, so a row carries its category without needing the table.
        table.presets[i].category = *found;
    }

    return table;
}

PresetTable PresetTable::load (const juce::File& file)
{
    if (! file.existsAsFile())
        throw TableError (0, "no table at " + file.getFullPathName());

    return parse (file.loadFileAsString());
}

const PresetRow* PresetTable::find (const juce::String& name) const
{
    for (const auto& row : presets)
        if (row.name == name)
            return &row;

    return nullptr;
}
juce::String makeDocumentFileName (int index, const juce::String& displayName)
{
    juce::String name;
    for (const auto character : displayName)
    {
        // The limit of 128 keeps file names ASCII, since the letter test alone also accepts
        // accented letters.
        if (juce::CharacterFunctions::isLetterOrDigit (character) && character < 128)
            name += juce::String::charToString (character);
        else if (! name.endsWithChar ('_'))
            name += "_";
    }

    // Index 3 and "Big Skiing Emerald" give "03_Big_Skiing_Emerald.xml". A closing "_", as "Wow!"
    // would leave, is trimmed; an index above 99 keeps all its digits.
    return juce::String (index).paddedLeft ('0', 2) + "_" + name.trimCharactersAtEnd ("_") + ".xml";
}
} // namespace velqo::presets
