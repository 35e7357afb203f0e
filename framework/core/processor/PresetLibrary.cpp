#include "core/processor/StateManager.h"

#include "core/files/ErrorLog.h"
#include "core/files/SafeFile.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/processor/PresetArchives.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"
#include "core/state/StateLock.h"
#include "core/state/StateTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace velqo::utilities
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::String builtInCategory { "builtIn" };
    const juce::String userCategory { "user" };

    // Leaves room for the user's presets in the host's program list, whose
    // size is fixed once the plug-in is loaded.
    constexpr int spareProgramSlots = 63;

    /** UTF-8 bytes compared as unsigned bytes; a proper prefix first. */
    int compareBytes (const juce::String& a, const juce::String& b)
    {
        return std::string_view (a.toRawUTF8()).compare (std::string_view (b.toRawUTF8()));
    }

    std::optional<double> asNumber (const juce::var& value)
    {
        if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
            return static_cast<double> (value);

        if (! value.isString())
            return std::nullopt;

        // A number's characters between optional white space, checked in
        // place: the modification test reads every value of a preset.
        const auto text = value.toString();
        constexpr std::string_view numberCharacters ("0123456789.-+eE");
        auto nonEmpty = false;
        auto trailingSpace = false;

        for (auto c = text.getCharPointer().findEndOfWhitespace(); ! c.isEmpty();)
        {
            const auto character = c.getAndAdvance();

            if (juce::CharacterFunctions::isWhitespace (character))
                trailingSpace = true;
            else if (trailingSpace || character > 127 || numberCharacters.find (static_cast<char> (character)) == std::string_view::npos)
                return std::nullopt;
            else
                nonEmpty = true;
        }

        if (! nonEmpty)
            return std::nullopt;

        const auto number = text.getDoubleValue();
        return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
    }

    /** Equal values, or numbers equal at the precision of a parameter: the host
        state writes a value it read as text ("0.7") back as the float it
        became (0.699999988...). */
    bool sameValue (const juce::var& a, const juce::var& b)
    {
        const auto sameNumber = [&] {
            const auto x = asNumber (a);
            const auto y = asNumber (b);
            return x && y && static_cast<float> (*x) == static_cast<float> (*y);
        };

        // JUCE compares a text with a number by printing the number, which
        // costs far more than reading the text: a preset's values are texts,
        // the live ones numbers, so those are read as numbers first.
        if (a.hasSameTypeAs (b))
            return a == b || sameNumber();

        return sameNumber() || a == b;
    }

    /** JUCE's value-tree equivalence with the value comparison above. */
    bool equivalent (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != b.getNumChildren())
            return false;

        for (int i = 0; i < a.getNumProperties(); ++i)
        {
            const auto key = a.getPropertyName (i);
            if (! b.hasProperty (key) || ! sameValue (a.getProperty (key), b.getProperty (key)))
                return false;
        }

        for (int i = 0; i < a.getNumChildren(); ++i)
            if (! equivalent (a.getChild (i), b.getChild (i)))
                return false;

        return true;
    }

    /** Preset files come from anywhere: every parameter value they hold is
        brought into 0..1, and one that is not a number becomes the parameter's
        default (0 for an id this product does not have). */
    void sanitiseParameterValues (juce::ValueTree tree, AudioParameterValueTree& parameters)
    {
        for (auto child : tree)
        {
            if (child.getType() == paramType && child.hasProperty (velqo::value))
            {
                const auto number = asNumber (child.getProperty (velqo::value));

                if (! number)
                {
                    const auto* parameter = parameters.getParameter (child.getProperty (velqo::id).toString());
                    child.setProperty (velqo::value, parameter != nullptr ? static_cast<double> (parameter->getDefaultValue()) : 0.0, nullptr);
                }
                else if (*number < 0.0 || *number > 1.0)
                {
                    child.setProperty (velqo::value, juce::jlimit (0.0, 1.0, *number), nullptr);
                }
            }

            sanitiseParameterValues (child, parameters);
        }
    }

    int smallestPowerOfTwoAbove (int value)
    {
        int power = 1;
        while (power <= value && power < (1 << 30))
            power <<= 1;
        return power;
    }

    juce::AudioProcessor::ChangeDetails programChanged()
    {
        return juce::AudioProcessor::ChangeDetails().withProgramChanged (true);
    }

    // Far more than any preset holds (a few hundred kilobytes at most): a
    // file beyond it in the preset folder is not read.
    constexpr juce::int64 maxPresetFileBytes = 4 * 1024 * 1024;

    // A preset's root element with its attributes fits well in this.
    constexpr int presetHeaderBytes = 4096;

    /** Where the first element's start tag ends (just past its '>'), skipping
        the declaration and comments before it and quoted values inside it;
        nothing when it does not end in the bytes, or a declaration (a
        DOCTYPE with its entities) comes first. */
    std::optional<size_t> endOfRootStartTag (std::string_view text)
    {
        size_t at = 0;

        for (;;)
        {
            at = text.find ('<', at);
            if (at == std::string_view::npos)
                return std::nullopt;

            const auto rest = text.substr (at);

            if (rest.substr (0, 4) == "<!--")
            {
                at = text.find ("-->", at + 4);
                if (at == std::string_view::npos)
                    return std::nullopt;
                at += 3;
            }
            else if (rest.substr (0, 2) == "<?")
            {
                at = text.find ("?>", at + 2);
                if (at == std::string_view::npos)
                    return std::nullopt;
                at += 2;
            }
            else if (rest.substr (0, 2) == "<!")
            {
                return std::nullopt;
            }
            else
            {
                break;
            }
        }

        return findEndOfStartTag (text, at);
    }

    /** The root element of a preset document with its attributes and no
        children: all the preset list needs. Nothing when the text does not
        hold its whole start tag, or anything our parser would refuse. */
    std::optional<juce::ValueTree> readPresetHeader (std::string_view text)
    {
        const auto end = endOfRootStartTag (text.substr (0, std::min (text.size(), static_cast<size_t> (presetHeaderBytes))));
        if (! end || ! juce::CharPointer_UTF8::isValidString (text.data(), static_cast<int> (*end)))
            return std::nullopt;

        juce::XmlDocument document (juce::String::fromUTF8 (text.data(), static_cast<int> (*end)));
        const auto root = document.getDocumentElement (true);
        if (root == nullptr || ! root->hasTagName (velqo::velqoPatch.toString()))
            return std::nullopt;

        return juce::ValueTree::fromXml (*root);
    }

    /** The same from a preset file's first bytes; nothing, and the whole file
        is then read, when they do not do. */
    std::optional<juce::ValueTree> readPresetHeader (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        if (stream.failedToOpen())
            return std::nullopt;

        char start[presetHeaderBytes];
        const auto read = stream.read (start, presetHeaderBytes);
        if (read <= 0)
            return std::nullopt;

        return readPresetHeader (std::string_view (start, static_cast<size_t> (read)));
    }

    /** A whole preset file, unless it is larger than any preset. */
    XmlResult readPresetFile (const juce::File& file)
    {
        if (file.getSize() > maxPresetFileBytes)
            return { std::string ("Larger than ") + std::to_string (maxPresetFileBytes / (1024 * 1024)) + " MiB" };

        return StateManager::readStateFile (file);
    }

    bool hasPropertiesOf (const juce::ValueTree& candidate, const juce::ValueTree& reference)
    {
        for (int i = 0; i < reference.getNumProperties(); ++i)
            if (! candidate.hasProperty (reference.getPropertyName (i)))
                return false;

        return true;
    }

    /** The product's embedded preset documents, parsed once per loaded
        library and shared read-only; nothing for one that does not parse. */
    std::optional<juce::ValueTree> parseFactoryDocument (const void* data, size_t size)
    {
        static std::mutex mutex;
        static std::unordered_map<std::string, std::optional<juce::ValueTree>> parsed;

        const std::scoped_lock lock (mutex);
        auto [entry, isNew] = parsed.try_emplace (std::string (static_cast<const char*> (data), size));

        if (isNew)
        {
            const auto result = StateManager::parseXml (data, static_cast<int> (size));
            if (result.succeeded())
                entry->second = result.getTree();
        }

        return entry->second;
    }
} // namespace

//==============================================================================
bool StateManager::Preset::operator== (const Preset& other) const
{
    return category == other.category && subCatOrder == other.subCatOrder && name == other.name && subCategory == other.subCategory;
}

bool StateManager::comparePresets (const Preset& a, const Preset& b)
{
    if (a.category != b.category)
        return a.category < b.category;

    if (a.subCatOrder != b.subCatOrder)
        return a.subCatOrder < b.subCatOrder;

    if (const auto bySubCategory = compareBytes (a.subCategory, b.subCategory); bySubCategory != 0)
        return bySubCategory < 0;

    return compareBytes (a.name, b.name) < 0;
}

namespace
{
    bool sameEntry (const StateManager::Preset& a, const StateManager::Preset& b)
    {
        return a.category == b.category && a.subCategory == b.subCategory && a.name == b.name;
    }
} // namespace

//==============================================================================
void StateManager::logPresetError (const juce::String& message) const
{
    appendToLog (processor.getName(), errorLogFileName, message);
}

void StateManager::refreshPresets (RefreshResult& result, bool notifyHost)
{
    const ScopedStateLock stateLock;
    factoryPresetData.clear();
    presets.clear();
    presetFiles.clear();
    unreadablePresetFiles.clear();
    factoryDocuments.clear();
    unusableFactoryPresets.clear();
    result.folderOk = false;
    result.allLoaded = true;

    if (! std::exchange (listedOnce, true))
    {
        storeParameters (0);
        storeParameters (1);

        // Written only when offered: a large patch takes milliseconds to write.
        if (processor.offersDefaultPreset())
            if (const auto xml = getPatch (state, 0).createXml())
                writeStateXml (*xml, defaultPresetXml);
    }

    if (! defaultPresetXml.isEmpty())
        factoryPresetData.emplace_back (defaultPresetXml.getData(), defaultPresetXml.getSize());

    try
    {
        processor.getFactoryPresets (factoryPresetData);
    }
    catch (...)
    {
        // The product's list is left as far as it got.
    }

    // Parsing and upgrading a whole factory set costs tens of milliseconds,
    // which hosts pay for every scan: a verified set is listed from its roots.
    const auto listFromRoots = processor.areFactoryPresetsVerified();

    for (const auto& [data, size] : factoryPresetData)
    {
        try
        {
            if (data == nullptr || size > static_cast<size_t> (std::numeric_limits<int>::max()))
                continue;

            if (listFromRoots)
            {
                if (const auto header = readPresetHeader (std::string_view (static_cast<const char*> (data), size));
                    header && isCompatible (*header))
                {
                    const Preset key { readString (*header, velqo::displayName), 0, readString (*header, velqo::subCategory),
                                       readInt (*header, velqo::subCatOrder, -1) };

                    if (presets.emplace (key, juce::ValueTree()).second)
                        factoryDocuments.emplace (key, std::make_pair (data, size));

                    continue;
                }
            }

            // The documents (the default one too) are the same for every
            // instance: parsed once, each instance prepares a copy of its own.
            const auto shared = parseFactoryDocument (data, size);
            if (! shared)
                continue;

            auto tree = shared->createCopy();

            if (! prepareListedPreset (tree, builtInCategory))
                continue;

            presets.emplace (Preset { readString (tree, velqo::displayName), 0, readString (tree, velqo::subCategory),
                                      readInt (tree, velqo::subCatOrder, -1) },
                             tree);
        }
        catch (...)
        {
            // A built-in preset that cannot be upgraded is left out.
        }
    }

    const auto folder = getAppDataFolder();

    if (! folder || folder->createDirectory().failed())
    {
        logPresetError ("Failed to create presets directory");
    }
    else
    {
        const auto currentVersion = getProductVersion (state);
        const auto reference = getPatch (state, 0);
        auto backupTried = false;
        auto mayRewrite = true;

        for (const auto& file : findFilesInside (*folder, juce::String ("*.") + presetExtension))
        {
            const auto fileName = file.getFileName();

            // A file of this release, marked as the user's, is listed from its
            // root element alone and read when it is loaded.
            if (const auto header = readPresetHeader (file))
            {
                if (! isCompatible (*header))
                {
                    logPresetError ("Preset " + fileName + " is incompatible");
                    result.allLoaded = false;
                    continue;
                }

                if (header->getProperty (velqo::version).toString() == currentVersion
                    && header->getProperty (velqo::presetCategory).toString() == userCategory
                    && hasPropertiesOf (*header, reference))
                {
                    const Preset key { readString (*header, velqo::displayName), 1, readString (*header, velqo::subCategory), -1 };

                    if (presets.emplace (key, juce::ValueTree()).second)
                        presetFiles.emplace (key, file);

                    continue;
                }
            }

            const auto read = readPresetFile (file);

            if (! read.succeeded())
            {
                logPresetError ("Error loading preset file '" + fileName + "': " + juce::String (read.getError()));
                result.allLoaded = false;
                continue;
            }

            auto tree = read.getTree();
            const auto versionRead = tree.getProperty (velqo::version).toString();
            const auto categoryRead = tree.getProperty (velqo::presetCategory).toString();
            auto usable = false;

            try
            {
                usable = prepareListedPreset (tree, userCategory);
            }
            catch (...)
            {
                usable = false;
            }

            if (! usable)
            {
                logPresetError ("Preset " + fileName + " is incompatible");
                result.allLoaded = false;
                continue;
            }

            if (versionRead.isEmpty() || versionRead != currentVersion || categoryRead != userCategory)
            {
                // The files as they were go into one backup before the first
                // rewrite; without it they are left as they are.
                if (! std::exchange (backupTried, true))
                {
                    if (const auto backup = backupPresets(); backup.result.failed())
                    {
                        mayRewrite = false;
                        logPresetError ("Preset files were not updated, as they could not be backed up: " + backup.result.getErrorMessage());
                    }
                }

                if (mayRewrite)
                {
                    if (const auto written = writeStateFile (tree, file); written.failed())
                    {
                        logPresetError ("Failed to update preset file '" + fileName + "': " + written.getErrorMessage());
                        result.allLoaded = false;
                    }
                }
            }

            const Preset key { readString (tree, velqo::displayName), 1, readString (tree, velqo::subCategory), -1 };

            // The first file with a key wins; a later one is neither listed nor reported.
            if (presets.emplace (key, tree).second)
                presetFiles.emplace (key, file);
        }

        result.folderOk = true;
    }

    if (notifyHost)
        processor.requestHostNotification (programChanged());
    else if (numPrograms.load() == 1)
        numPrograms = smallestPowerOfTwoAbove (static_cast<int> (presets.size()) + spareProgramSlots);
}

bool StateManager::prepareListedPreset (juce::ValueTree& tree, const juce::String& category) const
{
    if (! isCompatible (tree) || ! upgradePatchVersion (tree) || ! isStructureCompatible (tree, getPatch (state, 0)))
        return false;

    sanitiseParameterValues (tree, parameterValueTree);
    tree.setProperty (velqo::presetCategory, category, nullptr);
    return true;
}

juce::ValueTree StateManager::readFactoryPreset (const Preset& preset) const
{
    const auto found = factoryDocuments.find (preset);
    if (found == factoryDocuments.end() || unusableFactoryPresets.count (preset) > 0)
        return {};

    try
    {
        if (const auto shared = parseFactoryDocument (found->second.first, found->second.second))
        {
            auto tree = shared->createCopy();

            if (prepareListedPreset (tree, builtInCategory))
                return tree;
        }
    }
    catch (...)
    {
        // As one that fails in the list: left out.
    }

    unusableFactoryPresets.insert (preset);
    return {};
}

juce::ValueTree StateManager::readUserPreset (const Preset& preset) const
{
    const auto file = findPresetFile (preset);
    if (file == juce::File() || unreadablePresetFiles.count (file.getFullPathName()) > 0)
        return {};

    // Once: a file that cannot be used is reported once, not at every look.
    unreadablePresetFiles.insert (file.getFullPathName());

    const auto read = readPresetFile (file);
    if (! read.succeeded())
    {
        logPresetError ("Error loading preset file '" + file.getFileName() + "': " + juce::String (read.getError()));
        return {};
    }

    auto tree = read.getTree();

    try
    {
        if (! prepareListedPreset (tree, userCategory))
        {
            logPresetError ("Preset " + file.getFileName() + " is incompatible");
            return {};
        }
    }
    catch (...)
    {
        logPresetError ("Preset " + file.getFileName() + " is incompatible");
        return {};
    }

    unreadablePresetFiles.erase (file.getFullPathName());
    return tree;
}

std::vector<StateManager::Preset> StateManager::getPresets() const
{
    const ScopedStateLock stateLock;
    std::vector<Preset> list;
    list.reserve (presets.size());

    for (const auto& entry : presets)
        list.push_back (entry.first);

    return list;
}

StateManager::Preset StateManager::getPresetInfo() const
{
    const ScopedStateLock stateLock;
    const auto patch = getPatch (state, getActivePatchIndex());

    return { readString (patch, velqo::displayName),
             patch.getProperty (velqo::presetCategory).toString() == builtInCategory ? 0 : 1,
             readString (patch, velqo::subCategory),
             readInt (patch, velqo::subCatOrder, -1) };
}

juce::ValueTree StateManager::findPresetTree (const Preset& preset) const
{
    const ScopedStateLock stateLock;
    for (auto& [key, tree] : presets)
    {
        if (sameEntry (key, preset))
        {
            if (! tree.isValid())
                tree = key.category == 1 ? readUserPreset (key) : readFactoryPreset (key);

            return tree;
        }
    }

    return {};
}

juce::File StateManager::findPresetFile (const Preset& preset) const
{
    const ScopedStateLock stateLock;
    for (const auto& [key, file] : presetFiles)
        if (sameEntry (key, preset))
            return file;

    return noPresetFile;
}

//==============================================================================
bool StateManager::runModificationTest() const
{
    if (modifiedCheckSuspended)
        return false;

    try
    {
        const auto stored = findPresetTree (getPresetInfo());
        if (! stored.isValid())
            return false;

        auto copy = stored.createCopy();
        if (presetMergeHook)
            presetMergeHook (liveParameters, copy, true, lockedParameters);

        const auto storedParameters = copy.getChildWithName (velqo::parameters);
        if (! storedParameters.isValid())
            return false;

        return ! liveParameters.isValid() || ! equivalent (storedParameters, liveParameters);
    }
    catch (...)
    {
        // Runs inside a tree listener: nothing may escape into the host.
        return false;
    }
}

bool StateManager::isModified() const
{
    const ScopedStateLock stateLock;
    return runModificationTest();
}

bool StateManager::updateModifiedFlag()
{
    const ScopedStateLock stateLock;
    return modified.exchange (runModificationTest());
}

//==============================================================================
bool StateManager::loadPreset (const Preset& preset)
{
    const ScopedStateLock stateLock;
    const auto stored = findPresetTree (preset);
    if (! stored.isValid())
        return false;

    auto copy = stored.createCopy();

    try
    {
        if (presetMergeHook)
            presetMergeHook (liveParameters, copy, false, lockedParameters);
    }
    catch (...)
    {
        // Loaded without what the product keeps, it would lose locked values.
        return false;
    }

    // A preset file is outside input: its children may come in any order.
    const auto patchIndex = getActivePatchIndex();
    mergeTreeByKind (copy, getPatch (state, patchIndex));
    applyPatch (patchIndex);

    clearUndoHistory();
    modified.exchange (runModificationTest());
    processor.requestHostNotification (programChanged());
    return true;
}

std::optional<StateManager::Preset> StateManager::loadPresetAt (int direction)
{
    const ScopedStateLock stateLock;
    const auto list = getPresets();
    if (list.empty())
        return std::nullopt;

    const auto active = getPresetInfo();
    const auto found = std::find_if (list.begin(), list.end(), [&] (const Preset& entry) { return sameEntry (entry, active); });

    if (found == list.end())
    {
        if (loadPreset (list.front()))
            return list.front();

        return std::nullopt;
    }

    const auto position = static_cast<size_t> (found - list.begin());
    const auto next = direction >= 1 ? (position + 1) % list.size()
                                     : (position == 0 ? list.size() - 1 : position - 1);

    loadPreset (list[next]);
    return list[next];
}

bool StateManager::savePreset (const juce::String& subCategoryText, const juce::String& nameText)
{
    const ScopedStateLock stateLock;
    const auto active = getPresetInfo();
    const auto fromBuiltIn = active.category == 0;
    const auto nameChanged = nameText != active.name;
    const auto isMove = subCategoryText != active.subCategory && ! nameChanged && ! fromBuiltIn;

    auto name = fromBuiltIn && ! nameChanged ? "Modified " + nameText : nameText;

    const auto fileBaseFor = [&subCategoryText] (const juce::String& presetName) {
        return juce::File::createLegalFileName (subCategoryText.isNotEmpty() ? subCategoryText + "_" + presetName : presetName);
    };

    auto fileBase = fileBaseFor (name);
    if (fileBase.isEmpty())
        return false;

    auto existing = findPresetFile ({ name, 1, subCategoryText, -1 });
    auto useExisting = existing != juce::File();

    // Never over a preset this save did not come from.
    if (useExisting && ((fromBuiltIn && ! nameChanged) || isMove))
    {
        for (int number = 2;; ++number)
        {
            const auto candidate = name + " " + juce::String (number);

            if (findPresetFile ({ candidate, 1, subCategoryText, -1 }) == juce::File())
            {
                name = candidate;
                break;
            }
        }

        fileBase = fileBaseFor (name);
        useExisting = false;
    }

    const auto folder = getAppDataFolder();
    if (! folder || folder->createDirectory().failed())
        return false;

    // A new preset never takes a file that is already there: two names can
    // become one file name, and that file belongs to another preset.
    const auto target = useExisting ? existing
                                    : findFreeSibling (folder->getChildFile (fileBase + "." + presetExtension), true);

    if (! liesInside (target, *folder))
        return false;

    // The file first, from a copy: when it cannot be written, the patch and
    // the lists stay as they were.
    const auto patchIndex = getActivePatchIndex();
    auto patch = getPatch (state, patchIndex);
    if (! patch.isValid())
        return false;

    auto saved = patch.createCopy();
    saved.setProperty (velqo::displayName, name, nullptr);
    saved.setProperty (velqo::presetCategory, userCategory, nullptr);
    saved.setProperty (velqo::subCategory, subCategoryText, nullptr);

    parameterValueTree.copyState();
    {
        const juce::ScopedLock lock (patchLock);
        copyValueTreeRecursive (liveParameters, saved.getChildWithName (velqo::parameters));
    }

    const auto xml = saved.createXml();
    if (xml == nullptr)
        return false;

    juce::MemoryBlock bytes;
    writeStateXml (*xml, bytes);

    if (writeFileAtomically (target, bytes).failed())
        return false;

    patch.setProperty (velqo::displayName, name, nullptr);
    patch.setProperty (velqo::presetCategory, userCategory, nullptr);
    patch.setProperty (velqo::subCategory, subCategoryText, nullptr);
    storeParameters (patchIndex);

    const Preset key { name, 1, subCategoryText, -1 };
    presets.insert_or_assign (key, patch.createCopy());

    if (! useExisting)
        presetFiles.emplace (key, target);

    clearUndoHistory();
    modified.exchange (runModificationTest());

    auto completed = true;

    if (isMove)
    {
        const Preset left { active.name, 1, active.subCategory, -1 };
        const auto oldFile = findPresetFile (left);

        // A file that stays is still a preset, and stays listed.
        if (oldFile != juce::File() && oldFile.existsAsFile() && ! oldFile.deleteFile())
        {
            completed = false;
        }
        else
        {
            presets.erase (left);
            presetFiles.erase (left);
        }
    }

    processor.requestHostNotification (programChanged());
    return completed;
}

bool StateManager::deletePreset()
{
    const ScopedStateLock stateLock;
    const auto active = getPresetInfo();
    if (active.category == 0)
        return false;

    const auto file = findPresetFile (active);
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    if (! file.deleteFile())
        return false;

    const Preset key { active.name, 1, active.subCategory, -1 };
    presets.erase (key);
    presetFiles.erase (key);

    processor.requestHostNotification (programChanged());
    return true;
}

void StateManager::openPresetFolder() const
{
    if (const auto folder = getAppDataFolder(); folder && folder->getFullPathName().isNotEmpty() && folder->isDirectory())
        folder->startAsProcess();
}

//==============================================================================
int StateManager::getCurrentProgram() const
{
    const ScopedStateLock stateLock;
    const auto list = getPresets();
    const auto active = getPresetInfo();

    for (size_t i = 0; i < list.size(); ++i)
        if (sameEntry (list[i], active))
            return static_cast<int> (i);

    return 0;
}

void StateManager::setCurrentProgram (int programIndex)
{
    const ScopedStateLock stateLock;
    const auto list = getPresets();
    if (list.empty())
        return;

    const auto inside = programIndex >= 0 && static_cast<size_t> (programIndex) < list.size();
    loadPreset (list[inside ? static_cast<size_t> (programIndex) : 0]);
    presetChanged.exchange (true);
}

namespace
{
juce::String programNameOf (const std::vector<StateManager::Preset>& list, int programIndex)
{
    if (programIndex < 0 || static_cast<size_t> (programIndex) >= list.size())
        return "Empty";

    const auto& entry = list[static_cast<size_t> (programIndex)];
    return entry.subCategory.isEmpty() ? entry.name : entry.subCategory + " | " + entry.name;
}
} // namespace

juce::String StateManager::getProgramName (int programIndex) const
{
    const ScopedStateLock stateLock;
    return programNameOf (getPresets(), programIndex);
}

juce::StringArray StateManager::getProgramNames() const
{
    const ScopedStateLock stateLock;
    const auto list = getPresets();
    juce::StringArray names;

    for (int program = 0; program < getNumPrograms(); ++program)
        names.add (programNameOf (list, program));

    return names;
}
} // namespace velqo::utilities
