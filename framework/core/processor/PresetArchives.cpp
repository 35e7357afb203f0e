/*
 * Scans the preset folder, packs it into backups and takes presets in from files and zip archives.
 * The free functions do the path and zip work, resolving links before a path is judged to lie
 * inside the folder; the StateManager methods build on them. A backup is first written into the
 * preset folder, and keepBackup or exportAutoBackup can then move it to a chosen place by copying
 * it and deleting the original. An import makes such a backup first, checks names, sizes and
 * content, writes what passes and rescans the preset list at the end.
 */
#include "core/processor/PresetArchives.h"

#include "core/files/SafeFile.h"
#include "core/processor/StateManager.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"
#include "core/state/StateLock.h"
#include "core/state/StateTree.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>

namespace velqo::utilities
{
namespace
{
    namespace fs = std::filesystem;

    // Deeper than any folder a user makes by hand; bounds the walk.
    constexpr int maxFolderDepth = 64;
    // The strongest deflate level: smaller archives for more time spent packing.
    constexpr int archiveCompressionLevel = 9;

    // Goes through char8_t because a path built from plain chars is read in the system's narrow
    // encoding on Windows, which would garble names outside it.
    fs::path toPath (const juce::File& file)
    {
        const auto utf8 = file.getFullPathName().toStdString();
        return fs::path (std::u8string (utf8.begin(), utf8.end()));
    }

    juce::String toText (const fs::path& path)
    {
        // The generic form has "/" between parts on all platforms, which wildcard matching and
        // relative paths can rely on.
        const auto utf8 = path.generic_u8string();
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (utf8.data()), static_cast<int> (utf8.size()));
    }

    /** The path with every link along its existing part resolved. */
    std::optional<fs::path> resolve (const juce::File& file)
    {
        if (file == juce::File())
            return std::nullopt;

        std::error_code error;
        // The weak form accepts a tail that does not exist yet, so the target of a write can be
        // checked before it is created. File system errors arrive in `error` instead of being
        // thrown.
        auto resolved = fs::weakly_canonical (toPath (file), error);

        if (error)
            return std::nullopt;

        return resolved;
    }

    /** The path of `path` relative to `root`, when it lies strictly inside. */
    std::optional<fs::path> relativeInside (const fs::path& path, const fs::path& root)
    {
        // Works on the text alone, so both paths must be resolved already. It compares whole
        // parts: with the root /p, /p/a/b gives "a/b", /p itself gives ".", and /p2/a gives
        // "../p2/a", which is refused although the text begins alike. Paths on two different
        // drives give an empty result.
        const auto relative = path.lexically_relative (root);

        if (relative.empty() || relative == "." || *relative.begin() == "..")
            return std::nullopt;

        return relative;
    }

    /** Paths in JUCE's order for files, byte by byte where names are case
        sensitive (UTF-8's byte order is its code points' order): a folder of
        thousands of presets is sorted on every scan. */
    bool comesBefore (const juce::String& a, const juce::String& b) noexcept
    {
        if (juce::File::areFileNamesCaseSensitive())
            return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;

        return a.compareIgnoreCase (b) < 0;
    }

    // Exact byte order whatever the file system, so that `seen` treats paths differing only in
    // case as two. It is kept apart from comesBefore, which may ignore case.
    struct BytesBefore
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept
        {
            return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
        }
    };

    using SeenPaths = std::set<juce::String, BytesBefore>;

    bool somethingIsAt (const juce::File& file)
    {
        std::error_code error;
        // symlink_status looks at the link itself, so a dangling link counts as something in the
        // way; following it would make the path look free.
        return fs::exists (fs::symlink_status (toPath (file), error));
    }

    // The directory's own entry types, no further look at each file: a
    // preset folder may hold thousands of them, and every instance scans it.
    void collect (const fs::path& directory, const juce::File& rootFile, const fs::path& root,
                  const juce::String& wildcard, int depth, SeenPaths& seen, juce::Array<juce::File>& found)
    {
        // The starting folder has depth 0, so folders down to depth 64 are read and deeper ones
        // are left out without an error.
        if (depth > maxFolderDepth)
            return;

        std::error_code error;
        fs::directory_iterator entries (directory, fs::directory_options::skip_permission_denied, error);

        // An error on opening or stepping ends this directory only; what was found before it stays
        // in the list. The default-constructed iterator marks the end.
        for (const fs::directory_iterator end; ! error && entries != end; entries.increment (error))
        {
            const auto& entry = *entries;
            const auto name = toText (entry.path().filename());
            const auto nameMatches = name.matchesWildcard (wildcard, ! juce::File::areFileNamesCaseSensitive());
            std::error_code typeError;

            // Tested before the other two kinds, because those follow links: a linked folder would
            // otherwise be entered, and could lead out of the tree or round in a circle.
            if (entry.is_symlink (typeError))
            {
                // Only a link to a file inside; it counts as that file.
                if (! nameMatches || ! fs::is_regular_file (entry.path(), typeError))
                    continue;

                // The real path is put back under the folder as the caller spelled it, so it
                // equals the path of a direct find and `seen` drops the second one. If /home/p is
                // a link to /data/p, a link to /data/p/a.x is listed as /home/p/a.x.
                if (const auto real = resolve (juce::File (toText (entry.path()))))
                    if (const auto relative = relativeInside (*real, root))
                        if (const auto file = rootFile.getChildFile (toText (*relative)); seen.insert (file.getFullPathName()).second)
                            found.add (file);
            }
            else if (entry.is_directory (typeError))
            {
                collect (entry.path(), rootFile, root, wildcard, depth + 1, seen, found);
            }
            else if (nameMatches && entry.is_regular_file (typeError))
            {
                if (const auto file = juce::File (toText (entry.path())); seen.insert (file.getFullPathName()).second)
                    found.add (file);
            }
        }
    }

    /** Copies a file over another atomically: the destination holds either its
        old content or the whole copy. */
    juce::Result copyFileSafely (const juce::File& source, const juce::File& destination)
    {
        if (destination == juce::File())
            return juce::Result::fail ("No destination given");

        if (destination.isDirectory())
            return juce::Result::fail ("A folder is in the way: " + destination.getFullPathName());

        // The whole source is in memory before the destination is touched, so a failed read leaves
        // the destination as it was.
        juce::MemoryBlock data;
        if (! source.existsAsFile() || ! source.loadFileAsData (data))
            return juce::Result::fail ("Could not read " + source.getFullPathName());

        return writeFileAtomically (destination, data);
    }

    juce::String describe (const juce::Result& result)
    {
        return result.getErrorMessage().isNotEmpty() ? result.getErrorMessage() : juce::String ("unknown error");
    }

    /** The displayName and subCategory of a preset document, when it is one. */
    std::optional<std::pair<juce::String, juce::String>> presetIdentity (const void* data, size_t size)
    {
        // parseXml takes its size as an int, so a larger block is turned away before the cast
        // could change the number.
        if (size == 0 || size > static_cast<size_t> (std::numeric_limits<int>::max()))
            return std::nullopt;

        const auto parsed = StateManager::parseXml (data, static_cast<int> (size));
        if (! parsed.succeeded() || parsed.getTree().getType() != velqo::velqoPatch)
            return std::nullopt;

        return std::pair { readString (parsed.getTree(), velqo::displayName), readString (parsed.getTree(), velqo::subCategory) };
    }

    /** Where an imported preset goes: its own path, unless another preset
        already lives there; then the first free sibling, so that importing
        never silently replaces a different preset. */
    juce::File importTarget (const juce::File& wanted, const juce::MemoryBlock& incoming)
    {
        if (! somethingIsAt (wanted))
            return wanted;

        juce::MemoryBlock present;
        if (wanted.existsAsFile() && wanted.loadFileAsData (present))
        {
            const auto existing = presetIdentity (present.getData(), present.getSize());
            // A readable file that is no preset document is written over, as is a preset with the
            // same displayName and subCategory, so importing a preset again updates it. If
            // "Lead.x" holds the preset "Lead", an incoming "Lead" replaces it, while an incoming
            // "Bass" under that file name goes to "Lead (2).x".
            if (! existing || existing == presetIdentity (incoming.getData(), incoming.getSize()))
                return wanted;
        }

        // Also reached when what is at the path cannot be read as a file, such as a dangling link:
        // its content is unknown, so it is left alone.
        return findFreeSibling (wanted, true);
    }

    // Takes a larger unit only when it divides evenly, so the limit is stated exactly: 4194304
    // gives "4 MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
    juce::String describeSize (juce::int64 bytes)
    {
        constexpr juce::int64 kib = 1024, mib = kib * kib;

        if (bytes >= mib && bytes % mib == 0)
            return juce::String (bytes / mib) + " MiB";
        if (bytes >= kib && bytes % kib == 0)
            return juce::String (bytes / kib) + " KiB";
        return juce::String (bytes) + " bytes";
    }

    /** For the user: each refused or failed item (the first ten) and why. */
    juce::String describeImportProblems (const StateManager::ImportResult& result)
    {
        constexpr int shown = 10;
        juce::StringArray lines;

        // refused and refusedBecause run in parallel, so both must be appended to together. The
        // items can be relative zip entry names, which the checking File constructor does not
        // accept.
        for (int i = 0; i < result.refused.size(); ++i)
            lines.add (juce::File::createFileWithoutCheckingPath (result.refused[i]).getFileName() + ": " + result.refusedBecause[i]);

        for (const auto& item : result.failed)
            lines.add (juce::File::createFileWithoutCheckingPath (item).getFileName() + ": it could not be written");

        // With 13 lines `more` is 3: the first ten stay and "and 3 more" follows. With ten or
        // fewer it is zero or negative and nothing is cut.
        const auto more = lines.size() - shown;
        if (more > 0)
        {
            lines.removeRange (shown, more);
            lines.add ("and " + juce::String (more) + " more");
        }

        return "Some of the chosen presets were not imported:\n\n" + lines.joinIntoString ("\n");
    }

    /** Reads at most `limit` + 1 bytes, so that an entry over the limit is seen
        however its header lies about its size. */
    bool readAtMost (juce::InputStream& stream, juce::int64 limit, juce::MemoryBlock& destination)
    {
        // Replaces the block's content. The block is trimmed to the bytes written when `out` is
        // destroyed, so its size is right only after the return.
        juce::MemoryOutputStream out (destination, false);
        char buffer[16384];

        for (;;)
        {
            const auto read = stream.read (buffer, static_cast<int> (sizeof (buffer)));
            if (read <= 0)
                break;

            out.write (buffer, static_cast<size_t> (read));

            // Checked after each chunk, so the block can pass the limit by at most one buffer
            // before reading stops. Exactly `limit` bytes are still accepted.
            if (static_cast<juce::int64> (out.getDataSize()) > limit)
                return false;
        }

        return true;
    }
} // namespace

//==============================================================================
juce::Array<juce::File> findFilesInside (const juce::File& folder, const juce::String& wildcard)
{
    juce::Array<juce::File> found;

    if (! folder.isDirectory())
        return found;

    const auto root = resolve (folder);
    if (! root)
        return found;

    SeenPaths seen;
    // The walk uses the folder as given, while links are judged against its resolved path. With
    // the unresolved path as root, links inside a folder that is itself linked from elsewhere
    // would be taken as leading out.
    collect (toPath (folder), folder, *root, wildcard, 0, seen, found);
    // Directory iteration has no fixed order. refreshPresets lets the first file with a given key
    // win, so the sort also keeps that choice the same from scan to scan.
    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b) {
        return comesBefore (a.getFullPathName(), b.getFullPathName());
    });
    return found;
}

bool liesInside (const juce::File& path, const juce::File& folder)
{
    const auto resolvedPath = resolve (path);
    const auto resolvedFolder = resolve (folder);
    // When either path cannot be resolved the answer is no, so a caller refuses the path instead
    // of using it.
    return resolvedPath && resolvedFolder && relativeInside (*resolvedPath, *resolvedFolder).has_value();
}

bool isSameFile (const juce::File& first, const juce::File& second)
{
    // Equal paths need no look at the disk, and count as the same even where they cannot be
    // resolved, as with two empty Files.
    if (first == second)
        return true;

    const auto a = resolve (first);
    const auto b = resolve (second);
    return a && b && *a == *b;
}

juce::File findFreeSibling (const juce::File& file, bool numbersInBrackets)
{
    if (! somethingIsAt (file))
        return file;

    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int number = 2;; ++number)
    {
        auto name = stem;

        // Without brackets, the underscore keeps the name's own digits apart from the counter:
        // "v1" becomes "v1_2", not "v12", which would read as another version.
        if (numbersInBrackets)
            name << " (" << number << ")";
        else
            name << (juce::CharacterFunctions::isDigit (stem.getLastCharacter()) ? "_" : "") << number;

        const auto candidate = file.getSiblingFile (name + extension);
        if (! somethingIsAt (candidate))
            return candidate;
    }
}

juce::String makeArchiveName (const juce::String& productName, const juce::String& version, juce::Time time)
{
    // The time runs from year to second with leading zeros, so backups of one version sorted by
    // name are also sorted by age.
    return productName + "_" + version + "_presets_" + time.formatted ("%Y%m%d-%H%M%S") + ".zip";
}

juce::Result writePresetArchive (const juce::File& folder, const juce::Array<juce::File>& files, juce::MemoryBlock& destination)
{
    juce::ZipFile::Builder builder;

    // An empty list is no error and gives an archive without entries, so a backup of a still empty
    // preset folder succeeds.
    for (const auto& file : files)
    {
        // As a stream, so that a linked file goes in with its content, not as a link.
        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
            return juce::Result::fail ("Could not read " + file.getFullPathName());

        // The builder owns the stream from here on, hence release(). Entry paths use "/" whatever
        // the platform, as the zip format asks.
        builder.addEntry (stream.release(), archiveCompressionLevel,
                          file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'),
                          file.getLastModificationTime());
    }

    {
        // The inner scope destroys the stream, which trims the block to the archive's real size
        // before the caller sees it.
        juce::MemoryOutputStream out (destination, false);
        if (! builder.writeToStream (out, nullptr))
            return juce::Result::fail ("Could not write the archive");
    }

    return juce::Result::ok();
}

std::optional<juce::String> checkedEntryPath (const juce::String& storedName)
{
    // Done first, so that a name written with backslashes is split into the same parts, and meets
    // the same checks, on all platforms.
    const auto path = storedName.replaceCharacter ('\\', '/');

    if (path.isEmpty() || path.startsWithChar ('/') || path.containsChar (':'))
        return std::nullopt;

    juce::StringArray parts;
    // A climbing part refuses the whole name; it is not resolved against the part before it.
    // "Bass/./Deep//a.x" gives "Bass/Deep/a.x", while "Bass/../a.x" gives nothing although it
    // would end up inside.
    parts.addTokens (path, "/", {});
    juce::StringArray kept;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        // Windows drops trailing dots and spaces: "..." and ". ." climb as ".." does.
        if (part.trimCharactersAtEnd (". ").isEmpty())
            return std::nullopt;

        kept.add (part);
    }

    // Names made of "." parts alone, such as "./.", leave nothing to write.
    if (kept.isEmpty())
        return std::nullopt;

    return kept.joinIntoString ("/");
}

bool isFolderEntry (const juce::ZipFile::ZipEntry& entry)
{
    constexpr juce::uint32 unixFolderType = 0x4;
    constexpr juce::uint32 dosFolderFlag = 0x10;

    // Unix tools store the file mode in the upper 16 bits, with the file type in its top four: a
    // folder's mode 0x41ED gives 4 after the shift, a regular file's 0x81A4 gives 8. DOS
    // attributes sit in the low byte. Looking at both finds folders whose names lack a closing
    // slash.
    return entry.filename.endsWithChar ('/') || entry.filename.endsWithChar ('\\')
        || ((entry.externalFileAttributes >> 28) & 0xf) == unixFolderType
        || (entry.externalFileAttributes & dosFolderFlag) != 0;
}

//==============================================================================
StateManager::BackupResult StateManager::backupPresets()
{
    // importPresets and refreshPresets call this while holding the same lock, so it has to stay
    // re-entrant.
    const ScopedStateLock stateLock;
    const auto folder = getAppDataFolder();
    if (! folder)
        return { juce::Result::fail ("There is no preset folder"), {} };

    if (const auto created = folder->createDirectory(); created.failed())
        return { juce::Result::fail ("Could not create the preset folder: " + describe (created)), {} };

    juce::MemoryBlock archiveData;
    // Only preset files are packed, so earlier backups lying in the folder do not end up inside
    // the new one.
    if (const auto packed = writePresetArchive (*folder, findFilesInside (*folder, juce::String ("*.") + presetExtension), archiveData);
        packed.failed())
        return { packed, {} };

    // Whole seconds, as the name shows them. A name taken already (two backups
    // in one second) gets a number rather than being written into.
    const auto now = juce::Time ((juce::Time::currentTimeMillis() / 1000) * 1000);
    // The time ends in a digit, so a second backup within one second ends in "_2.zip".
    const auto archive = findFreeSibling (folder->getChildFile (makeArchiveName (processor.getName(), getProductVersion (state), now)), false);

    if (const auto written = writeFileAtomically (archive, archiveData); written.failed())
        return { written, {} };

    return { juce::Result::ok(), archive };
}

// The condition under which keepBackup and exportAutoBackup may delete an archive: an existing zip
// whose resolved place is inside the preset folder. Its name is not compared with
// makeArchiveName's pattern.
bool StateManager::isAutoBackup (const juce::File& archive) const
{
    const auto folder = getAppDataFolder();
    return folder && archive.hasFileExtension ("zip") && archive.existsAsFile() && liesInside (archive, *folder);
}

juce::Result StateManager::keepBackup (const juce::File& archive, const juce::File& destination)
{
    // Comes before the cancel case, so that this case too can delete only a zip inside the preset
    // folder.
    if (! isAutoBackup (archive))
        return juce::Result::fail ("Not a backup in the preset folder: " + archive.getFullPathName());

    // Cancelled: the backup was only made for the dialog.
    if (destination == juce::File())
        return archive.deleteFile() ? juce::Result::ok()
                                    : juce::Result::fail ("Could not delete " + archive.getFullPathName());

    // Nothing to move. Going on would copy the backup onto itself and then delete it.
    if (isSameFile (destination, archive))
        return juce::Result::ok();

    if (const auto copied = copyFileSafely (archive, destination); copied.failed())
    {
        processor.pushUserMessage ("The preset backup could not be saved to \"" + destination.getFullPathName() + "\" (" + describe (copied)
                                   + ").\n\nIt was kept in the preset folder as \"" + archive.getFileName() + "\".");
        return copied;
    }

    // Deleted only once the copy is complete, so one whole backup exists at any moment. A failed
    // delete is returned as a failure although the chosen file has been written.
    if (! archive.deleteFile())
    {
        processor.pushUserMessage ("The preset backup was saved to \"" + destination.getFullPathName()
                                   + "\", but its copy in the preset folder could not be deleted: \"" + archive.getFileName() + "\".");
        return juce::Result::fail ("Could not delete " + archive.getFullPathName());
    }

    return juce::Result::ok();
}

juce::Array<juce::File> StateManager::findAutoBackups() const
{
    if (const auto folder = getAppDataFolder())
        return findFilesInside (*folder, "*.zip");

    return {};
}

bool StateManager::hasAutoBackups() const
{
    return ! findAutoBackups().isEmpty();
}

juce::Result StateManager::exportAutoBackup (const juce::File& archive, const juce::File& destination)
{
    // Cancelling leaves the backup in place, unlike in keepBackup, which deletes it.
    if (destination == juce::File())
        return juce::Result::fail ("Cancelled");

    // copyFileSafely refuses a folder as well, but its failure would push a message to the user;
    // here the caller just gets the result.
    if (destination.isDirectory())
        return juce::Result::fail ("A folder was chosen: " + destination.getFullPathName());

    if (! isAutoBackup (archive))
        return juce::Result::fail ("Not a backup in the preset folder: " + archive.getFullPathName());

    // Placing a backup onto itself would delete the only copy below.
    if (isSameFile (destination, archive))
        return juce::Result::fail ("The backup is already there: " + archive.getFullPathName());

    if (const auto copied = copyFileSafely (archive, destination); copied.failed())
    {
        processor.pushUserMessage ("The preset backup \"" + archive.getFileName() + "\" could not be saved to \"" + destination.getFullPathName()
                                   + "\" (" + describe (copied) + ").\n\nIt was kept in the preset folder.");
        return copied;
    }

    // A backup that stays would be offered again and again.
    if (! archive.deleteFile())
    {
        processor.pushUserMessage ("The preset backup was saved to \"" + destination.getFullPathName()
                                   + "\", but its copy in the preset folder could not be deleted: \"" + archive.getFileName() + "\".");
        return juce::Result::fail ("Could not delete " + archive.getFullPathName());
    }

    return juce::Result::ok();
}

//==============================================================================
StateManager::ImportResult StateManager::importPresets (const juce::Array<juce::File>& chosen)
{
    return importPresets (chosen, ImportLimits {});
}

// Goes on past single problems and sorts the items: `skipped` holds what is not taken for a preset
// or cannot be opened, `refused` what broke a rule, `failed` what passed the checks but could not
// be written. Only the last two are reported to the user.
StateManager::ImportResult StateManager::importPresets (const juce::Array<juce::File>& chosen, const ImportLimits& limits)
{
    const ScopedStateLock stateLock;
    ImportResult result;

    if (chosen.isEmpty())
        return result;

    // Stays false for an empty choice, which tells that case from an import that wrote nothing.
    result.attempted = true;

    // Imports replace files: without a backup of what is there, nothing is imported.
    const auto backup = backupPresets();
    result.backup = backup.result;
    result.backupArchive = backup.archive;

    if (backup.result.failed())
    {
        processor.pushUserMessage ("No presets were imported: the presets could not be backed up first (" + describe (backup.result) + ").");
        return result;
    }

    // Needs no test: backupPresets fails when there is no preset folder, and that case has
    // returned above.
    const auto folder = *getAppDataFolder();
    const auto extension = juce::String (".") + presetExtension;
    const auto tooLarge = "larger than the " + describeSize (limits.maxEntryBytes) + " a preset may have";
    const auto overTotal = "more than the " + describeSize (limits.maxTotalBytes) + " one import takes in all";
    // Both counters run across all the chosen items, so splitting presets over several archives
    // does not raise the limits. `total` also includes presets that are read and then refused for
    // their content.
    juce::int64 total = 0;
    int entriesSeen = 0;

    const auto refuse = [&result] (const juce::String& item, const juce::String& reason) {
        result.refused.add (item);
        result.refusedBecause.add (reason);
    };

    const auto writePreset = [&] (const juce::String& item, const juce::String& relativePath, const juce::MemoryBlock& data) {
        const auto wanted = folder.getChildFile (relativePath);

        // checkedEntryPath has judged the name as text; this looks at the disk, where a linked
        // sub-folder could still lead the same path out.
        if (! liesInside (wanted, folder) || wanted.isDirectory())
        {
            refuse (item, "it would lead out of the preset folder");
            return;
        }

        if (! isPresetOfThisProduct (data))
        {
            refuse (item, "it is no " + processor.getName() + " preset");
            return;
        }

        const auto target = importTarget (wanted, data);

        // Reports the path really written, which differs from the wanted one when importTarget
        // chose a numbered sibling.
        if (writeFileAtomically (target, data).wasOk())
            result.written.add (target.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
        else
            result.failed.add (item);
    };

    for (const auto& item : chosen)
    {
        if (item.hasFileExtension ("zip"))
        {
            juce::ZipFile zip (item);

            // Counted from the archive's directory, before anything is inflated.
            if (zip.getNumEntries() > limits.maxEntries - entriesSeen)
            {
                refuse (item.getFullPathName(), "it holds " + juce::String (zip.getNumEntries()) + " entries, more than the "
                                                    + juce::String (limits.maxEntries) + " one import takes");
                continue;
            }

            // A refused archive does not get here and uses up nothing: with a limit of 100 and 70
            // seen, an archive of 31 is refused whole, and a later one of 30 still fits. Folders
            // and other skipped entries count too.
            entriesSeen += zip.getNumEntries();

            for (int entryIndex = 0; entryIndex < zip.getNumEntries(); ++entryIndex)
            {
                const auto* entry = zip.getEntry (entryIndex);
                if (entry == nullptr)
                    continue;

                // Passed over without a complaint, as an archive may well hold other files. A link
                // entry's content is the path it points to, not a preset.
                if (! entry->filename.endsWith (extension) || entry->isSymbolicLink || isFolderEntry (*entry))
                {
                    result.skipped.add (entry->filename);
                    continue;
                }

                const auto path = checkedEntryPath (entry->filename);
                if (! path)
                {
                    refuse (entry->filename, "it would lead out of the preset folder");
                    continue;
                }

                // The sizes the archive declares, then what inflating really gives,
                // which may not pass either limit whatever the record says.
                if (entry->uncompressedSize > limits.maxEntryBytes)
                {
                    refuse (entry->filename, tooLarge);
                    continue;
                }

                if (total + entry->uncompressedSize > limits.maxTotalBytes)
                {
                    refuse (entry->filename, overTotal);
                    continue;
                }

                const std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (entryIndex));
                if (stream == nullptr)
                {
                    result.skipped.add (entry->filename);
                    continue;
                }

                juce::MemoryBlock data;
                // The tighter of the two limits. With 4 MiB for one preset, 10 MiB in all and 8
                // MiB used, 2 MiB are allowed.
                const auto allowed = std::min (limits.maxEntryBytes, limits.maxTotalBytes - total);

                if (! readAtMost (*stream, allowed, data))
                {
                    // An allowance below the entry limit means that the total was the tighter
                    // bound, so that is the reason given.
                    refuse (entry->filename, allowed < limits.maxEntryBytes ? overTotal : tooLarge);
                    continue;
                }

                // Adds the bytes really inflated, not the declared size, so the next entry's
                // allowance is based on true numbers.
                total += static_cast<juce::int64> (data.getSize());
                writePreset (entry->filename, *path, data);
            }
        }
        else if (item.hasFileExtension (presetExtension))
        {
            // Named as its address names it, escapes and all.
            const auto name = juce::URL (item).getFileName();
            const auto path = checkedEntryPath (name);

            if (! item.existsAsFile())
            {
                result.skipped.add (item.getFullPathName());
                continue;
            }

            // A loose file goes directly into the preset folder, so its name has to be a single
            // part.
            if (! path || path->containsChar ('/'))
            {
                refuse (item.getFullPathName(), "its name would lead out of the preset folder");
                continue;
            }

            if (item.getSize() > limits.maxEntryBytes)
            {
                refuse (item.getFullPathName(), tooLarge);
                continue;
            }

            if (total + item.getSize() > limits.maxTotalBytes)
            {
                refuse (item.getFullPathName(), overTotal);
                continue;
            }

            total += item.getSize();
            // Line ends are first brought to "\n" and then widened, so an existing "\r\n" does not
            // become "\r\r\n": "a\r\nb\nc" ends as "a\r\nb\r\nc". Zip entries are written byte for
            // byte instead.
            const auto text = item.loadFileAsString().replace ("\r\n", "\n").replace ("\n", "\r\n");
            juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
            writePreset (item.getFullPathName(), *path, data);
        }
        else
        {
            result.skipped.add (item.getFullPathName());
        }
    }

    if (! result.refused.isEmpty() || ! result.failed.isEmpty())
        processor.pushUserMessage (describeImportProblems (result));

    // Runs even when nothing was written, and fills result.refresh. The flag asks for the host to
    // be told that the programs changed.
    refreshPresets (result.refresh, true);
    return result;
}

bool StateManager::isPresetOfThisProduct (const juce::MemoryBlock& data) const
{
    // The size is clamped so that the cast to int cannot overflow.
    const auto parsed = parseXml (data.getData(), static_cast<int> (std::min (data.getSize(), static_cast<size_t> (std::numeric_limits<int>::max()))));
    // Asks only whether the preset belongs to this product. Upgrading it and bringing its values
    // into range is left to prepareListedPreset.
    return parsed.succeeded() && parsed.getTree().getType() == velqo::velqoPatch && isCompatible (parsed.getTree());
}
} // namespace velqo::utilities
