#include "core/processor/StateManager.h"

#include "core/files/ApplicationData.h"
#include "core/files/SafeFile.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"
#include "core/state/StateTree.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velqo::utilities
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    constexpr juce::int64 updateInterval = 86400000; // a day in milliseconds
    constexpr juce::int64 maxFrameRateFileSize = 4096;

    // Settings that belong to the user's machine, not to a project: a loaded
    // chunk never changes them.
    bool isMachineWideSetting (const juce::Identifier& key)
    {
        return key == velqo::cameraEnabled || key == velqo::automaticUpdateCheck;
    }

    /** Sets on the target every property of the reference that it lacks,
        when the two hold different numbers of properties. */
    void addMissingProperties (juce::ValueTree target, const juce::ValueTree& reference)
    {
        if (target.getNumProperties() == reference.getNumProperties() || reference.getNumProperties() == 0)
            return;

        for (int i = 0; i < reference.getNumProperties(); ++i)
        {
            const auto key = reference.getPropertyName (i);
            if (! target.hasProperty (key))
                target.setProperty (key, reference.getProperty (key), nullptr);
        }
    }

    void removeExtraProperties (juce::ValueTree target, const juce::ValueTree& reference)
    {
        if (target.getNumProperties() == reference.getNumProperties() || target.getNumProperties() == 0)
            return;

        for (int i = target.getNumProperties(); --i >= 0;)
        {
            const auto key = target.getPropertyName (i);
            if (! reference.hasProperty (key))
                target.removeProperty (key, nullptr);
        }
    }

    /** A normalised parameter value from a loaded chunk: finite, in 0..1. */
    std::optional<double> readNormalisedValue (const juce::var& value)
    {
        const auto text = value.toString().trim();
        if (text.isEmpty() || ! (text.containsOnly ("0123456789.-+eE")))
            return std::nullopt;

        const auto number = text.getDoubleValue();
        if (! std::isfinite (number))
            return std::nullopt;

        return juce::jlimit (0.0, 1.0, number);
    }

    /** Merges a loaded element into the live element of the same kind.
        Children are matched by type, and among children of one type by their
        `id` when they have one, else by their position among that type, so
        that reordered, missing or extra children cannot put a value into the
        wrong place. Children the live tree does not have are ignored. */
    void mergeByKind (const juce::ValueTree& source, juce::ValueTree destination)
    {
        if (source.getType() == paramType)
        {
            if (const auto value = readNormalisedValue (source.getProperty (velqo::value)))
                destination.setProperty (velqo::value, *value, nullptr);
            return;
        }

        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto key = source.getPropertyName (i);
            destination.setProperty (key, source.getProperty (key), nullptr);
        }

        std::map<juce::String, int> seenOfType;

        for (const auto& child : source)
        {
            juce::ValueTree match;

            if (child.hasProperty (velqo::id))
            {
                match = destination.getChildWithProperty (velqo::id, child.getProperty (velqo::id));
                if (match.getType() != child.getType())
                    match = {};
            }
            else
            {
                auto occurrence = seenOfType[child.getType().toString()]++;
                for (const auto& candidate : destination)
                {
                    if (candidate.getType() == child.getType() && occurrence-- == 0)
                    {
                        match = candidate;
                        break;
                    }
                }
            }

            if (match.isValid())
                mergeByKind (child, match);
        }
    }

    juce::int64 nowInMilliseconds() { return juce::Time::currentTimeMillis(); }
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return nullptr;

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes);

    // JUCE's parser expands inline entities without any limit.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return nullptr;

    return juce::XmlDocument::parse (text);
}

//==============================================================================
class StateManager::ValueTreePropertyChangedListener final : public juce::ValueTree::Listener
{
public:
    std::function<void (bool)> onPropertyChanged;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
    {
        if (onPropertyChanged)
            onPropertyChanged (tree.getType() == paramType);
    }
};

//==============================================================================
StateManager::StateManager (VELQOAudioProcessorBase& owner,
                            const juce::StringArray& parameterIds,
                            ProductStateHook productStateHook,
                            UpgradeHook productUpgradeHook,
                            PresetMergeHook productPresetMergeHook,
                            int modulators)
    : numModulators (modulators),
      processor (owner),
      state (owner.getStateTree()),
      parameterValueTree (owner.getAudioParameterValueTree()),
      upgradeHook (std::move (productUpgradeHook)),
      presetMergeHook (std::move (productPresetMergeHook))
{
    loadGlobalSettings();

    auto patchA = getPatch (state, 0);
    auto patchParameters = getPatchParameters (state, 0);
    copyValueTreeRecursive (parameterValueTree.copyState(), patchParameters);

    patchA.setProperty (velqo::displayName, "Default", nullptr);
    patchA.setProperty (velqo::presetCategory, "builtIn", nullptr);

    auto configuration = getPluginConfiguration (state);
    const auto globalSize = readDouble (getGlobalSettings (state), velqo::guiSize, -1.0);
    const auto instanceSize = readDouble (configuration, velqo::guiSize, -1.0);
    configuration.setProperty (velqo::guiSize, instanceSize > 0.0 ? instanceSize : (globalSize > 0.0 ? globalSize : 1.0), nullptr);

    const auto globalSkin = readString (getGlobalSettings (state), velqo::skin);
    if (globalSkin.isNotEmpty() && readString (configuration, velqo::skin).isEmpty())
        configuration.setProperty (velqo::skin, globalSkin, nullptr);

    juce::ValueTree randomisable (velqo::randomisable);
    for (const auto& id : parameterIds)
        randomisable.appendChild (juce::ValueTree (velqo::parameter, { { velqo::id, id }, { velqo::on, false } }), nullptr);
    patchParameters.appendChild (randomisable, nullptr);

    // The modulation board joins the patch here once there are modulators.
    juce::ignoreUnused (numModulators);

    if (productStateHook)
        productStateHook (patchParameters);

    getPatches (state).appendChild (patchA.createCopy(), nullptr);
    applyPatch (0);

    propertyListener = std::make_unique<ValueTreePropertyChangedListener>();
    propertyListener->onPropertyChanged = [this] (bool) {
        modified.exchange (runModificationTest());
        processor.notifyHostOfStateChange (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
    };
    parameterValueTree.getState().addListener (propertyListener.get());
}

StateManager::~StateManager()
{
    parameterValueTree.getState().removeListener (propertyListener.get());
}

bool StateManager::runModificationTest() const
{
    // The preset library decides what counts as modified.
    return false;
}

//==============================================================================
void StateManager::saveState (juce::MemoryBlock& destination)
{
    // The host state writes parameter values into its tree only now and then.
    parameterValueTree.copyState();
    storeParameters (getActivePatchIndex());
    modified.exchange (runModificationTest());

    if (const auto xml = state.createXml())
        writeStateXml (*xml, destination);
}

bool StateManager::loadState (const void* data, int sizeInBytes)
{
    auto accepted = false;

    try
    {
        if (const auto xml = parseXmlText (data, sizeInBytes);
            xml != nullptr && xml->getTagName().equalsIgnoreCase (velqo::velqoPluginData.toString()))
        {
            auto loaded = juce::ValueTree::fromXml (*xml);

            if (isCompatible (loaded) && mergeState (loaded) && isStructureCompatible (loaded, state))
            {
                mergeIntoLiveState (loaded);
                accepted = true;
            }
        }
    }
    catch (const std::exception&)
    {
        // A chunk the upgrade can't read is refused like any other bad chunk.
        accepted = false;
    }

    const auto bpm = readDouble (getPluginConfiguration (state), velqo::fallbackBPM, 120.0);
    processor.getTransportState().setFallbackBPM (bpm > 0.0 ? bpm : 120.0);

    // A refused chunk leaves the live parameters as they are.
    if (accepted)
    {
        applyPatch (getActivePatchIndex());
        modified.exchange (runModificationTest());
        presetChanged.exchange (true);
    }

    return accepted;
}

void StateManager::mergeIntoLiveState (const juce::ValueTree& loaded)
{
    auto liveSettings = getGlobalSettings (state);
    const auto loadedSettings = getGlobalSettings (loaded);

    for (int i = 0; i < loadedSettings.getNumProperties(); ++i)
    {
        const auto key = loadedSettings.getPropertyName (i);
        if (! isMachineWideSetting (key))
            liveSettings.setProperty (key, loadedSettings.getProperty (key), nullptr);
    }

    mergeByKind (getPluginConfiguration (loaded), getPluginConfiguration (state));

    // Exactly two patches, whatever the chunk holds.
    for (int index = 0; index < 2; ++index)
        mergeByKind (getPatch (loaded, index), getPatch (state, index));

    auto configuration = getPluginConfiguration (state);
    configuration.setProperty (velqo::activePatch, getActivePatchIndex(), nullptr);
}

bool StateManager::isCompatible (const juce::ValueTree& tree) const
{
    const auto passes = [this] (const juce::String& name) {
        return name == getProductName (state) || name + "Dev" == processor.getName();
    };

    if (tree.getType() == velqo::velqoPatch)
        return passes (tree.getProperty (velqo::name).toString());

    if (tree.getType() == velqo::velqoPluginData)
    {
        const auto patches = getPatches (tree);
        return passes (getProductData (tree).getProperty (velqo::name).toString())
               && patches.getNumChildren() >= 2
               && isCompatible (patches.getChild (0))
               && isCompatible (patches.getChild (1));
    }

    return false;
}

bool StateManager::mergeState (juce::ValueTree& tree)
{
    const auto liveVersion = getProductVersion (state);

    if (tree.getType() == velqo::velqoPatch)
    {
        const auto version = tree.getProperty (velqo::version).toString();

        if (version == liveVersion)
            return true;

        // Until the product can upgrade older patches, they are taken as they are.
        if (upgradeHook && ! upgradeHook (tree, version))
            return false;

        tree.setProperty (velqo::version, liveVersion, nullptr);
        return true;
    }

    if (tree.getType() == velqo::velqoPluginData)
    {
        auto treeSettings = getGlobalSettings (tree);
        const auto liveSettings = getGlobalSettings (state);
        addMissingProperties (treeSettings, liveSettings);
        removeExtraProperties (treeSettings, liveSettings);

        auto treeConfiguration = getPluginConfiguration (tree);
        const auto liveConfiguration = getPluginConfiguration (state);
        addMissingProperties (treeConfiguration, liveConfiguration);
        removeExtraProperties (treeConfiguration, liveConfiguration);

        for (int index = 0; index < 2; ++index)
        {
            auto patch = getPatch (tree, index);
            if (! mergeState (patch))
                return false;
        }

        auto productData = getProductData (tree);
        if (productData.getProperty (velqo::version).toString() != liveVersion)
            productData.setProperty (velqo::version, liveVersion, nullptr);

        return true;
    }

    return false;
}

bool StateManager::isStructureCompatible (const juce::ValueTree& candidate, const juce::ValueTree& reference)
{
    for (int i = 0; i < reference.getNumProperties(); ++i)
        if (! candidate.hasProperty (reference.getPropertyName (i)))
            return false;

    for (const auto& child : reference)
        if (! candidate.getChildWithName (child.getType()).isValid())
            return false;

    return true;
}

//==============================================================================
void StateManager::applyPatch (int index)
{
    const auto patchParameters = getPatchParameters (state, index);
    if (! patchParameters.isValid())
        return;

    modifiedCheckSuspended = true;
    {
        const juce::ScopedLock lock (patchLock);
        copyValueTreeRecursive (patchParameters, parameterValueTree.getState());
    }
    modifiedCheckSuspended = false;
}

void StateManager::storeParameters (int index)
{
    auto patchParameters = getPatchParameters (state, index);
    if (! patchParameters.isValid())
        return;

    const juce::ScopedLock lock (patchLock);
    copyValueTreeRecursive (parameterValueTree.getState(), patchParameters);
}

int StateManager::getActivePatchIndex() const
{
    // Only patch A or B, whatever a loaded chunk says.
    const auto index = readInt (getPluginConfiguration (state), velqo::activePatch, 0);
    return index == 1 ? 1 : 0;
}

void StateManager::setActivePatchIndex (int index)
{
    storeParameters (getActivePatchIndex());
    getPluginConfiguration (state).setProperty (velqo::activePatch, index, nullptr);
    applyPatch (getActivePatchIndex());
}

void StateManager::copyPatch (int from, int to)
{
    const auto source = getPatch (state, from);
    const auto destination = getPatch (state, to);

    if (source.isValid() && destination.isValid() && from != to)
        copyValueTreeRecursive (source, destination);
}

void StateManager::setParameterLocked (const juce::var& id, bool locked)
{
    const auto found = std::find (lockedParameters.begin(), lockedParameters.end(), id);

    if (locked && found == lockedParameters.end())
        lockedParameters.push_back (id);
    else if (! locked && found != lockedParameters.end())
        lockedParameters.erase (found);
}

void StateManager::clearUndoHistory()
{
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<StateManager> (this)] {
        if (auto* self = weakThis.get())
        {
            auto& undoManager = self->processor.getUndoManager();
            undoManager.clearUndoHistory();
            undoManager.beginNewTransaction();
        }
    });
}

//==============================================================================
XmlResult StateManager::parseXml (const void* data, int sizeInBytes)
{
    if (const auto xml = parseXmlText (data, sizeInBytes))
        return { juce::ValueTree::fromXml (*xml) };

    return { std::string ("Could not parse XML") };
}

XmlResult StateManager::readStateFile (const juce::File& file)
{
    juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);

    if (mapped.getData() == nullptr || mapped.getSize() > static_cast<size_t> (std::numeric_limits<int>::max()))
        return { std::string ("Could not parse XML") };

    return parseXml (mapped.getData(), static_cast<int> (mapped.getSize()));
}

juce::Result StateManager::writeStateFile (const juce::ValueTree& tree, const juce::File& file)
{
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return juce::Result::fail ("Could not write the state as XML");

    juce::MemoryBlock block;
    writeStateXml (*xml, block);
    return writeFileAtomically (file, block);
}

void StateManager::writeStateXml (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    destination.reset();
    juce::MemoryOutputStream stream (destination, false);
    element.writeTo (stream, {});
}

//==============================================================================
std::optional<juce::File> StateManager::getAppDataFolder() const
{
    return getApplicationDataFolder (processor.getName());
}

std::optional<juce::File> StateManager::getSettingsFile() const
{
    if (const auto folder = getAppDataFolder())
        return folder->getChildFile (settingsFileName);

    return std::nullopt;
}

void StateManager::loadGlobalSettings()
{
    const auto file = getSettingsFile();
    if (! file || ! file->existsAsFile())
        return;

    const auto read = readStateFile (*file);
    if (! read.succeeded() || read.getTree().getType() != velqo::globalSettings)
        return;

    // Older layouts are brought up to date here once the upgrades exist.
    copyValueTreeRecursive (read.getTree(), getGlobalSettings (state));
}

juce::Result StateManager::saveGlobalSettings()
{
    const auto file = getSettingsFile();
    if (! file)
        return juce::Result::fail ("No application-data folder");

    return writeStateFile (getGlobalSettings (state), *file);
}

bool StateManager::getAutomaticUpdateCheck()
{
    loadGlobalSettings();
    return readBool (getGlobalSettings (state), velqo::automaticUpdateCheck, true);
}

UpdateStatus StateManager::getLastUpdateStatus()
{
    loadGlobalSettings();
    const auto status = readInt (getGlobalSettings (state), velqo::lastUpdateStatus, 1);

    if (status < 0 || status > 3)
        throw std::runtime_error ("Bad enum index");

    return static_cast<UpdateStatus> (status);
}

juce::Result StateManager::setLastUpdateStatus (UpdateStatus status)
{
    getGlobalSettings (state).setProperty (velqo::lastUpdateStatus, static_cast<int> (status), nullptr);
    return saveGlobalSettings();
}

bool StateManager::isUpdateCheckDue()
{
    loadGlobalSettings();
    const auto now = nowInMilliseconds();

    // A time from the future or out of range must not overflow the difference.
    const auto last = juce::jlimit<juce::int64> (0, now, readInt64 (getGlobalSettings (state), velqo::lastUpdateCheck, 0));
    return now - last > updateInterval;
}

juce::Result StateManager::setLastUpdateCheck()
{
    getGlobalSettings (state).setProperty (velqo::lastUpdateCheck, nowInMilliseconds(), nullptr);
    return saveGlobalSettings();
}

std::optional<int> StateManager::readFrameRate() const
{
    const auto folder = getAppDataFolder();
    if (! folder)
        return std::nullopt;

    const auto file = folder->getChildFile (frameRateFileName);
    if (! file.existsAsFile() || file.getSize() > maxFrameRateFileSize)
        return std::nullopt;

    const auto text = file.loadFileAsString().trimStart().toStdString();
    auto begin = text.data();
    const auto end = text.data() + text.size();

    if (begin != end && *begin == '+')
        ++begin;

    int rate = 0;
    const auto [next, error] = std::from_chars (begin, end, rate);

    if (error != std::errc() || next == begin)
        return std::nullopt;

    return rate;
}
} // namespace velqo::utilities
