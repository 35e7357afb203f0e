#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velqo::utilities
{
/** File operations of the preset library and its archives. Everything that
    reads or writes inside the preset folder goes through these, so that no
    symbolic link leads a scan or a write out of it. [any thread that owns the
    folder; the state manager calls them on the message thread] */

/** The files in the folder and its sub-folders whose names match the wildcard
    (case-insensitively where the file system is), hidden ones included, sorted
    by path. Linked folders are not entered; a linked file counts only when its
    real file lies inside the folder, and is then listed once, by the path of
    that real file. An empty list for a missing folder. */
juce::Array<juce::File> findFilesInside (const juce::File& folder, const juce::String& wildcard);

/** Whether the path lies inside the folder (never the folder itself) once every
    symbolic link along it is resolved; the parts that do not exist yet are
    taken as written. */
bool liesInside (const juce::File& path, const juce::File& folder);

/** Whether the two paths name the same file once links are resolved. */
bool isSameFile (const juce::File& first, const juce::File& second);

/** The file itself when nothing (not even a dangling link) is at its path,
    otherwise the first free sibling: "name (2).ext", "name (3).ext" ... with
    brackets, "name_2.ext" ... (a name ending in a digit) or "name2.ext" without. */
juce::File findFreeSibling (const juce::File& file, bool numbersInBrackets);

/** "{product}_{version}_presets_{time}.zip", the time as local
    "%Y%m%d-%H%M%S". */
juce::String makeArchiveName (const juce::String& productName, const juce::String& version, juce::Time time);

/** A zip archive of the files, replacing the block's content: each entry
    deflated at level 9 under its path relative to the folder ("/" between
    parts), dated by the file's modification time. The files are read as
    regular files, never stored as links. Fails when a file cannot be read. */
juce::Result writePresetArchive (const juce::File& folder, const juce::Array<juce::File>& files, juce::MemoryBlock& destination);

/** The relative path under which a zip entry may be extracted, with "/"
    between parts and "." parts dropped; nothing for an empty name, an absolute
    path, a drive or stream name (":"), or a part that climbs out ("..", and
    the spellings Windows reads as such, like ". ." or "..."). */
std::optional<juce::String> checkedEntryPath (const juce::String& storedName);

/** Whether a zip entry is a folder (by its name or its attributes). */
bool isFolderEntry (const juce::ZipFile::ZipEntry& entry);
} // namespace velqo::utilities
