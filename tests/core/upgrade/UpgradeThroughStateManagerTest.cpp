/*
 * Saves a chunk from one product, edits its XML to look older, newer or broken, and loads it into
 * a second product that upgrades patches. The source is saved with a gain of 0.8 and the target
 * starts at 0.05, so a gain of 0.8 in the target shows that the chunk was taken. Settings files
 * take another path: they are written into a scoped folder first and read when a product is made.
 * The two paths fail differently: a settings file that can't be upgraded gives way to the
 * defaults, while such a chunk is refused and leaves the target as it was.
 */
#include "../processor/StateTestSupport.h"
#include "core/upgrade/StateUpgrade.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace velqo::test;
using velqo::utilities::getGlobalSettings;
using velqo::utilities::getPatch;
using velqo::utilities::getPluginConfiguration;

namespace
{
using Edit = std::function<void (juce::XmlElement&)>;

/** An instance whose patches upgrade as a product's do, and the chunk it saves. */
class UpgradeThroughStateManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto source = makeProduct();
        setValue (*source, "Gain", 0.8f);
        chunk = saveChunk (*source);

        target = makeUpgradingProduct();
        // Has to differ from the saved 0.8, or a load that did nothing would pass the gain checks.
        setValue (*target, "Gain", 0.05f);
    }

    static std::unique_ptr<TestProduct> makeUpgradingProduct()
    {
        auto product = makeProduct();
        // Products from plain makeProduct() don't get this hook here, so the tests that load
        // chunks use the target.
        product->upgradePatch = [] (juce::ValueTree& patch, const juce::String& release) {
            return velqo::utilities::upgradeState (patch, "Tarnelo", release);
        };
        return product;
    }

    // Parses the saved chunk afresh on each call, so edits never build up and `chunk` itself stays
    // good for a later load.
    juce::String edited (const Edit& edit) const
    {
        auto xml = juce::parseXML (chunk);
        EXPECT_NE (xml, nullptr);
        edit (*xml);
        return toChunkText (*xml);
    }

    // The root must have this child, as it is dereferenced unchecked. The reference points into
    // the caller's XML, so an edit through it lands in the text that edited() returns.
    static juce::XmlElement& configurationXml (juce::XmlElement& root) { return *root.getChildByName ("pluginConfiguration"); }

    static void setPatchVersions (juce::XmlElement& root, const juce::String& release)
    {
        for (auto* patch : root.getChildByName ("patches")->getChildIterator())
            patch->setAttribute ("version", release);
    }

    // Checks that a load neither throws nor reports success nor leaves a trace. The snapshot is
    // taken right before the load, so it holds for a target that earlier loads have already
    // changed.
    void expectRefused (const juce::String& text, const std::string& what)
    {
        const auto before = Snapshot::of (*target);
        // Starts as true so that a throw, which skips the assignment, fails the next check as
        // well.
        bool taken = true;
        EXPECT_NO_THROW (taken = loadChunk (*target, text)) << what;
        EXPECT_FALSE (taken) << what;
        EXPECT_TRUE (Snapshot::of (*target) == before) << what;
    }

    // Looked up on each call and not kept, so that a test reads the configuration as it stands
    // after its latest load.
    juce::ValueTree configuration() { return getPluginConfiguration (target->getStateTree()); }

    // Declared first, so it is there before a product is made and goes only after the target is
    // destroyed.
    ScopedAppDataFolder folder;
    juce::String chunk;
    std::unique_ptr<TestProduct> target;
};

// The attributes go into the XML unescaped, so callers pass them as finished name="value" pairs. A
// product made before this call has not seen the file.
void writeSettings (const ScopedAppDataFolder& folder, const juce::String& attributes)
{
    folder.writeProductFile ("TestProduct", "settings.global",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<globalSettings " + attributes + "/>\n");
}
} // namespace

TEST_F (UpgradeThroughStateManagerTest, AnOlderSettingsFileGetsItsSizeAsAScaleFactor)
{
    // Without a version the size counts as a choice: 2 becomes the factor 0.5, and the tree then
    // carries version 6. The skin needs no conversion and passes through.
    writeSettings (folder, "guiSize=\"2\" skin=\"Night\"");
    auto product = makeProduct();

    const auto settings = getGlobalSettings (product->getStateTree());
    EXPECT_EQ (static_cast<double> (settings[velqo::guiSize]), 0.5);
    EXPECT_EQ (settings[velqo::skin].toString(), "Night");
    EXPECT_EQ (static_cast<int> (settings[velqo::version]), 6);
    // The size also reaches the instance's own configuration, and there too as the converted
    // factor.
    EXPECT_EQ (static_cast<double> (getPluginConfiguration (product->getStateTree())[velqo::guiSize]), 0.5);

    // Read again (the update getters do), the file gives the same.
    EXPECT_TRUE (product->getStateManager().getAutomaticUpdateCheck());
    EXPECT_EQ (static_cast<double> (getGlobalSettings (product->getStateTree())[velqo::guiSize]), 0.5);
}

TEST_F (UpgradeThroughStateManagerTest, ASettingsFileOfThisReleaseReadsBackAsWritten)
{
    // With no file read first, the live settings carry no version, and
    // neither does the file written from them.
    auto writer = makeProduct();
    // A missing version alone must therefore not turn a size into a choice: 1.5 has to come back
    // as 1.5, although the 2 of an older file becomes 0.5.
    getGlobalSettings (writer->getStateTree()).setProperty (velqo::guiSize, 1.5, nullptr);
    ASSERT_TRUE (writer->getStateManager().saveGlobalSettings().wasOk());

    auto reader = makeProduct();
    EXPECT_EQ (static_cast<double> (getGlobalSettings (reader->getStateTree())[velqo::guiSize]), 1.5);
    EXPECT_EQ (static_cast<double> (getPluginConfiguration (reader->getStateTree())[velqo::guiSize]), 1.5);
}

TEST_F (UpgradeThroughStateManagerTest, SettingsFilesThatCantBeUpgradedAreIgnored)
{
    // The whole tree is compared with these defaults, so a file taken only in part, for instance
    // just its skin, shows up as a difference.
    const auto defaults = getGlobalSettings (velqo::utilities::createDefaultState ("TestProduct", "2023.4"));

    // In order: a size choice out of range, a size too large even for 64 bits, a version above the
    // newest, which is 6, and a version that is no number.
    for (const juce::String attributes : { "guiSize=\"7\" skin=\"Night\"",
                                           "version=\"4\" guiSize=\"99999999999999999999\" skin=\"Night\"",
                                           "version=\"12\" skin=\"Night\"",
                                           "version=\"new\" skin=\"Night\"" })
    {
        SCOPED_TRACE (attributes.toStdString());
        writeSettings (folder, attributes);

        std::unique_ptr<TestProduct> product;
        ASSERT_NO_THROW (product = makeProduct());
        EXPECT_TRUE (getGlobalSettings (product->getStateTree()).isEquivalentTo (defaults));

        // Every later read of the file keeps going too.
        EXPECT_NO_THROW (product->getStateManager().isUpdateCheckDue());
        EXPECT_NO_THROW (product->getStateManager().getLastUpdateStatus());
        EXPECT_TRUE (getGlobalSettings (product->getStateTree()).isEquivalentTo (defaults));
    }
}

TEST_F (UpgradeThroughStateManagerTest, AnOlderConfigurationInAChunkIsUpgradedBeforeTheMerge)
{
    // No version: the size is a choice, the side-chain switches are gone.
    const auto older = edited ([] (juce::XmlElement& root) {
        auto& c = configurationXml (root);
        c.removeAttribute ("version");
        // The same 2 as in the settings file has to give the same 0.5 here.
        c.setAttribute ("guiSize", "2");
        c.setAttribute ("sideChainA", "1");
        c.setAttribute ("sideChainB", "0");
    });

    ASSERT_TRUE (loadChunk (*target, older));
    EXPECT_EQ (static_cast<double> (configuration()[velqo::guiSize]), 0.5);
    EXPECT_EQ (static_cast<int> (configuration()[velqo::version]), 6);
    EXPECT_FALSE (configuration().hasProperty (velqo::sideChainA));
    // The rest of the chunk arrives along with the upgraded configuration.
    EXPECT_FLOAT_EQ (valueOf (*target, "Gain"), 0.8f);

    // Starts from the saved chunk again, without the edits above. From version 5 the size is
    // already a factor, so 2.0 stays 2.0 and just the version moves to 6; taken as a choice it
    // would become 0.5.
    const auto v6 = edited ([] (juce::XmlElement& root) {
        configurationXml (root).setAttribute ("version", "5");
        configurationXml (root).setAttribute ("guiSize", "2.0");
    });
    ASSERT_TRUE (loadChunk (*target, v6));
    EXPECT_EQ (static_cast<double> (configuration()[velqo::guiSize]), 2.0);
    EXPECT_EQ (static_cast<int> (configuration()[velqo::version]), 6);
}

TEST_F (UpgradeThroughStateManagerTest, ConfigurationsThatCantBeUpgradedRefuseTheChunk)
{
    // std::function gives the lambdas, each of its own type, one common type for the array.
    const std::pair<const char*, Edit> cases[] = {
        { "size choice past the last", [] (juce::XmlElement& root) {
              configurationXml (root).removeAttribute ("version");
              configurationXml (root).setAttribute ("guiSize", "7");
          } },
        { "version past the newest", [] (juce::XmlElement& root) { configurationXml (root).setAttribute ("version", "7"); } },
        { "version that is no number", [] (juce::XmlElement& root) { configurationXml (root).setAttribute ("version", "six"); } },
    };

    for (const auto& [what, edit] : cases)
        expectRefused (edited (edit), what);

    // The instance goes on taking good chunks.
    EXPECT_TRUE (loadChunk (*target, chunk));
    EXPECT_FLOAT_EQ (valueOf (*target, "Gain"), 0.8f);
}

TEST_F (UpgradeThroughStateManagerTest, PatchesOfOlderReleasesGoThroughTheProductsUpgrade)
{
    const auto older = edited ([] (juce::XmlElement& root) { setPatchVersions (root, "2023.0"); });
    ASSERT_TRUE (loadChunk (*target, older));
    // One call for each of the two patches. The gain shows that their values outlast the upgrade.
    EXPECT_EQ (target->upgradeCalls, 2);
    EXPECT_FLOAT_EQ (valueOf (*target, "Gain"), 0.8f);
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ (getPatch (target->getStateTree(), index)[velqo::version].toString(), "2023.4");

    // A release the tables don't know, and a patch whose upgrade fails.
    expectRefused (edited ([] (juce::XmlElement& root) { setPatchVersions (root, "2024.0"); }), "newer release");
    expectRefused (edited ([] (juce::XmlElement& root) {
                       setPatchVersions (root, "2022.4");
                       // Only the second patch gets the broken routes, an array that is never
                       // closed, while the first stays whole. One failing patch has to refuse the
                       // entire chunk, with nothing of the first one left in the target.
                       auto* parametersXml = root.getChildByName ("patches")->getChildElement (1)->getChildByName ("parameters");
                       auto* board = parametersXml->createNewChildElement ("modulationBoard");
                       board->createNewChildElement ("modulator")->setAttribute ("parameters", "[[0.5],");
                   }),
                   "broken routes");
}
