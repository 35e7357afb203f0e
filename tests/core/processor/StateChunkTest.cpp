/*
 * Checks how a product instance takes saved state text from a host: damaged or foreign chunks must
 * be refused with nothing changed, and usable ones merged into the live layout. SetUp() saves a
 * chunk from a source instance, the tests edit its XML or its bytes, and the result is loaded into
 * a separate target. Two helpers hold the common rules: expectRefusedAndStillWorking() compares
 * snapshots around a refusal and then loads the good chunk, while expectLiveLayoutIntact() checks
 * structure, counts and ranges after an acceptance. The target is shared within a test, so tests
 * that need a known start replace it or reset its values.
 */
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace velqo::test;
namespace ids = velqo;
using velqo::utilities::getGlobalSettings;
using velqo::utilities::getPatch;
using velqo::utilities::getPatchParameters;
using velqo::utilities::getPluginConfiguration;

namespace
{
using Bytes = std::vector<char>;
using Edit = std::function<void (juce::XmlElement&)>;

// Takes the text without its terminating zero, so the size passed to loadState() is that of the
// text itself.
Bytes bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() };
}

Bytes bytesOf (const std::string& text) { return { text.begin(), text.end() }; }
// Without this overload a literal would convert equally well to juce::String and std::string, and
// the call would be ambiguous. Text with embedded zeros must go through std::string, as this one
// stops at the first.
Bytes bytesOf (const char* text) { return bytesOf (std::string (text)); }

// Changes the first occurrence alone, and at byte level, so the replacement may be text that is
// not valid UTF-8. The searched text has to be there: without it the expectation fails and
// replace() throws.
Bytes replaced (const Bytes& bytes, const std::string& from, const std::string& to)
{
    std::string text (bytes.begin(), bytes.end());
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos);
    text.replace (at, from.size(), to);
    return bytesOf (text);
}

// The index counts child elements of any name, and the result still belongs to the root. A root
// without a patches element can't be passed, as nothing here checks for it.
juce::XmlElement* patchXml (juce::XmlElement& root, int index)
{
    return root.getChildByName ("patches")->getChildElement (index);
}

juce::XmlElement* parametersXml (juce::XmlElement& root, int index)
{
    return patchXml (root, index)->getChildByName ("parameters");
}

// This looks at direct children alone, so it doesn't reach "Depth", which lies one level deeper in
// internalParameters.
juce::XmlElement* paramXml (juce::XmlElement& root, int index, const juce::String& parameterId)
{
    return parametersXml (root, index)->getChildByAttribute ("id", parameterId);
}

// The children are gathered first because removing them while iterating would break the iteration.
// They are detached without being deleted, and prepending them in their old order reverses it: a,
// b, c becomes a, then b a, then c b a.
void reverseChildren (juce::XmlElement& element)
{
    std::vector<juce::XmlElement*> children;
    for (auto* child : element.getChildIterator())
        children.push_back (child);
    for (auto* child : children)
        element.removeChildElement (child, false);
    for (auto* child : children)
        element.prependChildElement (child);
}

/** A source instance whose patches, settings and configuration all differ
    from a fresh instance's, and the chunk it saves. */
class StateChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The values are normalised, so each lies between 0 and 1. Patch A is filled first, then
        // patch B with different numbers, so a test can tell which of the two a value came from.
        source = makeProduct();
        setValue (*source, "Gain", 0.8f);
        setValue (*source, "Mode", 1.0f);
        setValue (*source, "Switch", 1.0f);
        setValue (*source, "Depth", 0.6f);
        source->getStateManager().setActivePatchIndex (1);
        setValue (*source, "Gain", 0.3f);
        setValue (*source, "Mode", 0.5f);
        setValue (*source, "Depth", 0.1f);
        // Going back to patch A makes it the active one in the saved chunk, which is why plain
        // loads expect a live Gain of 0.8 rather than 0.3.
        source->getStateManager().setActivePatchIndex (0);

        auto sourceState = source->getStateTree();
        // These settings are the opposite of a fresh instance's: there the camera is off and the
        // update check on. A setting that wrongly came along, or failed to, therefore shows.
        getGlobalSettings (sourceState).setProperty (ids::tooltipsEnabled, true, nullptr);
        getGlobalSettings (sourceState).setProperty (ids::cameraEnabled, true, nullptr);
        getGlobalSettings (sourceState).setProperty (ids::automaticUpdateCheck, false, nullptr);
        getPluginConfiguration (sourceState).setProperty (ids::skin, "Dark", nullptr);
        validChunk = saveChunk (*source);

        target = makeProduct();
        // This live Gain matches neither the chunk's 0.8 nor the default, so both a load and an
        // unwanted reset are visible.
        setValue (*target, "Gain", 0.05f);
    }

    // Parses anew on each call, so an edit made for one case can't reach another.
    std::unique_ptr<juce::XmlElement> validXml() const
    {
        auto xml = juce::parseXML (validChunk);
        EXPECT_NE (xml, nullptr);
        return xml;
    }

    // The edit works on the parsed tree and the result is written out again, so these chunks stay
    // well-formed XML and differ in content alone. Damage to the text itself has to be done on the
    // bytes.
    juce::String edited (const Edit& edit) const
    {
        auto xml = validXml();
        edit (*xml);
        return toChunkText (*xml);
    }

    /** A refused chunk leaves the target as it was, and the target goes on
        taking good chunks. */
    void expectRefusedAndStillWorking (const void* data, int size, const std::string& what)
    {
        // Drops a change flag left by earlier loads; otherwise the check after the refusal could
        // report an older change.
        target->getStateManager().consumePresetChanged();
        const auto before = Snapshot::of (*target);
        // Starting from true means that a call which throws fails the refusal check as well,
        // instead of passing by accident.
        bool taken = true;
        EXPECT_NO_THROW (taken = target->getStateManager().loadState (data, size)) << what;
        EXPECT_FALSE (taken) << what;
        EXPECT_TRUE (Snapshot::of (*target) == before) << what;
        EXPECT_FALSE (target->getStateManager().consumePresetChanged()) << what;

        // Proves that the refusal left nothing half done that would block a later load. This
        // leaves the chunk's patches and settings in the target, so the next call starts from a
        // changed state; that works because the snapshot is taken anew each time.
        EXPECT_TRUE (loadChunk (*target, validChunk)) << what;
        EXPECT_FLOAT_EQ (valueOf (*target, "Gain"), 0.8f) << what;
        target->getStateManager().consumePresetChanged();
        // Puts Gain back to a value the chunk doesn't have, so the next call's good load has
        // something to change.
        setValue (*target, "Gain", 0.05f);
    }

    /** What every accepted chunk must leave: the live layout intact, two
        patches, values in range, the machine's own settings untouched. */
    void expectLiveLayoutIntact (const std::string& what)
    {
        auto state = target->getStateTree();
        // A fatal assertion here ends this helper but not the test that called it. A caller that
        // must stop has to ask HasFailure() itself.
        ASSERT_EQ (state.getNumChildren(), 4) << what;
        EXPECT_EQ (state.getChild (0).getType().toString(), "globalSettings") << what;
        EXPECT_EQ (state.getChild (3).getType().toString(), "patches") << what;
        EXPECT_EQ (velqo::utilities::getPatches (state).getNumChildren(), 2) << what;
        // The counts catch unknown keys that slipped in from the chunk as well as known ones that
        // were lost.
        EXPECT_EQ (getGlobalSettings (state).getNumProperties(), freshGlobalSettingCount) << what;
        EXPECT_EQ (getPluginConfiguration (state).getNumProperties(), freshConfigurationCount) << what;
        EXPECT_FALSE (static_cast<bool> (getGlobalSettings (state)[ids::cameraEnabled])) << what;
        EXPECT_TRUE (static_cast<bool> (getGlobalSettings (state)[ids::automaticUpdateCheck])) << what;

        for (int index = 0; index < 2; ++index)
        {
            const auto patchParameters = getPatchParameters (state, index);
            ASSERT_EQ (patchParameters.getNumChildren(), freshPatchChildren) << what;
            for (const auto& parameterId : testParameterIds())
            {
                const auto stored = findParam (patchParameters, parameterId);
                ASSERT_TRUE (stored.isValid()) << what << " " << parameterId;
                // Written as two positive comparisons, so a NaN fails; testing for "below 0 or
                // above 1" would let it through.
                const auto number = static_cast<double> (stored[ids::value]);
                EXPECT_TRUE (number >= 0.0 && number <= 1.0) << what << " " << parameterId << " " << stored[ids::value].toString();
            }
        }

        // The parameter tree that the live parameters are bound to is a separate place to go
        // wrong, so its size and the live values are checked beside the stored patches.
        EXPECT_EQ (target->getAudioParameterValueTree().getState().getNumChildren(), freshPatchChildren) << what;
        for (const auto& [parameterId, number] : liveValues (*target))
            EXPECT_TRUE (number >= 0.0f && number <= 1.0f) << what << " " << parameterId;
    }

    // Declared before the products so that it is set up first and torn down last; members are
    // destroyed in reverse order.
    ScopedAppDataFolder folder;
    std::unique_ptr<TestProduct> source, target;
    juce::String validChunk;
    // Fixed counts for a fresh test product. Adding or removing a setting, a configuration key or
    // a direct child of the patch parameters means updating the number here.
    const int freshGlobalSettingCount = 15, freshConfigurationCount = 9, freshPatchChildren = 6;
};
} // namespace

// All cases run against one target, one after another, so this also shows that a row of different
// refusals doesn't wear the instance down.
TEST_F (StateChunkTest, RefusedChunksChangeNothing)
{
    struct Case
    {
        std::string what;
        Bytes bytes;
        // Lets a case pass a size that contradicts its bytes, such as -1 with a complete and
        // otherwise good chunk.
        std::optional<int> size = std::nullopt; // the size passed, when not the bytes' own
    };

    const auto& self = *this;
    const auto edit = [&self] (const Edit& change) { return bytesOf (self.edited (change)); };

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (1234);
    Bytes noise (4096);
    for (auto& byte : noise)
        byte = static_cast<char> (random.nextInt (256));

    const auto valid = bytesOf (validChunk);
    // Entity b stands for ten times a, and a for ten letters, so the skin name would expand to
    // just 100 characters. The case therefore doesn't rely on a huge expansion to be refused. The
    // chunk is cut from its root tag on, so the DOCTYPE can follow a single XML declaration.
    const auto billionLaughs = juce::String ("<?xml version=\"1.0\"?>\r\n<!DOCTYPE velqoPluginData [<!ENTITY a \"aaaaaaaaaa\">"
                                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\r\n")
                               + validChunk.fromFirstOccurrenceOf ("<velqoPluginData", true, false).replace ("Dark", "&b;");

    // The cases go from text that is no XML, through well-formed XML with a wrong name, a missing
    // part or an unknown version, to wrong sizes and damaged text. The product name is tested both
    // in productData and in a patch, since either one alone must cause a refusal. In the case with
    // an empty patches element first, the good one still follows it and must not rescue the chunk.
    const std::vector<Case> cases = {
        { "empty", {} },
        { "a single zero byte", { '\0' } },
        { "not XML", bytesOf ("this is not a state") },
        { "an XML declaration only", bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") },
        { "another root", edit ([] (juce::XmlElement& root) { root.setTagName ("somethingElse"); }) },
        { "a patch as the root", bytesOf (toChunkText (*patchXml (*validXml(), 0))) },
        { "another product", edit ([] (juce::XmlElement& root) { root.getChildByName ("productData")->setAttribute ("name", "Ferrusk"); }) },
        { "another product's patch", edit ([] (juce::XmlElement& root) { patchXml (root, 1)->setAttribute ("name", "Ferrusk"); }) },
        { "the Dev name of this build", edit ([] (juce::XmlElement& root) { root.getChildByName ("productData")->setAttribute ("name", "TestProductDev"); }) },
        { "one patch", edit ([] (juce::XmlElement& root) { root.getChildByName ("patches")->removeChildElement (patchXml (root, 1), true); }) },
        { "an empty patches element first", edit ([] (juce::XmlElement& root) { root.prependChildElement (new juce::XmlElement ("patches")); }) },
        { "no patches", edit ([] (juce::XmlElement& root) { root.getChildByName ("patches")->deleteAllChildElements(); }) },
        { "a non-patch among the first two", edit ([] (juce::XmlElement& root) { root.getChildByName ("patches")->prependChildElement (new juce::XmlElement ("junk")); }) },
        { "no pluginConfiguration", edit ([] (juce::XmlElement& root) { root.removeChildElement (root.getChildByName ("pluginConfiguration"), true); }) },
        { "no productData", edit ([] (juce::XmlElement& root) { root.removeChildElement (root.getChildByName ("productData"), true); }) },
        { "no globalSettings", edit ([] (juce::XmlElement& root) { root.removeChildElement (root.getChildByName ("globalSettings"), true); }) },
        { "a configuration version of no known layout", edit ([] (juce::XmlElement& root) { root.getChildByName ("pluginConfiguration")->setAttribute ("version", "99"); }) },
        { "a configuration version that is no number", edit ([] (juce::XmlElement& root) { root.getChildByName ("pluginConfiguration")->setAttribute ("version", "six"); }) },
        { "a negative size", valid, -1 },
        { "a very negative size", valid, std::numeric_limits<int>::lowest() },
        { "a zero size", valid, 0 },
        { "a DOCTYPE", bytesOf ("<?xml version=\"1.0\"?>\r\n<!DOCTYPE velqoPluginData>\r\n" + validChunk.fromFirstOccurrenceOf ("<velqoPluginData", true, false)) },
        { "a doctype in small letters", bytesOf ("<!doctype velqoPluginData>" + validChunk.fromFirstOccurrenceOf ("<velqoPluginData", true, false)) },
        { "entities", bytesOf (billionLaughs) },
        { "truncated text", { valid.begin(), valid.begin() + static_cast<std::ptrdiff_t> (valid.size() / 2) } },
        { "without the root's closing tag", bytesOf (validChunk.upToLastOccurrenceOf ("</velqoPluginData>", false, false)) },
        { "random bytes", noise },
        { "invalid UTF-8 in a valid chunk", replaced (valid, "Dark", "D\xff\xfe") },
        { "a lone UTF-8 lead byte at the end", [&valid] { auto b = valid; b.push_back (static_cast<char> (0xf0)); return b; }() },
    };

    for (const auto& c : cases)
    {
        const auto size = c.size.value_or (static_cast<int> (c.bytes.size()));
        // An empty case passes a null pointer outright, because data() of an empty vector may or
        // may not be null.
        expectRefusedAndStillWorking (c.bytes.empty() ? nullptr : c.bytes.data(), size, c.what);
    }

    // The size alone promises 100 bytes, so the pointer has to be checked before anything is read.
    expectRefusedAndStillWorking (nullptr, 100, "a null pointer with a size");
}

// Each case edits the chunk in one respect and lists the live values that must result. The checks
// after that are the same for all of them, so a case that damages one part also shows that the
// others still arrived.
TEST_F (StateChunkTest, AcceptedChunksAreMergedByKindAndId)
{
    struct Case
    {
        std::string what;
        Edit edit;
        std::map<juce::String, float> expected; // live values after loading
    };

    // The chunk's patch A, except where a case says otherwise; where the chunk
    // has no usable value, the one the target's patch A holds (its default:
    // the live 0.05 was never stored).
    constexpr float storedGain = 0.5f;
    // Off was never set in the source, so it keeps 0. The remaining values are those SetUp() gave
    // patch A.
    const std::map<juce::String, float> chunkA { { "Gain", 0.8f }, { "Mode", 1.0f }, { "Switch", 1.0f }, { "Off", 0.0f }, { "Depth", 0.6f } };
    // Returns chunkA with some values replaced, so a case lists just its differences: with ({ {
    // "Gain", 1.0f } }) still expects Mode 1 and Depth 0.6.
    const auto with = [&chunkA] (std::map<juce::String, float> changes) {
        auto values = chunkA;
        for (const auto& [key, number] : changes)
            values[key] = number;
        return values;
    };

    // Numbers outside the range are clamped, so 5 becomes 1 and -2 becomes 0, while "loud", "nan"
    // and "1e999" count as no value and leave the stored 0.5. Order never matters, unknown
    // elements are passed over, and a third patch is dropped. An active patch of 7 falls back to
    // patch A, and a configuration without a version is still taken.
    const std::vector<Case> cases = {
        { "the chunk as saved", [] (juce::XmlElement&) {}, chunkA },
        { "the root name in capitals", [] (juce::XmlElement& root) { root.setTagName ("VELQOPLUGINDATA"); }, chunkA },
        { "top-level children reversed", reverseChildren, chunkA },
        { "patch children reversed", [] (juce::XmlElement& root) { reverseChildren (*parametersXml (root, 0)); }, chunkA },
        { "PARAMs reversed, internal ones too",
          [] (juce::XmlElement& root) {
              // Internal parameters have an element of their own, so reversing the outer list
              // alone would leave their order untouched.
              auto* parametersElement = parametersXml (root, 0);
              reverseChildren (*parametersElement);
              reverseChildren (*parametersElement->getChildByName ("internalParameters"));
          },
          chunkA },
        { "an unknown top-level child first",
          [] (juce::XmlElement& root) { root.prependChildElement (new juce::XmlElement ("futureData")); },
          chunkA },
        { "an extra PARAM with an unknown id first",
          [] (juce::XmlElement& root) {
              // The extra element goes first, so a lookup by position would give each later
              // parameter its neighbour's value. 0.33 appears nowhere else and would be easy to
              // spot. The parent takes ownership of the new element.
              auto* extra = new juce::XmlElement ("PARAM");
              extra->setAttribute ("id", "Unknown");
              extra->setAttribute ("value", "0.33");
              parametersXml (root, 0)->prependChildElement (extra);
          },
          chunkA },
        { "a PARAM without an id first",
          [] (juce::XmlElement& root) {
              // Without an id there is nothing to match, so this value must be ignored rather than
              // given to the first parameter.
              auto* extra = new juce::XmlElement ("PARAM");
              extra->setAttribute ("value", "0.33");
              parametersXml (root, 0)->prependChildElement (extra);
          },
          chunkA },
        { "a missing PARAM", [] (juce::XmlElement& root) { parametersXml (root, 0)->removeChildElement (paramXml (root, 0, "Gain"), true); },
          with ({ { "Gain", storedGain } }) },
        { "a missing parameters element", [] (juce::XmlElement& root) { patchXml (root, 0)->removeChildElement (parametersXml (root, 0), true); },
          with ({ { "Gain", storedGain }, { "Mode", 0.0f }, { "Switch", 0.0f }, { "Depth", 0.25f } }) },
        { "an unknown element inside the parameters",
          [] (juce::XmlElement& root) { parametersXml (root, 0)->prependChildElement (new juce::XmlElement ("futureElement")); },
          chunkA },
        { "a value above 1", [] (juce::XmlElement& root) { paramXml (root, 0, "Gain")->setAttribute ("value", "5"); }, with ({ { "Gain", 1.0f } }) },
        { "a negative value", [] (juce::XmlElement& root) { paramXml (root, 0, "Gain")->setAttribute ("value", "-2"); }, with ({ { "Gain", 0.0f } }) },
        { "a value that is no number", [] (juce::XmlElement& root) { paramXml (root, 0, "Gain")->setAttribute ("value", "loud"); },
          with ({ { "Gain", storedGain } }) },
        { "a value of nan", [] (juce::XmlElement& root) { paramXml (root, 0, "Gain")->setAttribute ("value", "nan"); }, with ({ { "Gain", storedGain } }) },
        { "a value of 1e999", [] (juce::XmlElement& root) { paramXml (root, 0, "Gain")->setAttribute ("value", "1e999"); },
          with ({ { "Gain", storedGain } }) },
        { "an internal value above 1",
          [] (juce::XmlElement& root) { parametersXml (root, 0)->getChildByName ("internalParameters")->getChildByAttribute ("id", "Depth")->setAttribute ("value", "7"); },
          with ({ { "Depth", 1.0f } }) },
        { "three patches", [] (juce::XmlElement& root) { root.getChildByName ("patches")->addChildElement (new juce::XmlElement (*patchXml (root, 0))); }, chunkA },
        { "patch B active", [] (juce::XmlElement& root) { root.getChildByName ("pluginConfiguration")->setAttribute ("activePatch", 1); },
          { { "Gain", 0.3f }, { "Mode", 0.5f }, { "Switch", 0.0f }, { "Off", 0.0f }, { "Depth", 0.1f } } },
        { "an active patch of 7", [] (juce::XmlElement& root) { root.getChildByName ("pluginConfiguration")->setAttribute ("activePatch", 7); }, chunkA },
        { "an older patch release", [] (juce::XmlElement& root) { patchXml (root, 1)->setAttribute ("version", "2023.3"); }, chunkA },
        { "an older configuration layout", [] (juce::XmlElement& root) { root.getChildByName ("pluginConfiguration")->setAttribute ("version", "5"); }, chunkA },
        { "no configuration version", [] (juce::XmlElement& root) { root.getChildByName ("pluginConfiguration")->removeAttribute ("version"); }, chunkA },
        { "an extra global setting", [] (juce::XmlElement& root) { root.getChildByName ("globalSettings")->setAttribute ("fromTheFuture", 1); }, chunkA },
        { "a global setting renamed",
          [] (juce::XmlElement& root) {
              // One rename tests two rules: the missing key keeps the target's own value, and the
              // unknown one is dropped. The property count stays at 15 only if both hold.
              auto* settings = root.getChildByName ("globalSettings");
              settings->removeAttribute ("hintsEnabled");
              settings->setAttribute ("hintsEnabledd", 0);
          },
          chunkA },
        { "an extra configuration key", [] (juce::XmlElement& root) { root.getChildByName ("pluginConfiguration")->setAttribute ("fromTheFuture", 1); }, chunkA },
        { "a configuration key renamed",
          [] (juce::XmlElement& root) {
              // The same two rules for the configuration, where the count has to stay at 9.
              auto* configuration = root.getChildByName ("pluginConfiguration");
              configuration->removeAttribute ("muteAudioOutput");
              configuration->setAttribute ("muteAudioOutputt", 1);
          },
          chunkA },
    };

    for (const auto& c : cases)
    {
        // A fresh target each time, so that no case inherits another's state.
        target = makeProduct();
        // Set after construction and never stored in the patch, so a result of 0.05 would mean
        // that the load left the live value alone.
        setValue (*target, "Gain", 0.05f);

        ASSERT_TRUE (loadChunk (*target, edited (c.edit))) << c.what;
        // The listed parameters are compared by id with the live values, not with the stored
        // patch, so this covers the step from the patch to the parameters too.
        for (const auto& [parameterId, number] : c.expected)
            EXPECT_FLOAT_EQ (valueOf (*target, parameterId), number) << c.what << " " << parameterId;

        expectLiveLayoutIntact (c.what);
        // The skin and the tooltips setting differ from a fresh instance's, so they prove that the
        // configuration and the global settings were merged in each case, whatever the edit did to
        // the patches.
        EXPECT_EQ (getPluginConfiguration (target->getStateTree())[ids::skin].toString(), "Dark") << c.what;
        EXPECT_TRUE (static_cast<bool> (getGlobalSettings (target->getStateTree())[ids::tooltipsEnabled])) << c.what;
        // An accepted chunk has to raise the change flag, the counterpart of the refusal helper's
        // check that it stays down.
        EXPECT_TRUE (target->getStateManager().consumePresetChanged()) << c.what;

        // Patch B too arrived by id, whatever happened to the order.
        EXPECT_FLOAT_EQ (static_cast<float> (storedValue (getPatchParameters (target->getStateTree(), 1), "Gain")), 0.3f) << c.what;

        // And the result is a state the instance can save and take back.
        const auto again = saveChunk (*target);
        // Loading the instance's own chunk must change nothing that is saved, so the second save
        // has to match the first character for character. A value that was not yet clamped or
        // cleaned up would show as a difference.
        EXPECT_TRUE (loadChunk (*target, again)) << c.what;
        EXPECT_EQ (saveChunk (*target), again) << c.what;
    }
}

TEST_F (StateChunkTest, LargeBuffersAreReadUpToTheText)
{
    // A host may hand over a bigger block than the text: the rest is zeros.
    auto padded = bytesOf (validChunk);
    // Adds 8 << 20, that is 8388608, zero bytes behind the text, and the full size is passed on.
    // Reading has to end at the first zero instead of treating the rest as bad text.
    padded.resize (padded.size() + (8 << 20), '\0');
    EXPECT_TRUE (target->getStateManager().loadState (padded.data(), static_cast<int> (padded.size())));
    EXPECT_FLOAT_EQ (valueOf (*target, "Gain"), 0.8f);

    // Megabytes of text that is not a state.
    const Bytes big (8 << 20, 'x');
    // Without a zero to stop at, all of this text counts as content and has to be turned down as
    // no state.
    expectRefusedAndStillWorking (big.data(), static_cast<int> (big.size()), "8 MiB of letters");
}

TEST_F (StateChunkTest, DeeplyNestedElementsDoNotBringTheInstanceDown)
{
    // Enough levels that a parser calling itself once per element would run out of stack, which
    // would end the whole test process rather than fail one check.
    const auto depth = 100000;
    const auto text = "<velqoPluginData>" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth) + "</velqoPluginData>";
    // The root name is right and the tags balance, so the depth itself has to be noticed before
    // the text is parsed.
    expectRefusedAndStillWorking (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()), "deeply nested");

    // Closing tags up front buy no extra depth.
    const auto prepaid = "<velqoPluginData><x>" + juce::String::repeatedString ("</a>", depth) + juce::String::repeatedString ("<a>", depth) + "</x></velqoPluginData>";
    // A plain count of open minus closed tags would go from 2 down to -99998 and back to 2, and so
    // never look deep. A depth check must not let early closing tags offset later opening ones.
    expectRefusedAndStillWorking (prepaid.toRawUTF8(), static_cast<int> (prepaid.getNumBytesAsUTF8()), "closing tags first");

    // A product's own elements may nest a good deal before that.
    const auto deepButFine = edited ([] (juce::XmlElement& root) {
        auto* at = parametersXml (root, 0);
        // Each new element becomes the parent of the next, which gives a chain of 200 levels below
        // the parameters. It must be accepted, so a depth limit has to leave at least this much
        // room.
        for (int level = 0; level < 200; ++level)
            at = at->createNewChildElement ("level");
    });
    EXPECT_TRUE (loadChunk (*target, deepButFine));
}

TEST_F (StateChunkTest, MachineSettingsNeverComeFromAChunk)
{
    // A ValueTree is a handle on shared data, so this one sees what a load changes. That works as
    // long as the load merges into the live tree instead of putting a new globalSettings child in
    // its place.
    auto targetSettings = getGlobalSettings (target->getStateTree());
    // Both values are set against the chunk, which holds the camera as on and the update check as
    // off.
    targetSettings.setProperty (ids::cameraEnabled, false, nullptr);
    targetSettings.setProperty (ids::automaticUpdateCheck, true, nullptr);

    ASSERT_TRUE (loadChunk (*target, validChunk));
    EXPECT_FALSE (static_cast<bool> (targetSettings[ids::cameraEnabled]));
    EXPECT_TRUE (static_cast<bool> (targetSettings[ids::automaticUpdateCheck]));
    // The other global settings do come with the chunk.
    EXPECT_TRUE (static_cast<bool> (targetSettings[ids::tooltipsEnabled]));

    // The other way round: the camera allowed here, forbidden in the chunk.
    targetSettings.setProperty (ids::cameraEnabled, true, nullptr);
    // With both sides swapped, a loader that merely forced one fixed value, such as camera off,
    // could not pass both halves of the test.
    targetSettings.setProperty (ids::automaticUpdateCheck, false, nullptr);
    ASSERT_TRUE (loadChunk (*target, edited ([] (juce::XmlElement& root) {
        root.getChildByName ("globalSettings")->setAttribute ("cameraEnabled", 0);
        root.getChildByName ("globalSettings")->setAttribute ("automaticUpdateCheck", 1);
    })));
    EXPECT_TRUE (static_cast<bool> (targetSettings[ids::cameraEnabled]));
    EXPECT_FALSE (static_cast<bool> (targetSettings[ids::automaticUpdateCheck]));
}

TEST_F (StateChunkTest, OlderSettingsWithoutTheCameraKeepTheLiveValueAndDropUnknownKeys)
{
    auto targetSettings = getGlobalSettings (target->getStateTree());
    // On is not the fresh value, so a load that fell back to the default for the missing key would
    // be noticed.
    targetSettings.setProperty (ids::cameraEnabled, true, nullptr);

    // Leaves out a key the target knows and adds one it doesn't, as a chunk from another release
    // might. The first has to keep its live value, the second must not enter the live settings.
    ASSERT_TRUE (loadChunk (*target, edited ([] (juce::XmlElement& root) {
        auto* settings = root.getChildByName ("globalSettings");
        settings->removeAttribute ("cameraEnabled");
        settings->setAttribute ("retiredSetting", "1");
    })));
    EXPECT_TRUE (static_cast<bool> (targetSettings[ids::cameraEnabled]));
    EXPECT_FALSE (targetSettings.hasProperty ("retiredSetting"));
}

TEST_F (StateChunkTest, TheDevBuildTakesTheReleasesChunks)
{
    // The same kind of product under the name "TestProductDev", with parameters so that there is a
    // value to check after the load.
    TestProductSetup setup;
    setup.name = "TestProductDev";
    setup.withParameters = true;
    TestProduct devBuild (std::move (setup));

    // A name ending in "Dev" also takes chunks saved under the name without it, so
    // "TestProductDev" accepts "TestProduct".
    EXPECT_TRUE (loadChunk (devBuild, validChunk));
    EXPECT_FLOAT_EQ (valueOf (devBuild, "Gain"), 0.8f);

    // Not the other way round, and not twice.
    EXPECT_FALSE (loadChunk (*target, saveChunk (devBuild)));
    // The replacement changes each quoted occurrence of the name, in productData and in the
    // patches alike, so no part still carries a name that would fit. The Dev build must not treat
    // a doubled suffix as its own.
    EXPECT_FALSE (loadChunk (devBuild, validChunk.replace ("\"TestProduct\"", "\"TestProductDevDev\"")));
}

TEST_F (StateChunkTest, PatchUpgradesRunOnlyForOtherReleases)
{
    std::vector<juce::String> upgradedFrom;
    // The hook is given the version stored in the patch, and the type check shows that it gets the
    // patch element itself rather than the whole state.
    target->upgradePatch = [&] (juce::ValueTree& patch, const juce::String& fromVersion) {
        upgradedFrom.push_back (fromVersion);
        EXPECT_TRUE (patch.hasType (ids::velqoPatch));
        return true;
    };

    // Both patches carry the current release here, so the hook must not be called at all.
    ASSERT_TRUE (loadChunk (*target, validChunk));
    EXPECT_TRUE (upgradedFrom.empty());

    // Just the second patch is older, so exactly one call is expected; a call for the first patch
    // as well would add an entry.
    ASSERT_TRUE (loadChunk (*target, edited ([] (juce::XmlElement& root) { patchXml (root, 1)->setAttribute ("version", "2023.1"); })));
    EXPECT_EQ (upgradedFrom, (std::vector<juce::String> { "2023.1" }));
    // The hook changed nothing in the patch, so the new version number has to come from the
    // loading code after a successful upgrade.
    EXPECT_EQ (getPatch (target->getStateTree(), 1)[ids::version].toString(), "2023.4");

    // An upgrade that can't convert the patch refuses the whole chunk.
    target->upgradePatch = [] (juce::ValueTree&, const juce::String&) { return false; };
    // The refusing hook stays in place during the helper's follow-up load. That load still works
    // because the good chunk has the current version and never reaches the hook.
    const auto older = edited ([] (juce::XmlElement& root) { patchXml (root, 0)->setAttribute ("version", "2022.0"); });
    expectRefusedAndStillWorking (older.toRawUTF8(), static_cast<int> (older.getNumBytesAsUTF8()), "upgrade answers false");
}

TEST_F (StateChunkTest, AThrowingUpgradeRefusesTheChunk)
{
    // The second patch is the older one, so the first is already in order when the upgrade fails,
    // and it must not be kept on its own.
    const auto older = edited ([] (juce::XmlElement& root) { patchXml (root, 1)->setAttribute ("version", "2022.0"); });

    // The hook empties the patch before it throws, so the snapshot comparison also shows that the
    // wrecked patch doesn't reach the live state.
    target->upgradePatch = [] (juce::ValueTree& patch, const juce::String&) -> bool {
        patch.removeAllChildren (nullptr);
        throw std::runtime_error ("Bad enum index");
    };
    expectRefusedAndStillWorking (older.toRawUTF8(), static_cast<int> (older.getNumBytesAsUTF8()), "std::exception");

    // An int is not caught by a handler for std::exception, so this needs a handler that catches
    // everything.
    target->upgradePatch = [] (juce::ValueTree&, const juce::String&) -> bool { throw 42; };
    expectRefusedAndStillWorking (older.toRawUTF8(), static_cast<int> (older.getNumBytesAsUTF8()), "not a std::exception");
}

TEST_F (StateChunkTest, AThrowingListenerDuringTheMergeRefusesTheChunkAndRestoresTheState)
{
    // Something watching the live settings throws half way through.
    struct Thrower final : juce::ValueTree::Listener
    {
        // The tooltips setting is on in the chunk and off in the target, so the merge really
        // changes it and calls this. By then other settings may have been written, which is what
        // the restored state has to undo.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override
        {
            if (armed && key == ids::tooltipsEnabled)
            {
                // Disarmed before the throw, so that restoring the state and the helper's
                // follow-up load can change the same setting without another exception.
                armed = false;
                throw std::runtime_error ("listener failed");
            }
        }
        bool armed = true;
    } thrower;

    // JUCE keeps listeners with the ValueTree object they were added to, so this handle has to
    // stay alive during the load. Listening at the root is enough, as changes in child trees are
    // reported to their parents.
    auto targetState = target->getStateTree();
    targetState.addListener (&thrower);
    expectRefusedAndStillWorking (validChunk.toRawUTF8(), static_cast<int> (validChunk.getNumBytesAsUTF8()), "throwing listener");
    targetState.removeListener (&thrower);
}

TEST_F (StateChunkTest, AThrowingParameterListenerDuringTheApplyRefusesTheChunk)
{
    // Something watching a parameter throws while the patch reaches the live
    // parameters: nothing escapes to the host, and the instance goes on.
    struct Thrower final : juce::AudioProcessorParameter::Listener
    {
        // Throws once and then stays quiet, so the recovery and the later good load are not
        // disturbed.
        void parameterValueChanged (int, float) override
        {
            if (armed)
            {
                armed = false;
                throw std::runtime_error ("parameter listener failed");
            }
        }
        void parameterGestureChanged (int, bool) override {}
        bool armed = true;
    } thrower;

    auto& gain = parameter (*target, "Gain");
    gain.addListener (&thrower);
    // Text of the whole state tree is compared here in place of a snapshot. The live parameter
    // values are checked after the next good load instead.
    const auto stateBefore = target->getStateTree().toXmlString();
    bool taken = true;
    EXPECT_NO_THROW (taken = loadChunk (*target, validChunk));
    EXPECT_FALSE (taken);
    EXPECT_EQ (target->getStateTree().toXmlString(), stateBefore);
    // The parameter belongs to the target and outlives the local listener, so it has to let go of
    // it before the test ends.
    gain.removeListener (&thrower);

    EXPECT_TRUE (loadChunk (*target, validChunk));
    EXPECT_FLOAT_EQ (valueOf (*target, "Gain"), 0.8f);
    // An internal parameter is checked next to a host one, so the good load is shown to run
    // through both kinds after the interrupted one.
    EXPECT_FLOAT_EQ (valueOf (*target, "Depth"), 0.6f);
}

TEST_F (StateChunkTest, SeededMutationsNeverCorruptTheInstance)
{
    // Byte-level damage of a valid chunk: every result is either refused with
    // nothing changed, or taken with the live layout intact.
    const auto valid = bytesOf (validChunk);
    // A fixed seed makes the case number in a failure message enough to reach the same damage
    // again. Adding or removing a random call changes all cases after it.
    juce::Random random (20230415);
    constexpr int numCases = 2500;
    int accepted = 0;
    // Stays valid across refused cases, because those must leave the target alone. It is taken
    // again only when an accepted case brings in a new target.
    auto before = Snapshot::of (*target); // what a refused case must leave

    // Pieces that break XML structure, entities, numbers or UTF-8 in ways single random bytes
    // rarely would. The last one gives its length explicitly, as "\0" on its own would become an
    // empty string.
    const std::string tokens[] = { "<", ">", "/>", "\"", "=", "<PARAM id=\"Gain\" value=\"9\"/>", "</parameters>",
                                   "<velqoPatch>", "&amp;", "&#0;", "<!ENTITY", "<![CDATA[", "]]>", "-1", "1e400",
                                   "nan", "\xc3\xa9", "\xff", std::string ("\0", 1) };

    for (int caseIndex = 0; caseIndex < numCases; ++caseIndex)
    {
        auto bytes = valid;
        const auto numMutations = 1 + random.nextInt (4);

        // One to four changes are stacked on the same copy. The loop ends early when a change
        // leaves no bytes, since nextInt() needs a limit above zero.
        for (int m = 0; m < numMutations && ! bytes.empty(); ++m)
        {
            const auto at = static_cast<size_t> (random.nextInt (static_cast<int> (bytes.size())));
            // A stretch of 1 to 64 bytes, cut off at the end of the data: with 100 bytes and a
            // start at 90 it is at most 10 long.
            const auto span = std::min (bytes.size() - at, static_cast<size_t> (1 + random.nextInt (64)));

            switch (random.nextInt (6))
            {
                case 0: bytes[at] = static_cast<char> (random.nextInt (256)); break;
                case 1: bytes.erase (bytes.begin() + static_cast<std::ptrdiff_t> (at), bytes.begin() + static_cast<std::ptrdiff_t> (at + span)); break;
                case 2:
                {
                    // The stretch is copied out first, because inserting a vector's own range into
                    // itself is not allowed: the insertion can move the bytes it is reading. The
                    // target position is drawn from the whole text, so pieces also land in
                    // unrelated elements.
                    const Bytes copy (bytes.begin() + static_cast<std::ptrdiff_t> (at), bytes.begin() + static_cast<std::ptrdiff_t> (at + span));
                    const auto to = static_cast<size_t> (random.nextInt (static_cast<int> (bytes.size())));
                    bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (to), copy.begin(), copy.end());
                    break;
                }
                case 3:
                {
                    const auto tokenBytes = bytesOf (tokens[random.nextInt (static_cast<int> (std::size (tokens)))]);
                    bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (at), tokenBytes.begin(), tokenBytes.end());
                    break;
                }
                case 4:
                    // A digit is replaced by a digit, which usually keeps the XML readable and so
                    // gets past parsing to the handling of values, versions and indices.
                    if (bytes[at] >= '0' && bytes[at] <= '9')
                        bytes[at] = static_cast<char> ('0' + random.nextInt (10));
                    else
                        bytes[at] = '9';
                    break;
                // Cuts the text off at the chosen position; position 0 leaves nothing, and the
                // empty chunk is then loaded like the others.
                default: bytes.resize (at); break;
            }
        }

        const auto what = "case " + std::to_string (caseIndex);
        bool taken = false;
        // Stops at the first case that lets an exception out, as the target's state would be
        // unknown for those that follow.
        ASSERT_NO_THROW (taken = target->getStateManager().loadState (bytes.data(), static_cast<int> (bytes.size()))) << what;

        if (taken)
        {
            ++accepted;
            expectLiveLayoutIntact (what);
            // The layout helper can't end this test by itself, so its failures are picked up here
            // and the damaged text is printed along with the case number.
            if (HasFailure())
                FAIL() << what << ":\n" << std::string (bytes.begin(), bytes.end());

            // A fresh target for the next case: merging keeps the properties
            // a damaged chunk brought, and they would show in every snapshot.
            target = makeProduct();
            setValue (*target, "Gain", 0.05f);
            before = Snapshot::of (*target);
        }
        else
        {
            // Also fatal, since a target changed by a refused chunk would make each later
            // comparison fail as well.
            ASSERT_TRUE (Snapshot::of (*target) == before) << what << ":\n" << std::string (bytes.begin(), bytes.end());
        }
    }

    // Both outcomes are exercised.
    EXPECT_GT (accepted, numCases / 20);
    // Of 2500 cases more than 125 have to be accepted and at least one refused. Otherwise the
    // mutations would be too harsh or too mild to test both paths, and the checks above would pass
    // without meaning much.
    EXPECT_LT (accepted, numCases);
}
