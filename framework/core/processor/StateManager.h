#pragma once

#include "core/update/UpdateStatus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velqo
{
class VELQOAudioProcessorBase;
}

namespace velqo::utilities
{
class AudioParameterValueTree;

/** Either a tree read from XML or the reason it could not be read. */
struct XmlResult
{
    std::variant<juce::ValueTree, std::string> result;

    bool succeeded() const noexcept { return std::holds_alternative<juce::ValueTree> (result); }
    const juce::ValueTree& getTree() const { return std::get<juce::ValueTree> (result); }
    const std::string& getError() const { return std::get<std::string> (result); }
};

/** Parses UTF-8 XML text. A null pointer, a size of 0 or less, and documents
    declaring a DOCTYPE or entities (which the parser would expand without
    limit) give nothing. */
std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, int sizeInBytes);

/** Where the start tag whose '<' is at `tagStart` ends (just past its '>'),
    quoted attribute values skipped; nothing when it does not end in the text. */
std::optional<size_t> findEndOfStartTag (std::string_view text, size_t tagStart);

/** Merges a tree read from outside (a host chunk's part, a preset) into the
    live tree of the same kind: children by type, parameters by id, values
    checked; what the live tree does not have is ignored. */
void mergeTreeByKind (const juce::ValueTree& source, juce::ValueTree destination);

/** Keeps the plug-in state tree and the live parameters consistent: the host
    chunk, the two patches and the active one, the locked parameters, and the
    global settings and frame-rate files. One per processor. Every operation
    holds the state lock (StateLock.h) while it runs. [message thread, or a
    host's thread] */
class StateManager
{
public:
    using ProductStateHook = std::function<void (juce::ValueTree&)>;
    using UpgradeHook = std::function<bool (juce::ValueTree&, const juce::String&)>;
    using PresetMergeHook = std::function<void (const juce::ValueTree&, juce::ValueTree&, bool, const std::vector<juce::var>&)>;

    StateManager (VELQOAudioProcessorBase& processor,
                  const juce::StringArray& parameterIds,
                  ProductStateHook productStateHook,
                  UpgradeHook upgradeHook,
                  PresetMergeHook presetMergeHook,
                  int numModulators);
    ~StateManager();

    //==============================================================================
    /** Writes the whole state, live parameters included, as the host chunk. */
    void saveState (juce::MemoryBlock& destination);

    /** Reads a host chunk. A chunk that is refused changes nothing of the live
        state; the answer says whether it was taken. Never throws. */
    bool loadState (const void* data, int sizeInBytes);

    bool isCompatible (const juce::ValueTree& tree) const;
    /** Brings a loaded patch or state to this release, in place. May throw
        when the product's upgrade does; loadState catches it. */
    bool mergeState (juce::ValueTree& tree);
    static bool isStructureCompatible (const juce::ValueTree& candidate, const juce::ValueTree& reference);

    //==============================================================================
    void applyPatch (int index);
    void storeParameters (int index);
    int getActivePatchIndex() const;
    void setActivePatchIndex (int index);
    void copyPatch (int from, int to);

    void setParameterLocked (const juce::var& id, bool locked);
    const std::vector<juce::var>& getLockedParameters() const noexcept { return lockedParameters; }

    /** Clears the undo history later, on the message thread. [any thread] */
    void clearUndoHistory();

    int getNumPrograms() const noexcept { return numPrograms; }
    /** Whether a state or program was loaded since the last call. */
    bool consumePresetChanged() noexcept { return presetChanged.exchange (false); }

    //==============================================================================
    static XmlResult parseXml (const void* data, int sizeInBytes);
    static XmlResult readStateFile (const juce::File& file);
    /** Replaces the file's content with the tree's XML, atomically. */
    static juce::Result writeStateFile (const juce::ValueTree& tree, const juce::File& file);
    static void writeStateXml (const juce::XmlElement& element, juce::MemoryBlock& destination);

    //==============================================================================
    // Global settings, shared by every instance of the product through a file.

    void loadGlobalSettings();
    juce::Result saveGlobalSettings();
    bool getAutomaticUpdateCheck();
    /** Whether the product shows its hints, read anew from the file, so that a
        choice made in another instance counts here too. On when never set. */
    bool getHintsEnabled();
    /** Stores the choice and saves the global settings file. */
    juce::Result setHintsEnabled (bool enabled);
    /** Throws std::runtime_error "Bad enum index" for a stored value outside 0..3. */
    UpdateStatus getLastUpdateStatus();
    juce::Result setLastUpdateStatus (UpdateStatus status);
    bool isUpdateCheckDue();
    juce::Result setLastUpdateCheck();
    std::optional<int> readFrameRate() const;

    /** The product's folder of settings, logs and presets; nothing when the
        user's application-data folder can't be found. */
    std::optional<juce::File> getAppDataFolder() const;

    static constexpr const char* settingsFileName = "settings.global";
    static constexpr const char* frameRateFileName = "framerate.txt";
    static constexpr const char* presetExtension = "velqo";

    //==============================================================================
    // Preset library (PresetLibrary.cpp) and preset archives (PresetArchives.cpp).
    // The preset folder is getAppDataFolder(). [message thread]

    /** A listed preset, the key of the preset maps. */
    struct Preset
    {
        juce::String name;        ///< its displayName
        int category = 0;         ///< 0 built-in, 1 user
        juce::String subCategory;
        int subCatOrder = -1;     ///< orders the built-in groups; -1 for every user preset

        bool operator== (const Preset& other) const;
    };

    /** Built-in before user presets, then by subCatOrder, sub-category and
        name (texts as unsigned UTF-8 bytes). */
    static bool comparePresets (const Preset& a, const Preset& b);

    struct PresetOrder
    {
        bool operator() (const Preset& a, const Preset& b) const { return comparePresets (a, b); }
    };

    struct RefreshResult
    {
        bool folderOk = false;   ///< the preset folder exists or could be made
        bool allLoaded = true;   ///< no preset file failed to load or to be updated
    };

    /** Lists the built-in presets (Default first, then the product's) and the
        preset files of the folder and its sub-folders, upgrading and updating
        files of older versions or categories after one backup. Without host
        notification the first call fixes the program count. */
    void refreshPresets (RefreshResult& result, bool notifyHost);
    /** Whether a refresh has listed the presets. */
    bool hasListedPresets() const noexcept { return ! defaultPresetXml.isEmpty(); }

    /** Every listed preset, in the preset order. */
    std::vector<Preset> getPresets() const;
    /** The record of the active patch. */
    Preset getPresetInfo() const;
    /** The listed tree with that category, sub-category and name (not a copy,
        and shared with other instances for a built-in preset: read only);
        invalid when there is none or its file cannot be used. A user
        preset's file is read at the first call. */
    juce::ValueTree findPresetTree (const Preset& preset) const;
    /** The file of that user preset; an empty file when there is none. */
    juce::File findPresetFile (const Preset& preset) const;

    /** Loads a listed preset into the active patch, keeping what the product's
        preset merge keeps (locked parameters, view settings). */
    bool loadPreset (const Preset& preset);
    /** Loads the next (direction >= 1) or previous preset, wrapping around;
        the first one when the active patch matches none. */
    std::optional<Preset> loadPresetAt (int direction);

    /** Saves the live parameters as a user preset. A built-in preset saved
        under its own name becomes "Modified <name>"; a numbered name keeps any
        other preset from being overwritten. False when nothing was written, or
        when a moved preset's old file could not be deleted (it stays listed). */
    bool savePreset (const juce::String& subCategory, const juce::String& name);
    /** Deletes the active user preset's file; false for a built-in preset or
        when the file is missing or could not be deleted. */
    bool deletePreset();

    /** Whether the live parameters differ from the active preset. */
    bool isModified() const;
    bool getModifiedFlag() const noexcept { return modified.load(); }
    /** The modification test, when the live parameters changed since it last
        ran; whether it ran. The processor calls it from its message-thread
        tasks, so that a burst of changes is compared once. */
    bool runPendingModificationCheck();
    /** Stores isModified into the flag and returns the flag's previous value. */
    bool updateModifiedFlag();

    /** Shows the preset folder in the system's file browser. */
    void openPresetFolder() const;

    /** Host programs: the entries of getPresets. The current one is 0 when the
        active patch matches none; a change to an index outside the list loads
        the first entry; names are "<sub-category> | <name>", or "Empty". */
    int getCurrentProgram() const;
    void setCurrentProgram (int programIndex);
    juce::String getProgramName (int programIndex) const;
    /** getProgramName of every program, 0 to getNumPrograms() - 1, from one copy of the list. */
    juce::StringArray getProgramNames() const;

    struct BackupResult
    {
        juce::Result result = juce::Result::ok();
        juce::File archive;   ///< the archive made, when it succeeded
    };

    /** Packs every preset file into a new archive in the preset folder, under
        a name of its own even when another archive was made in the same second. */
    BackupResult backupPresets();

    /** The answer of the save dialog shown for a backup made with
        backupPresets: an empty destination (cancelled) deletes the archive, the
        archive's own path keeps it, another path receives a copy and the
        archive goes. A failed copy keeps the archive and tells the user. */
    juce::Result keepBackup (const juce::File& archive, const juce::File& destination);

    /** The archives in the preset folder and its sub-folders (the automatic
        backups), oldest name first. */
    juce::Array<juce::File> findAutoBackups() const;
    bool hasAutoBackups() const;

    /** Moves one automatic backup to the destination the user chose: copied,
        then deleted from the preset folder. Fails (and the export stops) for
        no destination, a folder, or a failed copy or delete; the last two keep
        the archive and tell the user. */
    juce::Result exportAutoBackup (const juce::File& archive, const juce::File& destination);

    /** What one import takes at most: a preset is tens of kilobytes. */
    struct ImportLimits
    {
        juce::int64 maxEntryBytes = 1024 * 1024;
        juce::int64 maxTotalBytes = 64 * 1024 * 1024;
        int maxEntries = 2000;
    };

    struct ImportResult
    {
        bool attempted = false;                   ///< something was chosen
        juce::Result backup = juce::Result::ok(); ///< the backup made first; nothing is imported without it
        juce::File backupArchive;
        juce::StringArray written;   ///< preset files written, relative to the preset folder
        juce::StringArray skipped;   ///< other entries and items, folders, links, unreadable ones
        juce::StringArray refused;   ///< paths leading outside the folder, sizes over the limits, what is no preset of ours
        juce::StringArray refusedBecause; ///< why, one for each of `refused`
        juce::StringArray failed;    ///< entries that could not be written
        RefreshResult refresh;
    };

    /** Imports the chosen zip archives (their ".velqo" entries, under their
        paths) and preset files into the preset folder after a backup, then
        refreshes the presets with host notification. Sizes and counts are
        checked before anything is inflated, and only presets of this product
        are written; the user is told what was refused and why. Nothing
        chosen, nothing done. */
    ImportResult importPresets (const juce::Array<juce::File>& chosen);
    ImportResult importPresets (const juce::Array<juce::File>& chosen, const ImportLimits& limits);

private:
    class ValueTreePropertyChangedListener;

    void mergeIntoLiveState (const juce::ValueTree& loaded);
    bool upgradePatchVersion (juce::ValueTree& patch) const;
    bool runModificationTest() const;
    std::optional<juce::File> getSettingsFile() const;

    const int numModulators;
    VELQOAudioProcessorBase& processor;
    juce::ValueTree state;
    AudioParameterValueTree& parameterValueTree;
    juce::ValueTree liveParameters; // the host state's tree; our listener hangs on this handle
    juce::CriticalSection patchLock;
    std::atomic<int> numPrograms { 1 };

    std::atomic<bool> modified { false };
    std::atomic<bool> modifiedCheckSuspended { false };
    std::atomic<bool> presetChanged { false };
    std::atomic<bool> modificationCheckPending { false };

    UpgradeHook upgradeHook;
    PresetMergeHook presetMergeHook;
    std::unique_ptr<ValueTreePropertyChangedListener> propertyListener;
    std::vector<juce::var> lockedParameters;

    //==============================================================================
    // Preset library and archives.

    void logPresetError (const juce::String& message) const;
    bool isAutoBackup (const juce::File& archive) const;
    bool isPresetOfThisProduct (const juce::MemoryBlock& data) const;
    bool prepareListedPreset (juce::ValueTree& tree, const juce::String& category) const;
    juce::ValueTree readUserPreset (const Preset& preset) const;

    // A user preset's tree stays invalid until it is first asked for: a
    // refresh reads only what the list needs.
    mutable std::map<Preset, juce::ValueTree, PresetOrder> presets;
    std::map<Preset, juce::File, PresetOrder> presetFiles;
    mutable std::set<juce::String> unreadablePresetFiles;
    const juce::File noPresetFile;
    std::vector<std::pair<const void*, size_t>> factoryPresetData;
    juce::MemoryBlock defaultPresetXml;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StateManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateManager)
};
} // namespace velqo::utilities
