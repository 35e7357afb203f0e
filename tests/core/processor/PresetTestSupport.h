/*
 * Builds the presets, folders and zip archives that preset tests work on, and turns results into
 * short text lists that are easy to compare. A PresetSpec becomes a document through a throwaway
 * PresetProduct, PresetFolder writes it below the product's own folder, and
 * PresetProduct::refresh() then asks the state manager to read the presets. Archives start in
 * memory: makeArchive() builds one, patchCentralRecord() can alter it, and writeArchive() puts it
 * on disk. Files have to be in place before the refresh that should see them. The checks inside
 * the helpers are non-fatal, so a failed step marks the test and execution carries on.
 */
#pragma once

#include "StateTestSupport.h"
#include "core/processor/PresetArchives.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <linux/fs.h>
 #include <sys/ioctl.h>
 #include <unistd.h>
#endif

namespace velqo::utilities
{
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace that
// encloses StateManager; from velqo::test it would not be picked up when a comparison of presets
// fails.
inline void PrintTo (const StateManager::Preset& preset, std::ostream* stream)
{
    *stream << "{ \"" << preset.name << "\", " << preset.category << ", \"" << preset.subCategory << "\", " << preset.subCatOrder << " }";
}
} // namespace velqo::utilities

namespace velqo::test
{
using Preset = utilities::StateManager::Preset;
using RefreshResult = utilities::StateManager::RefreshResult;

/** A product with the host parameters "Gain", "Mode" and "Switch", the
    internal "Depth", factory presets given by the test, and its upgrade and
    preset merge hooks open to the test. */
class PresetProduct : public VELQOAudioProcessorBase
{
public:
    static constexpr const char* productName = "PresetProduct";

    // Both hooks capture this and use members that are constructed after the base class, so the
    // base must not call them until its own constructor has returned.
    explicit PresetProduct (std::vector<std::string> factory = {}, const juce::String& version = "2023.4")
        : VELQOAudioProcessorBase ({ productName, version, false, false }, makeLayout(),
                                   { "Gain", "Mode", "Switch" }, {},
                                   [this] (juce::ValueTree& patch, const juce::String& fromVersion) {
                                       // The version is noted before the test's hook runs, so an
                                       // upgrade that fails or throws is recorded too. With no
                                       // hook set the answer is true and the patch passes
                                       // unchanged.
                                       upgradedFrom.add (fromVersion);
                                       return upgradePatch ? upgradePatch (patch, fromVersion) : true;
                                   },
                                   [this] (const juce::ValueTree& live, juce::ValueTree& patch, bool comparing, const std::vector<juce::var>& locked) {
                                       // Recorded even when presetMerge is empty, so a test can
                                       // check how often a merge ran, and with which arguments,
                                       // without supplying a merge of its own.
                                       mergeCalls.push_back ({ comparing, locked });
                                       if (presetMerge)
                                           presetMerge (live, patch, comparing, locked);
                                   },
                                   {}, {}, std::nullopt, std::nullopt, std::nullopt, makeBusesProperties()),
          factoryPresets (std::move (factory))
    {
    }

    // These strings own the bytes that getFactoryPresets() hands out as bare pointers, so they
    // must not be changed or cleared while such a list is in use.
    std::vector<std::string> factoryPresets;
    std::function<bool (juce::ValueTree&, const juce::String&)> upgradePatch;
    std::function<void (const juce::ValueTree&, juce::ValueTree&, bool, const std::vector<juce::var>&)> presetMerge;
    juce::StringArray upgradedFrom;
    std::vector<std::pair<bool, std::vector<juce::var>>> mergeCalls;

    void getFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets) override
    {
        // The reference matters: a copy made by the loop would die at the end of each pass and
        // leave its pointer dangling. The size travels along, so the text needs no terminator.
        for (const auto& text : factoryPresets)
            presets.emplace_back (text.data(), text.size());
    }

    /** Whether the factory set counts as verified (listed from its roots). */
    bool verifiedFactorySet = false;
    bool areFactoryPresetsVerified() const override { return verifiedFactorySet; }
    bool defaultOffered = true;
    bool offersDefaultPreset() const override { return defaultOffered; }

    void prepareResources (bool, bool, bool, bool) override {}
    bool hasReleasableMemory() override { return false; }
    bool releaseMemory() override { return false; }
    void updateParameters() override {}
    void processAudio (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    /** The first scan, as the end of a product's construction makes it. */
    RefreshResult refresh (bool notifyHost = false)
    {
        RefreshResult result;
        getStateManager().refreshPresets (result, notifyHost);
        return result;
    }

private:
    static utilities::AudioParameterLayout makeLayout()
    {
        utilities::AudioParameterLayout layout;
        utilities::addFloatParameter (layout, "Gain", "Gain", { 0.0f, 10.0f }, 5.0f);
        utilities::addChoiceParameter (layout, "Mode", "Mode", { "One", "Two", "Three" }, 0);
        utilities::addBoolParameter (layout, "Switch", "Switch", false);
        utilities::addInternalParameter (layout, std::make_unique<utilities::NormalisedAudioParameter> (
                                                     "Depth", "Depth", utilities::ValueRange (0.25f, {}, {}, { 0.0f, 1.0f }, {})));
        return layout;
    }
};

/** What a preset document holds. */
struct PresetSpec
{
    // The defaults describe a built-in preset of the current release with no subcategory and no
    // changed parameters, so a test names just what differs. PresetSpec ("Lead", "Bass", 2) keeps
    // category "builtIn" and version "2023.4".
    PresetSpec (juce::String name, juce::String sub = {}, int order = -1, std::map<juce::String, juce::String> parameterValues = {},
                juce::String presetCategory = "builtIn", juce::String presetVersion = "2023.4", juce::String productName = PresetProduct::productName)
        : displayName (std::move (name)), subCategory (std::move (sub)), subCatOrder (order), values (std::move (parameterValues)),
          category (std::move (presetCategory)), version (std::move (presetVersion)), product (std::move (productName))
    {
    }

    juce::String displayName;
    juce::String subCategory;
    int subCatOrder = -1;
    std::map<juce::String, juce::String> values; ///< PARAM id -> value text
    juce::String category = "builtIn";
    juce::String version = "2023.4";
    juce::String product = PresetProduct::productName;
};

/** A preset document laid out as the product's own patch. */
inline std::string presetDocument (const PresetSpec& spec)
{
    // Starting from a real product's patch gives the document the layout and default values that
    // the product itself uses, so specs need not list unchanged parameters. The copy detaches it
    // from the prototype's own tree.
    PresetProduct prototype;
    auto patch = utilities::getPatch (prototype.getStateTree(), 0).createCopy();
    patch.setProperty (velqo::displayName, spec.displayName, nullptr);
    patch.setProperty (velqo::subCategory, spec.subCategory, nullptr);
    patch.setProperty (velqo::subCatOrder, spec.subCatOrder, nullptr);
    patch.setProperty (velqo::presetCategory, spec.category, nullptr);
    patch.setProperty (velqo::version, spec.version, nullptr);
    patch.setProperty (velqo::name, spec.product, nullptr);

    const auto parametersTree = patch.getChildWithName (velqo::parameters);
    for (const auto& [parameterId, value] : spec.values)
    {
        // An unknown id fails the test and names itself; setting a property on the invalid tree
        // then has no effect on the document. Values go in as text and unclamped, which lets a
        // spec hold out-of-range numbers or plain words.
        auto param = findParam (parametersTree, parameterId);
        EXPECT_TRUE (param.isValid()) << parameterId;
        param.setProperty (velqo::value, value, nullptr);
    }

    juce::MemoryBlock block;
    utilities::StateManager::writeStateXml (*patch.createXml(), block);
    return block.toString().toStdString();
}

/** The product's preset folder inside a fresh application-data base. */
class PresetFolder
{
public:
    juce::File getFolder() const { return appData.getProductFolder (PresetProduct::productName); }

    // Missing parent folders are created and an existing file is replaced, so "Bass/Lead.velqo"
    // works in an empty folder and a second write updates the preset.
    juce::File write (const juce::String& relativePath, const std::string& text) const
    {
        const auto file = getFolder().getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithData (text.data(), text.size()));
        return file;
    }

    // A string literal or std::string selects the raw-text overload, while a PresetSpec is first
    // turned into a document. Raw text is the way to write damaged files.
    juce::File write (const juce::String& relativePath, const PresetSpec& spec) const { return write (relativePath, presetDocument (spec)); }

    // A missing log reads as an empty string, so a test can compare with that to check that
    // nothing was logged.
    juce::String errorLog() const { return getFolder().getChildFile ("errors.txt").loadFileAsString(); }

    juce::Array<juce::File> archives() const { return utilities::findFilesInside (getFolder(), "*.zip"); }

    juce::StringArray presetFileNames() const
    {
        // Paths are relative and use forward slashes on Windows too, so expected lists are the
        // same on all platforms. The order is the one the search gives; nothing sorts it here.
        juce::StringArray names;
        for (const auto& file : utilities::findFilesInside (getFolder(), "*.velqo"))
            names.add (file.getRelativePathFrom (getFolder()).replaceCharacter ('\\', '/'));
        return names;
    }

    /** A folder outside the preset folder, for links and destinations. */
    juce::File outside (const juce::String& name) const
    {
        const auto folder = appData.getBase().getChildFile ("outside").getChildFile (name);
        EXPECT_TRUE (folder.createDirectory().wasOk());
        return folder;
    }

private:
    ScopedAppDataFolder appData;
};

/** Makes a folder refuse new and removed entries while it lives: immutable
    where the file system allows it (writable by root otherwise), else without
    write permission. `active` is false when neither holds here. */
class ScopedLockedFolder
{
public:
    // Whether the lock holds is found by trying it, since root ignores missing write permission
    // and many file systems refuse the immutable flag. The random name matters because create()
    // also succeeds for a file that already exists. If the probe was created, it is removed again.
    explicit ScopedLockedFolder (const juce::File& folderToLock) : folder (folderToLock)
    {
        lock (true);

        const auto probe = folder.getChildFile ("probe-" + juce::Uuid().toString());
        active = ! probe.create().wasOk();
        probe.deleteFile();
    }

    // Declare this object after whatever owns the folder, so that it is destroyed first; an
    // immutable folder can't be emptied or removed during clean-up.
    ~ScopedLockedFolder() { lock (false); }

    bool isActive() const noexcept { return active; }

private:
    void lock (bool locked)
    {
       #if JUCE_LINUX
        if (const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY); descriptor >= 0)
        {
            int flags = 0;
            // The flags are read first and one bit is changed, so other attributes of the folder
            // survive. If they can't be read nothing is set, and the permission change below is
            // the remaining means.
            if (::ioctl (descriptor, FS_IOC_GETFLAGS, &flags) == 0)
            {
                flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
                ::ioctl (descriptor, FS_IOC_SETFLAGS, &flags);
            }
            ::close (descriptor);
        }
       #endif
        // This has to follow the flag change: when unlocking, Linux refuses new permissions while
        // the folder is still immutable. The second argument leaves the folder's contents alone.
        folder.setReadOnly (locked, false);
    }

    juce::File folder;
    bool active = false;
};

// A macro because GTEST_SKIP() returns from the function it stands in; inside a helper it would
// leave the helper and let the test run on. It therefore needs a void function, usually the test
// body.
#define VELQO_SKIP_UNLESS_LOCKED(lockObject) \
    if (! (lockObject).isActive()) GTEST_SKIP() << "folders cannot be locked here"

// Folds category, subcategory and name into one string per preset, in list order. Category 0 with
// subcategory "Bass" and name "Lead" gives "B:Bass/Lead"; another category without a subcategory
// gives "U:Lead".
inline juce::StringArray names (const std::vector<Preset>& list)
{
    juce::StringArray result;
    for (const auto& preset : list)
        result.add ((preset.category == 0 ? "B:" : "U:") + (preset.subCategory.isEmpty() ? juce::String() : preset.subCategory + "/") + preset.name);
    return result;
}

inline juce::String displayNameOfActivePatch (VELQOAudioProcessorBase& processor)
{
    const auto& manager = processor.getStateManager();
    return utilities::getPatch (processor.getStateTree(), manager.getActivePatchIndex())[velqo::displayName].toString();
}

/** A zip archive in memory, with entries given by the test. */
struct ArchiveEntry
{
    juce::String storedName;
    std::string content;
};

// The builder takes ownership of each stream, and the true makes the stream copy the content, so
// the archive doesn't depend on how long the entries live. 9 is the strongest compression level.
inline juce::MemoryBlock makeArchive (const std::vector<ArchiveEntry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
        builder.addEntry (new juce::MemoryInputStream (entry.content.data(), entry.content.size(), true), 9,
                          entry.storedName, juce::Time::getCurrentTime());

    juce::MemoryBlock block;
    {
        // The stream grows the block beyond what it needs and trims it when destroyed, so the
        // inner scope has to end before the block is returned.
        juce::MemoryOutputStream out (block, false);
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
    }
    return block;
}

/** Changes the central-directory record of the named entry in place. */
inline void patchCentralRecord (juce::MemoryBlock& archive, const juce::String& storedName,
                                const std::function<void (juce::uint8* record)>& change)
{
    auto* bytes = static_cast<juce::uint8*> (archive.getData());
    const auto size = archive.getSize();

    // Adding 46, the fixed part of a central record, to the index rather than subtracting it from
    // the size keeps the unsigned arithmetic from wrapping for archives shorter than that.
    for (size_t i = 0; i + 46 <= size; ++i)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + i) != 0x02014b50)
            continue;

        // The name's length sits at offset 28 and the name itself at 46. The bounds check comes
        // before the name is read, since a chance signature inside compressed data may give any
        // length.
        const auto nameLength = juce::ByteOrder::littleEndianShort (bytes + i + 28);
        if (i + 46 + nameLength <= size
            && juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + i + 46), nameLength) == storedName)
        {
            // The callback gets the start of the record, so its offsets count from the signature.
            // It can overwrite fields but not lengthen the record, and later records of the same
            // name stay as they are.
            change (bytes + i);
            return;
        }
    }

    ADD_FAILURE() << "no central record for " << storedName;
}

// Writes the lowest byte first whatever the machine's own order, and byte by byte because zip
// fields needn't be aligned. 0x01020304 is stored as 04 03 02 01.
inline void setLittleEndian32 (juce::uint8* at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<juce::uint8> ((value >> (8 * i)) & 0xff);
}

inline juce::File writeArchive (const juce::File& file, const juce::MemoryBlock& archive)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithData (archive.getData(), archive.getSize()));
    return file;
}

inline juce::StringArray entryNames (const juce::File& archive)
{
    juce::ZipFile zip (archive);
    juce::StringArray result;
    // A file that can't be read as a zip has no entries and gives an empty list. The sort is
    // case-sensitive and makes comparisons independent of the order in the archive.
    for (int i = 0; i < zip.getNumEntries(); ++i)
        result.add (zip.getEntry (i)->filename);
    result.sort (false);
    return result;
}
} // namespace velqo::test
