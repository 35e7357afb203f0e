/*
 * Feeds the preset import, state loading and preset folder scan with malformed or oversized input,
 * and checks that each is turned down with a clear message or loaded without its excess. The
 * fixture writes two user presets to a temporary preset folder, refreshes the product and records
 * their text; its destructor compares that text again, so each test here also checks that the
 * user's own files survived. The archive cases run through one parameterised test, which imports
 * an archive and then looks at the files written, the time taken and the last user message. The
 * remaining tests cover attributes, tempo and file size.
 */
#include "PresetTestSupport.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>

using namespace velqo::test;
namespace ids = velqo;
using velqo::utilities::StateManager;

namespace
{
std::string userPreset (const juce::String& name) { return presetDocument ({ name, "", -1, {}, "user" }); }

/** The same document with `count` attributes of no meaning on its root. */
std::string withUnknownAttributes (std::string document, int count)
{
    // Each piece starts with a space, so the text can go straight after an element name: a count
    // of 2 gives junk0="0" and junk1="1".
    std::string extra;
    for (int i = 0; i < count; ++i)
        extra += " junk" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

    // The document must contain this start tag. The insertion point is just behind the element
    // name, ahead of the attributes already there.
    const auto at = document.find ("<velqoPatch") + std::string ("<velqoPatch").size();
    return document.insert (at, extra);
}

class HostileInputTest : public ::testing::Test
{
protected:
    HostileInputTest()
    {
        // The user's own presets, which nothing below may lose or change.
        for (const auto* name : { "Mine", "Also Mine" })
            folder.write (juce::String (name) + ".velqo", userPreset (name));
        // The order matters: the files must exist before the refresh can find them, and the record
        // is taken last, so it holds the state from which a test body starts.
        product->refresh();
        userFilesBefore = userFiles();
    }

    ~HostileInputTest() override
    {
        // This body runs before the members are destroyed, so the folder and its files can still
        // be read here.
        const auto after = userFiles();
        for (const auto& [name, text] : userFilesBefore)
            EXPECT_EQ (after.count (name) > 0 ? after.at (name) : juce::String ("<gone>"), text) << name;
    }

    // Both names get an entry. A file that is missing reads as empty text, which then differs from
    // the recorded preset.
    std::map<juce::String, juce::String> userFiles() const
    {
        std::map<juce::String, juce::String> files;
        for (const auto* name : { "Mine.velqo", "Also Mine.velqo" })
            files[name] = folder.getFolder().getChildFile (name).loadFileAsString();
        return files;
    }

    StateManager& manager() { return product->getStateManager(); }

    // Empties the message queue and returns the newest message, or an empty string if there was
    // none. A second call therefore sees just what was posted since the first.
    juce::String lastMessage()
    {
        juce::String last;
        while (const auto message = product->popUserMessage())
            last = *message;
        return last;
    }

    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // product starts and is still there while the product shuts down.
    PresetFolder folder;
    std::unique_ptr<PresetProduct> product = std::make_unique<PresetProduct>();
    std::map<juce::String, juce::String> userFilesBefore;
};

/** An archive the user chose, and what the import must say of it. */
struct ArchiveCase
{
    const char* what;
    // A function rather than the finished bytes, so an archive is built when its case runs and not
    // when the table is initialised.
    std::function<juce::MemoryBlock()> archive;
    juce::StringArray written;
    const char* refusal; ///< part of the message's reason; nullptr: nothing refused
};

std::ostream& operator<< (std::ostream& stream, const ArchiveCase& c) { return stream << c.what; }

// 2 MiB of one repeated character deflates to very little, so the size of the archive file gives
// no hint of the size of the entry.
const auto oversizedEntry = std::string (2 * 1024 * 1024, ' ');

const ArchiveCase archiveCases[] = {
    { "an entry over 1 MiB, however well it packs",
      [] { return makeArchive ({ { "huge.velqo", oversizedEntry }, { "ok.velqo", userPreset ("Ok") } }); },
      { "ok.velqo" }, "huge.velqo: larger than the 1 MiB a preset may have" },
    { "an entry whose record hides its size",
      [] {
          auto archive = makeArchive ({ { "liar.velqo", oversizedEntry } });
          // Offset 24 of a ZIP central directory record holds the uncompressed size. It now claims
          // 100 bytes while the data still inflates to 2 MiB, so a check of the declared size
          // alone would let the entry through.
          patchCentralRecord (archive, "liar.velqo", [] (juce::uint8* record) { setLittleEndian32 (record + 24, 100); });
          return archive;
      },
      {}, "liar.velqo: larger than the 1 MiB a preset may have" },
    { "sixty entries just over 1 MiB",
      [] {
          // Each entry is a single byte over the limit and together they inflate to more than 60
          // MiB, so the time limit in the test also covers the sum of many refusals.
          std::vector<ArchiveEntry> entries;
          for (int i = 0; i < 60; ++i)
              entries.push_back ({ "big" + juce::String (i) + ".velqo", std::string (1024 * 1024 + 1, '\0') });
          return makeArchive (entries);
      },
      {}, "big0.velqo: larger than the 1 MiB a preset may have" },
    { "more entries than an import takes",
      [] {
          std::vector<ArchiveEntry> entries;
          // 2001 is the first count over the limit of 2000. The contents do not matter, because
          // the expected refusal is about the archive as a whole.
          for (int i = 0; i < 2001; ++i)
              entries.push_back ({ "p" + juce::String (i) + ".velqo", "x" });
          return makeArchive (entries);
      },
      {}, "crowded.zip: it holds 2001 entries, more than the 2000 one import takes" },
    { "an entry that is no preset of ours",
      [] {
          return makeArchive ({ { "text.velqo", "just text" },
                                { "foreign.velqo", presetDocument ({ "Foreign", "", -1, {}, "user", "2023.4", "OtherProduct" }) } });
      },
      {}, "text.velqo: it is no PresetProduct preset" },
    { "an entry leading out of the preset folder",
      [] { return makeArchive ({ { "../../escape.velqo", userPreset ("Escape") } }); },
      {}, "escape.velqo: it would lead out of the preset folder" },
    { "an entry named as the user's own preset",
      [] { return makeArchive ({ { "Mine.velqo", userPreset ("Someone Else's") } }); },
      { "Mine (2).velqo" }, nullptr },
};

class HostileArchive : public HostileInputTest, public ::testing::WithParamInterface<ArchiveCase>
{
};

TEST_P (HostileArchive, IsRefusedClearlyAtABoundedCost)
{
    const auto& c = GetParam();
    // The refusal for too many entries quotes the archive's file name, so that case needs a file
    // that is really called crowded.zip.
    const auto file = writeArchive (folder.outside ("chosen").getChildFile (c.refusal != nullptr && juce::String (c.refusal).startsWith ("crowded")
                                                                                ? "crowded.zip" : "chosen.zip"),
                                    c.archive());

    // The archive has been built and written by now, so the measured time is that of the import
    // alone.
    const auto started = std::chrono::steady_clock::now();
    const auto result = manager().importPresets ({ file });
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ (result.written, c.written);
    EXPECT_LT (took, std::chrono::seconds (5)) << "the message thread waits for this";

    if (c.refusal != nullptr)
        EXPECT_TRUE (lastMessage().contains (c.refusal)) << "the user is told: " << c.refusal;
    else
        EXPECT_EQ (lastMessage(), "");

    // Nothing refused reached the preset folder.
    juce::int64 bytes = 0;
    // The sum includes the user's two small presets. One unpacked oversized entry would already
    // push it over 1 MiB.
    for (const auto& written : velqo::utilities::findFilesInside (folder.getFolder(), "*.velqo"))
        bytes += written.getSize();
    EXPECT_LT (bytes, 1024 * 1024);
}

// The descriptions contain spaces and commas, which GoogleTest does not accept in a test name,
// hence the conversion.
INSTANTIATE_TEST_SUITE_P (Cases, HostileArchive, ::testing::ValuesIn (archiveCases),
                          [] (const ::testing::TestParamInfo<ArchiveCase>& param) { return velqo::test::toTestName (param.param.what); });

//==============================================================================
TEST_F (HostileInputTest, UnknownAttributesOnAPatchAreNotKeptSoSavesStayQuick)
{
    // The state before any noise is loaded serves as the yardstick for the size check at the end.
    juce::MemoryBlock normal;
    product->getStateInformation (normal);

    // A chunk whose patch carries 40,000 attributes of no meaning.
    const auto hostile = withUnknownAttributes (normal.toString().toStdString(), 40000);
    EXPECT_TRUE (product->getStateManager().loadState (hostile.data(), static_cast<int> (hostile.size()))) << "the chunk is taken";

    // And a preset file with as many.
    folder.write ("Noisy.velqo", withUnknownAttributes (userPreset ("Noisy"), 40000));
    product->refresh();
    // This has to be an assertion: if the noisy preset were not loaded, the measurements below
    // would say nothing about it.
    ASSERT_TRUE (manager().loadPreset ({ "Noisy", 1, "", -1 }));

    const auto started = std::chrono::steady_clock::now();
    juce::MemoryBlock saved;
    product->getStateInformation (saved);
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (250));
    // The shortest junk attribute takes 10 characters, so 40,000 of them need over 400,000 bytes.
    // The 1024 spare bytes leave room for ordinary differences between the two states, such as the
    // preset name.
    EXPECT_LT (saved.getSize(), normal.getSize() + 1024) << "none of them went into the state";
}

TEST_F (HostileInputTest, AStoredTempoOutsideWhatHostsSendGivesTheDefault)
{
    // The limits themselves are valid: 1 and 999 are kept, while 0.5 and 1000 fall back to 120.
    const struct
    {
        const char* stored;
        double expected;
    } cases[] = { { "1e300", 120.0 }, { "inf", 120.0 }, { "nan", 120.0 }, { "-5", 120.0 }, { "0", 120.0 }, { "0.5", 120.0 },
                  { "1000", 120.0 }, { "abc", 120.0 }, { "1", 1.0 }, { "999", 999.0 }, { "87.5", 87.5 } };

    for (const auto& c : cases)
    {
        auto xml = juce::parseXML (saveChunk (*product));
        ASSERT_NE (xml, nullptr);
        xml->getChildByName ("pluginConfiguration")->setAttribute ("fallbackBPM", c.stored);
        // 77 is neither the default nor an expected value, so a load that left the tempo untouched
        // would fail in each case.
        product->getTransportState().setFallbackBPM (77.0);
        EXPECT_TRUE (loadChunk (*product, toChunkText (*xml))) << c.stored;
        EXPECT_DOUBLE_EQ (product->getTransportState().getFallbackBPM(), c.expected) << c.stored;
    }
}

TEST_F (HostileInputTest, APresetFileLargerThanAnyPresetIsNotRead)
{
    auto huge = userPreset ("Huge");
    // The padding is an XML comment placed right after the declaration. The document stays well
    // formed, which leaves its size as the reason for the refusal.
    huge.insert (huge.find ("?>") + 2, "<!--" + std::string (5 * 1024 * 1024, 'x') + "-->");
    folder.write ("Huge.velqo", huge);

    const auto result = product->refresh();
    EXPECT_FALSE (result.allLoaded);
    EXPECT_TRUE (folder.errorLog().contains ("Error loading preset file 'Huge.velqo': Larger than 4 MiB")) << folder.errorLog();
    EXPECT_FALSE (manager().findPresetTree ({ "Huge", 1, "", -1 }).isValid());
}
} // namespace
