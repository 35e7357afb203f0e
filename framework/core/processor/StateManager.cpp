#include "core/processor/StateManager.h"

#include "core/files/ApplicationData.h"
#include "core/files/SafeFile.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/HostParameterEcho.h"
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"
#include "core/state/StateLock.h"
#include "core/state/StateTree.h"
#include "core/upgrade/StateUpgrade.h"
#include "dsp/modulation/ModulationState.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace velqo::utilities
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    constexpr juce::int64 updateInterval = 86400000; // a day in milliseconds
    constexpr juce::int64 maxFrameRateFileSize = 4096;

    // The layouts of pluginConfiguration that the state upgrade knows.
    constexpr int newestConfigurationVersion = 6;

    // Far deeper than any state we write. JUCE's parser recurses once per
    // level, so a hostile document could otherwise exhaust the stack.
    constexpr int maxXmlDepth = 256;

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
        if (! target.isValid() || target.getNumProperties() == reference.getNumProperties() || reference.getNumProperties() == 0)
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

    /** Sets the loaded properties that the live element knows; others are
        left out, so damaged or foreign keys never reach the live settings. */
    void mergeKnownProperties (const juce::ValueTree& source, juce::ValueTree destination)
    {
        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto key = source.getPropertyName (i);
            if (destination.hasProperty (key) && ! isMachineWideSetting (key))
                destination.setProperty (key, source.getProperty (key), nullptr);
        }
    }

    /** A configuration without a version is of an old layout; one with a
        version the upgrade does not know can't be read. */
    bool hasKnownLayout (const juce::ValueTree& configuration)
    {
        if (! configuration.hasProperty (velqo::version))
            return true;

        const auto layout = readInt (configuration, velqo::version, -1);
        return layout >= 0 && layout <= newestConfigurationVersion;
    }

    /** Whether elements nest deeper than the limit. Tags are told from text by
        a light scan: quoted attribute values, comments, CDATA, processing
        instructions and declarations are skipped. */
    bool nestsTooDeeply (const char* text, size_t size)
    {
        const auto skipPast = [&] (size_t from, const char* marker) {
            const std::string_view rest (text + from, size - from);
            const auto found = rest.find (marker);
            return found == std::string_view::npos ? size : from + found + std::strlen (marker);
        };

        int depth = 0;
        size_t i = 0;

        while (i < size)
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            const std::string_view rest (text + i, size - i);

            if (rest.substr (0, 4) == "<!--")
                i = skipPast (i + 4, "-->");
            else if (rest.substr (0, 9) == "<![CDATA[")
                i = skipPast (i + 9, "]]>");
            else if (rest.substr (0, 2) == "<?")
                i = skipPast (i + 2, "?>");
            else if (rest.substr (0, 2) == "<!")
                i = skipPast (i + 2, ">");
            else if (rest.substr (0, 2) == "</")
            {
                // Never below 0: closing tags up front must not buy extra depth.
                depth = std::max (0, depth - 1);
                i = skipPast (i + 2, ">");
            }
            else
            {
                const auto end = findEndOfStartTag ({ text, size }, i).value_or (size);
                const auto selfClosing = end >= 2 && text[end - 2] == '/' && text[end - 1] == '>';
                i = end;

                if (! selfClosing && ++depth > maxXmlDepth)
                    return true;
            }
        }

        return false;
    }

    /** Whether "<!" followed by the keyword (in any case) appears in the text. */
    bool hasDeclaration (std::string_view text, std::string_view keyword)
    {
        for (auto at = text.find ("<!"); at != std::string_view::npos; at = text.find ("<!", at + 2))
        {
            const auto candidate = text.substr (at + 2, keyword.size());

            if (candidate.size() == keyword.size()
                && std::equal (candidate.begin(), candidate.end(), keyword.begin(),
                               [] (char a, char b) { return std::toupper (static_cast<unsigned char> (a)) == b; }))
                return true;
        }

        return false;
    }

    /** Text between elements has no place in a value tree. */
    void removeTextElements (juce::XmlElement& element)
    {
        element.deleteAllTextElements();

        for (auto* child : element.getChildIterator())
            removeTextElements (*child);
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

    juce::int64 nowInMilliseconds() { return VELQOAudioProcessorBase::getCurrentTimeMillis(); }
} // namespace

std::optional<size_t> findEndOfStartTag (std::string_view text, size_t tagStart)
{
    char quote = 0;

    for (auto i = tagStart + 1; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            return i + 1;
        }
    }

    return std::nullopt;
}

// Children are matched by type, and among children of one type by their `id`
// when they have one, else by their position among that type, so that
// reordered, missing or extra children cannot put a value into the wrong place.
void mergeTreeByKind (const juce::ValueTree& source, juce::ValueTree destination)
{
    if (source.getType() == paramType)
    {
        if (const auto value = readNormalisedValue (source.getProperty (velqo::value)))
            destination.setProperty (velqo::value, *value, nullptr);
        return;
    }

    // Only the keys the live element has: a chunk or preset may carry any
    // number of others, which every later save would then write again.
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto key = source.getPropertyName (i);
        if (destination.hasProperty (key))
            destination.setProperty (key, source.getProperty (key), nullptr);
    }

    std::map<juce::String, int> seenOfType;
    std::map<juce::String, juce::ValueTree> childrenById;

    for (const auto& child : source)
    {
        juce::ValueTree match;

        // A parameter is known only by its id.
        if (child.getType() == paramType && ! child.hasProperty (velqo::id))
            continue;

        if (child.hasProperty (velqo::id))
        {
            // The first child with that id, found through an index: states
            // hold hundreds of parameters side by side.
            if (childrenById.empty())
                for (const auto& candidate : destination)
                    if (candidate.hasProperty (velqo::id))
                        childrenById.emplace (candidate.getProperty (velqo::id).toString(), candidate);

            if (const auto found = childrenById.find (child.getProperty (velqo::id).toString());
                found != childrenById.end() && found->second.getType() == child.getType())
                match = found->second;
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
            mergeTreeByKind (child, match);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    // The text ends at the first zero byte; up to there it must be UTF-8.
    const auto length = static_cast<int> (std::find (bytes, bytes + sizeInBytes, '\0') - bytes);
    if (length == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, length) || nestsTooDeeply (bytes, static_cast<size_t> (length)))
        return nullptr;

    // JUCE's parser expands inline entities without any limit.
    if (hasDeclaration (std::string_view (bytes, static_cast<size_t> (length)), "DOCTYPE")
        || hasDeclaration (std::string_view (bytes, static_cast<size_t> (length)), "ENTITY"))
        return nullptr;

    return juce::XmlDocument::parse (juce::String::fromUTF8 (bytes, length));
}

//==============================================================================
class StateManager::ValueTreePropertyChangedListener final : public juce::ValueTree::Listener
{
public:
    explicit ValueTreePropertyChangedListener (const juce::ValueTree& hostParametersIn) : hostParameters (hostParametersIn) {}

    /** Told whether the change was a host parameter's value. */
    std::function<void (bool)> onPropertyChanged;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
    {
        if (onPropertyChanged)
            onPropertyChanged (tree.getType() == paramType && tree.getParent() == hostParameters);
    }

private:
    const juce::ValueTree& hostParameters;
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
      liveParameters (parameterValueTree.getState()),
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

    if (numModulators > 0)
        patchParameters.appendChild (dsp::modulation::createModulationBoardState (numModulators), nullptr);

    if (productStateHook)
        productStateHook (patchParameters);

    getPatches (state).appendChild (patchA.createCopy(), nullptr);
    applyPatch (0);

    // A change is seen on the thread that makes it, often as one of hundreds
    // (a parameter flush, a patch): the modification test, which compares
    // whole trees, runs once for all of them on the message thread. The host
    // hears of parameter values (and their mirrors in the trees) from the
    // parameters themselves; of anything else, from the processor.
    propertyListener = std::make_unique<ValueTreePropertyChangedListener> (liveParameters);
    propertyListener->onPropertyChanged = [this] (bool hostParameterValue) {
        if (modifiedCheckSuspended)
        {
            // Changes made while a patch is applied never count.
            modificationCheckPending = false;
            modified.exchange (false);
        }
        else
        {
            modificationCheckPending = true;
        }

        if (! hostParameterValue && ! ScopedHostParameterEcho::isActive())
            processor.requestHostNotification (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
    };
    // On our own handle: a listener lives only as long as the ValueTree
    // object it was added to, not the shared tree.
    liveParameters.addListener (propertyListener.get());

    // clearUndoHistory takes weak references from any thread; their shared
    // part is made lazily, so make it now, while only this thread knows us.
    [[maybe_unused]] const juce::WeakReference<StateManager> self (this);
}

StateManager::~StateManager()
{
    liveParameters.removeListener (propertyListener.get());
}

// runModificationTest is the preset library's (PresetLibrary.cpp).

bool StateManager::runPendingModificationCheck()
{
    const ScopedStateLock stateLock;

    if (! modificationCheckPending.exchange (false))
        return false;

    modified.exchange (runModificationTest());
    return true;
}

//==============================================================================
void StateManager::saveState (juce::MemoryBlock& destination)
{
    const ScopedStateLock stateLock;
    storeParameters (getActivePatchIndex());
    modified.exchange (runModificationTest());

    if (const auto xml = state.createXml())
        writeStateXml (*xml, destination);
}

bool StateManager::loadState (const void* data, int sizeInBytes)
{
    const ScopedStateLock stateLock;
    auto accepted = false;
    juce::ValueTree stateBefore, liveBefore;

    try
    {
        if (auto xml = parseXmlText (data, sizeInBytes);
            xml != nullptr && xml->getTagName().equalsIgnoreCase (velqo::velqoPluginData.toString()))
        {
            // The root's name may come in any case; the tree goes by the real one.
            xml->setTagName (velqo::velqoPluginData.toString());
            removeTextElements (*xml);
            auto loaded = juce::ValueTree::fromXml (*xml);

            if (isCompatible (loaded) && mergeState (loaded) && isStructureCompatible (loaded, state))
            {
                // Kept to undo a merge that fails half way.
                stateBefore = state.createCopy();
                liveBefore = parameterValueTree.copyState();

                mergeIntoLiveState (loaded);
                applyPatch (getActivePatchIndex());
                accepted = true;
            }
        }
    }
    catch (...)
    {
        // Whatever threw (an upgrade, a listener of the state), the chunk is
        // refused and the state put back as it was.
        accepted = false;
        modifiedCheckSuspended = false;

        try
        {
            if (stateBefore.isValid())
            {
                copyValueTreeRecursive (stateBefore, state);
                copyValueTreeRecursive (liveBefore, liveParameters);
            }
        }
        catch (...)
        {
        }
    }

    processor.getTransportState().setFallbackBPM (readDouble (getPluginConfiguration (state), velqo::fallbackBPM, 120.0));

    // A refused chunk leaves the live parameters as they are.
    if (accepted)
    {
        modified.exchange (runModificationTest());
        presetChanged.exchange (true);
    }

    return accepted;
}

void StateManager::mergeIntoLiveState (const juce::ValueTree& loaded)
{
    mergeKnownProperties (getGlobalSettings (loaded), getGlobalSettings (state));
    mergeKnownProperties (getPluginConfiguration (loaded), getPluginConfiguration (state));

    // Exactly two patches, whatever the chunk holds.
    for (int index = 0; index < 2; ++index)
        mergeTreeByKind (getPatch (loaded, index), getPatch (state, index));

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
        return upgradePatchVersion (tree);

    if (tree.getType() == velqo::velqoPluginData)
    {
        auto treeSettings = getGlobalSettings (tree);
        const auto liveSettings = getGlobalSettings (state);
        addMissingProperties (treeSettings, liveSettings);
        removeExtraProperties (treeSettings, liveSettings);

        auto treeConfiguration = getPluginConfiguration (tree);
        const auto liveConfiguration = getPluginConfiguration (state);

        if (! hasKnownLayout (treeConfiguration))
            return false;

        // Both configurations in the newest layout before they are compared;
        // one that can't be brought there refuses the state.
        try
        {
            auto live = getPluginConfiguration (state);
            upgradePluginConfiguration (live);

            if (! upgradePluginConfiguration (treeConfiguration))
                return false;
        }
        catch (const std::exception&)
        {
            return false;
        }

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

bool StateManager::upgradePatchVersion (juce::ValueTree& patch) const
{
    const auto liveVersion = getProductVersion (state);
    const auto version = patch.getProperty (velqo::version).toString();

    if (version == liveVersion)
        return true;

    // Until the product can upgrade older patches, they are taken as they are.
    if (upgradeHook && ! upgradeHook (patch, version))
        return false;

    patch.setProperty (velqo::version, liveVersion, nullptr);
    return true;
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
    const ScopedStateLock stateLock;
    const auto patchParameters = getPatchParameters (state, index);
    if (! patchParameters.isValid())
        return;

    modifiedCheckSuspended = true;
    {
        const juce::ScopedLock lock (patchLock);
        copyValueTreeRecursive (patchParameters, liveParameters);
    }
    modifiedCheckSuspended = false;
}

void StateManager::storeParameters (int index)
{
    const ScopedStateLock stateLock;
    auto patchParameters = getPatchParameters (state, index);
    if (! patchParameters.isValid())
        return;

    // The host state writes parameter values into its tree only now and then,
    // and the slots' amounts follow their parameters asynchronously: bring the
    // newest of both in first, or the patch would miss them.
    if (auto* parameterManager = processor.findParameterManager())
        parameterManager->syncModulationAmounts();
    parameterValueTree.copyState();

    const juce::ScopedLock lock (patchLock);
    copyValueTreeRecursive (liveParameters, patchParameters);
}

int StateManager::getActivePatchIndex() const
{
    const ScopedStateLock stateLock;
    // Only patch A or B, whatever a loaded chunk says.
    const auto index = readInt (getPluginConfiguration (state), velqo::activePatch, 0);
    return index == 1 ? 1 : 0;
}

void StateManager::setActivePatchIndex (int index)
{
    const ScopedStateLock stateLock;
    storeParameters (getActivePatchIndex());
    getPluginConfiguration (state).setProperty (velqo::activePatch, index, nullptr);
    applyPatch (getActivePatchIndex());
}

void StateManager::copyPatch (int from, int to)
{
    const ScopedStateLock stateLock;
    const auto source = getPatch (state, from);
    const auto destination = getPatch (state, to);

    if (source.isValid() && destination.isValid() && from != to)
        copyValueTreeRecursive (source, destination);
}

void StateManager::setParameterLocked (const juce::var& id, bool locked)
{
    const ScopedStateLock stateLock;
    const auto found = std::find (lockedParameters.begin(), lockedParameters.end(), id);

    if (locked && found == lockedParameters.end())
        lockedParameters.push_back (id);
    else if (! locked && found != lockedParameters.end())
        lockedParameters.erase (found);
}

void StateManager::clearUndoHistory()
{
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<StateManager> (this)] {
        const ScopedStateLock stateLock;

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
    const ScopedStateLock stateLock;
    const auto file = getSettingsFile();
    if (! file || ! file->existsAsFile())
        return;

    const auto read = readStateFile (*file);
    if (! read.succeeded() || read.getTree().getType() != velqo::globalSettings)
        return;

    // A file of an older layout is brought up to date first; one that can't
    // be is ignored, and the live settings stay as they are.
    auto settings = read.getTree();

    try
    {
        if (! upgradeGlobalSettings (settings))
            return;
    }
    catch (const std::exception&)
    {
        return;
    }

    copyValueTreeRecursive (settings, getGlobalSettings (state));
}

juce::Result StateManager::saveGlobalSettings()
{
    const ScopedStateLock stateLock;
    const auto file = getSettingsFile();
    if (! file)
        return juce::Result::fail ("No application-data folder");

    return writeStateFile (getGlobalSettings (state), *file);
}

bool StateManager::getAutomaticUpdateCheck()
{
    const ScopedStateLock stateLock;
    loadGlobalSettings();
    return readBool (getGlobalSettings (state), velqo::automaticUpdateCheck, true);
}

bool StateManager::getHintsEnabled()
{
    const ScopedStateLock stateLock;
    loadGlobalSettings();
    return readBool (getGlobalSettings (state), velqo::hintsEnabled, true);
}

juce::Result StateManager::setHintsEnabled (bool enabled)
{
    const ScopedStateLock stateLock;
    getGlobalSettings (state).setProperty (velqo::hintsEnabled, enabled, nullptr);
    return saveGlobalSettings();
}

UpdateStatus StateManager::getLastUpdateStatus()
{
    const ScopedStateLock stateLock;
    loadGlobalSettings();
    const auto status = readInt (getGlobalSettings (state), velqo::lastUpdateStatus, 1);

    if (status < 0 || status > 3)
        throw std::runtime_error ("Bad enum index");

    return static_cast<UpdateStatus> (status);
}

juce::Result StateManager::setLastUpdateStatus (UpdateStatus status)
{
    const ScopedStateLock stateLock;
    getGlobalSettings (state).setProperty (velqo::lastUpdateStatus, static_cast<int> (status), nullptr);
    return saveGlobalSettings();
}

bool StateManager::isUpdateCheckDue()
{
    const ScopedStateLock stateLock;
    loadGlobalSettings();
    const auto now = nowInMilliseconds();

    // A time from the future or out of range must not overflow the difference.
    const auto last = juce::jlimit<juce::int64> (0, now, readInt64 (getGlobalSettings (state), velqo::lastUpdateCheck, 0));
    return now - last > updateInterval;
}

juce::Result StateManager::setLastUpdateCheck()
{
    const ScopedStateLock stateLock;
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
