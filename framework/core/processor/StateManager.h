#pragma once

#include "core/update/UpdateStatus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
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

/** Keeps the plug-in state tree and the live parameters consistent: the host
    chunk, the two patches and the active one, the locked parameters, and the
    global settings and frame-rate files. One per processor. [message thread,
    or the host's state thread] */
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
    bool isModified() const noexcept { return modified.load(); }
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

private:
    class ValueTreePropertyChangedListener;

    void mergeIntoLiveState (const juce::ValueTree& loaded);
    bool runModificationTest() const;
    std::optional<juce::File> getSettingsFile() const;

    const int numModulators;
    VELQOAudioProcessorBase& processor;
    juce::ValueTree state;
    AudioParameterValueTree& parameterValueTree;
    juce::ValueTree liveParameters; // the host state's tree; our listener hangs on this handle
    juce::CriticalSection patchLock;
    int numPrograms = 1;

    std::atomic<bool> modified { false };
    std::atomic<bool> modifiedCheckSuspended { false };
    std::atomic<bool> presetChanged { false };

    UpgradeHook upgradeHook;
    PresetMergeHook presetMergeHook;
    std::unique_ptr<ValueTreePropertyChangedListener> propertyListener;
    std::vector<juce::var> lockedParameters;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StateManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateManager)
};
} // namespace velqo::utilities
