/*
 * Pins down the layout of a newly built default state and the functions that reach into it. The
 * tests build a state, compare node order, property order, types and values with literal tables,
 * and then follow the accessors back to the nodes they should return. Parameterized cases write
 * through each listed juce::Value accessor and check that one property changed and the rest of the
 * tree did not. Other tests cover the XML form, patch indexes out of range, trees without children
 * and the choice of language code. Trees are compared in two ways: == asks for the same node,
 * isEquivalentTo for equal content.
 */
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <limits>
#include <utility>
#include <vector>

using namespace velqo::utilities;

namespace
{
// Stands for the stored type of a property, which comparing values does not reveal because
// juce::var converts between types when it compares.
enum class Kind
{
    text,
    integer,
    real,
    boolean
};

// One row of an expected layout. The position of a row in its list matters as well, since
// expectProperties matches rows to properties by index.
struct ExpectedProperty
{
    juce::Identifier key;
    Kind kind;
    juce::var value;
};

bool hasKind (const juce::var& value, Kind kind)
{
    switch (kind)
    {
        case Kind::text:    return value.isString();
        // isInt is true for a 32-bit int var only; an int64 var would fail here even with an equal
        // value.
        case Kind::integer: return value.isInt();
        case Kind::real:    return value.isDouble();
        case Kind::boolean: return value.isBool();
    }

    // Reached only if kind holds no listed enumerator; it gives the function a result on that path
    // too.
    return false;
}

// Checks the count, order, name, type and value of the properties. The two traces put the node
// type and property name into a failure message, which would otherwise show only a line in this
// helper.
void expectProperties (const juce::ValueTree& tree, const std::vector<ExpectedProperty>& expected)
{
    SCOPED_TRACE (tree.getType().toString().toStdString());
    // The loop indexes expected by the tree's own property count, so a mismatch must stop here.
    // ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ (tree.getNumProperties(), static_cast<int> (expected.size()));

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto& property = expected[static_cast<size_t> (i)];
        SCOPED_TRACE (property.key.toString().toStdString());
        EXPECT_EQ (tree.getPropertyName (i), property.key);
        // Needed beside the value check below: an int 0 compares equal to false, so a property
        // that changed from bool to int would pass unnoticed.
        EXPECT_TRUE (hasKind (tree[property.key], property.kind));
        EXPECT_EQ (tree[property.key], property.value);
    }
}

class DefaultStateTree : public ::testing::Test
{
protected:
    // GoogleTest constructs a new fixture for each test, so a test may change this tree without
    // affecting the others.
    juce::ValueTree state = createDefaultState ("Quillot", "2023.4");
};

//==============================================================================
TEST_F (DefaultStateTree, RootHoldsItsFourChildrenInOrder)
{
    EXPECT_EQ (state.getType(), velqo::velqoPluginData);
    EXPECT_EQ (state.getNumProperties(), 0);
    ASSERT_EQ (state.getNumChildren(), 4);
    EXPECT_EQ (state.getChild (0).getType(), velqo::globalSettings);
    EXPECT_EQ (state.getChild (1).getType(), velqo::pluginConfiguration);
    EXPECT_EQ (state.getChild (2).getType(), velqo::productData);
    EXPECT_EQ (state.getChild (3).getType(), velqo::patches);

    // ValueTree's == is true only when both sides refer to the same node. These lines therefore
    // show that the accessors return the live children, and that changes made through them reach
    // state.
    EXPECT_EQ (getGlobalSettings (state), state.getChild (0));
    EXPECT_EQ (getPluginConfiguration (state), state.getChild (1));
    EXPECT_EQ (getProductData (state), state.getChild (2));
    EXPECT_EQ (getPatches (state), state.getChild (3));
    // Identity again: whatever its name suggests, getStateCopy must return a handle to the same
    // root here. A deep copy would have equal content and still fail.
    EXPECT_EQ (getStateCopy (state), state);
}

TEST_F (DefaultStateTree, GlobalSettingsDefaults)
{
    const auto settings = getGlobalSettings (state);
    EXPECT_EQ (settings.getNumChildren(), 0);
    // The language row is computed from the machine's own setting, so the test does not depend on
    // where it runs. Property order is part of the check, so a new setting has to be added at the
    // matching place in this list.
    expectProperties (settings,
                      {
                          { velqo::language, Kind::text, languageCodeOrDefault (juce::SystemStats::getUserLanguage()) },
                          { velqo::guiSize, Kind::integer, -1 },
                          { velqo::skin, Kind::text, "" },
                          { velqo::tooltipsEnabled, Kind::boolean, false },
                          { velqo::hintsEnabled, Kind::boolean, true },
                          { velqo::lastUpdateCheck, Kind::integer, 0 },
                          { velqo::automaticUpdateCheck, Kind::boolean, true },
                          { velqo::lastUpdateStatus, Kind::integer, 1 },
                          { velqo::openGLEnabledInCapableDAWs, Kind::boolean, true },
                          { velqo::openGLEnabledInProblemDAWs, Kind::boolean, false },
                          { velqo::cameraEnabled, Kind::boolean, false },
                          { velqo::inputLevelLock, Kind::boolean, true },
                          { velqo::outputLevelLock, Kind::boolean, true },
                          { velqo::algorithmLock, Kind::boolean, true },
                          { velqo::sideChainLevelLock, Kind::boolean, true },
                      });
}

TEST_F (DefaultStateTree, PluginConfigurationDefaults)
{
    const auto configuration = getPluginConfiguration (state);
    EXPECT_EQ (configuration.getNumChildren(), 0);
    // Here version is the integer 6, while the version in the product data and the patch is the
    // caller's text. guiSize and skin exist in the global settings as well, as separate
    // properties.
    expectProperties (configuration,
                      {
                          { juce::Identifier ("Off"), Kind::boolean, false },
                          { velqo::activePatch, Kind::integer, 0 },
                          { velqo::guiSize, Kind::integer, -1 },
                          { velqo::skin, Kind::text, "" },
                          { velqo::mixLock, Kind::boolean, false },
                          { velqo::version, Kind::integer, 6 },
                          { velqo::maxDelayTime, Kind::real, 2.0 },
                          { velqo::fallbackBPM, Kind::real, 120.0 },
                          { velqo::muteAudioOutput, Kind::boolean, false },
                      });
}

TEST_F (DefaultStateTree, ProductDataAndTheSinglePatchCarryTheProduct)
{
    expectProperties (getProductData (state),
                      {
                          { velqo::name, Kind::text, "Quillot" },
                          { velqo::version, Kind::text, "2023.4" },
                      });
    EXPECT_EQ (getProductName (state), "Quillot");
    EXPECT_EQ (getProductVersion (state), "2023.4");

    // Stops the test if there is no patch, as the checks on patch 0 below would then only add
    // misleading failures.
    ASSERT_EQ (getPatches (state).getNumChildren(), 1);
    EXPECT_EQ (getPatches (state).getNumProperties(), 0);
    const auto patch = getPatch (state, 0);
    EXPECT_EQ (patch.getType(), velqo::velqoPatch);
    expectProperties (patch,
                      {
                          { velqo::name, Kind::text, "Quillot" },
                          { velqo::version, Kind::text, "2023.4" },
                          { velqo::presetCategory, Kind::text, "" },
                          { velqo::subCategory, Kind::text, "" },
                          { velqo::subCatOrder, Kind::integer, -1 },
                          { velqo::displayName, Kind::text, "" },
                      });

    ASSERT_EQ (patch.getNumChildren(), 1);
    const auto parameters = getPatchParameters (state, 0);
    // The parameters node is the patch's own child and not a copy; it starts with no properties
    // and no children.
    EXPECT_EQ (parameters, patch.getChild (0));
    EXPECT_EQ (parameters.getType(), velqo::parameters);
    EXPECT_EQ (parameters.getNumProperties(), 0);
    EXPECT_EQ (parameters.getNumChildren(), 0);
}

// Uses a name and version other than the fixture's, so values fixed inside createDefaultState
// would be noticed.
TEST (StateTree, ProductNameAndVersionComeFromTheCaller)
{
    const auto state = createDefaultState ("Umbrax", "2024.1");
    EXPECT_EQ (getProductName (state), "Umbrax");
    EXPECT_EQ (getProductVersion (state), "2024.1");
    EXPECT_EQ (getPatch (state, 0)[velqo::name], juce::var ("Umbrax"));
    EXPECT_EQ (getPatch (state, 0)[velqo::version], juce::var ("2024.1"));
}

TEST (StateTree, EachBuildIsANewTree)
{
    auto first = createDefaultState ("Tarnelo", "2023.4");
    const auto second = createDefaultState ("Tarnelo", "2023.4");
    // Compares content through the whole tree. == would be false here even for a perfect match, as
    // the two roots are different nodes.
    EXPECT_TRUE (first.isEquivalentTo (second));

    // Writing through the Value changes the first tree at once. If both builds shared a node, the
    // second would show true as well.
    getMixLockValue (first).setValue (true);
    EXPECT_EQ (getPluginConfiguration (second)[velqo::mixLock], juce::var (false));
}

TEST_F (DefaultStateTree, XmlCarriesTheBypassMirrorAsZero)
{
    const auto xml = state.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "velqoPluginData");

    const auto* configuration = xml->getChildByName ("pluginConfiguration");
    ASSERT_NE (configuration, nullptr);
    // Attributes are written in property order, so the first property of the configuration is also
    // its first attribute.
    EXPECT_EQ (configuration->getAttributeName (0), "Off");
    // The default "missing" separates an absent attribute from one that holds "0", the text of a
    // false bool.
    EXPECT_EQ (configuration->getStringAttribute ("Off", "missing"), "0");
    EXPECT_EQ (configuration->getStringAttribute ("maxDelayTime"), "2.0");
    EXPECT_EQ (configuration->getStringAttribute ("guiSize"), "-1");

    // The same layout reads back, as texts.
    const auto readBack = juce::ValueTree::fromXml (xml->toString());
    ASSERT_TRUE (readBack.isValid());
    EXPECT_EQ (getPatch (readBack, 0).getType(), velqo::velqoPatch);
    // After parsing, the bool is only the text "0", so code that reads a restored state must
    // convert it and not test for isBool.
    EXPECT_TRUE (getPluginConfiguration (readBack)["Off"].isString());
}

TEST_F (DefaultStateTree, PatchOutsideTheRangeIsInvalid)
{
    // A default state holds one patch, so 0 is the only valid index. The list takes both
    // neighbours, -1 and 1, and the lowest int, which would expose arithmetic done on the index
    // before its range check.
    for (const int index : { -1, 1, 2, 1000, std::numeric_limits<int>::lowest() })
    {
        SCOPED_TRACE (index);
        EXPECT_FALSE (getPatch (state, index).isValid());
        EXPECT_FALSE (getPatchParameters (state, index).isValid());
    }

    // A node can have only one parent, so the patch is copied before it is appended. Index 1 then
    // becomes valid and 2 is the first one outside.
    getPatches (state).appendChild (getPatch (state, 0).createCopy(), nullptr);
    EXPECT_TRUE (getPatchParameters (state, 1).isValid());
    // Both parameter nodes are empty and equal in content; != holds because they are different
    // nodes.
    EXPECT_NE (getPatchParameters (state, 1), getPatchParameters (state, 0));
    EXPECT_FALSE (getPatch (state, 2).isValid());
}

TEST (StateTree, AccessorsOnATreeWithoutChildrenGiveInvalidOrEmpty)
{
    // The root has the right type but no children, so each lookup has to cope with a node that is
    // not there. Accessors pass the invalid tree on, names come back empty and Values hold void.
    const juce::ValueTree bare { velqo::velqoPluginData };
    EXPECT_FALSE (getGlobalSettings (bare).isValid());
    EXPECT_FALSE (getPluginConfiguration (bare).isValid());
    EXPECT_FALSE (getProductData (bare).isValid());
    EXPECT_FALSE (getPatches (bare).isValid());
    EXPECT_FALSE (getPatch (bare, 0).isValid());
    EXPECT_FALSE (getPatchParameters (bare, 0).isValid());
    EXPECT_TRUE (getProductName (bare).isEmpty());
    EXPECT_TRUE (getProductVersion (bare).isEmpty());
    EXPECT_TRUE (getMixLockValue (bare).getValue().isVoid());
    EXPECT_TRUE (getLanguageValue (juce::ValueTree()).getValue().isVoid());
}

//==============================================================================
struct ValueAccessorCase
{
    // Also becomes the suffix of the test name, so it must be unique in the list and use only
    // letters and digits.
    const char* accessorName;
    std::function<juce::Value (const juce::ValueTree&)> accessor;
    // Together with key this says where the accessor should point, independently of the accessor
    // itself.
    juce::Identifier child;
    juce::Identifier key;
    // Must differ from the default, otherwise the write would leave no trace to check.
    juce::var newValue;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueAccessorCase. Without it, failures would print the raw bytes of the struct.
void PrintTo (const ValueAccessorCase& accessorCase, std::ostream* stream)
{
    *stream << accessorCase.accessorName;
}

class ValueAccessors : public ::testing::TestWithParam<ValueAccessorCase>
{
};

TEST_P (ValueAccessors, ReferToTheirOwnPropertyOnly)
{
    const auto& c = GetParam();
    const auto untouched = createDefaultState ("Ferrusk", "2023.4");
    // A deep copy: untouched has to keep its defaults while state is written to, as it serves as
    // the reference below.
    auto state = untouched.createCopy();

    auto value = c.accessor (state);
    EXPECT_EQ (value.getValue(), state.getChildWithName (c.child)[c.key]);

    // The Value is backed by the tree property, so the new value can be read from the tree
    // straight away, without a message loop.
    value.setValue (c.newValue);
    EXPECT_EQ (state.getChildWithName (c.child)[c.key], c.newValue);

    // Nothing else moved.
    state.getChildWithName (c.child).setProperty (c.key, untouched.getChildWithName (c.child)[c.key], nullptr);
    // Only the property under test was put back, so full equality proves that the write reached no
    // other property or node.
    EXPECT_TRUE (state.isEquivalentTo (untouched));

    // And the Value follows the tree.
    state.getChildWithName (c.child).setProperty (c.key, c.newValue, nullptr);
    EXPECT_EQ (c.accessor (state).getValue(), c.newValue);
}

// Skin and GuiSize appear twice, once for the plugin configuration and once for the global
// settings. Mixing up the two nodes would fail on the child named in the row.
INSTANTIATE_TEST_SUITE_P (
    StateTree,
    ValueAccessors,
    ::testing::Values (
        ValueAccessorCase { "MixLock", getMixLockValue, velqo::pluginConfiguration, velqo::mixLock, true },
        ValueAccessorCase { "Skin", getSkinValue, velqo::pluginConfiguration, velqo::skin, "Dark" },
        ValueAccessorCase { "GuiSize", getGuiSizeValue, velqo::pluginConfiguration, velqo::guiSize, 1.5 },
        ValueAccessorCase { "ActivePatch", getActivePatchValue, velqo::pluginConfiguration, velqo::activePatch, 1 },
        ValueAccessorCase { "SideChainLevelLock", getSideChainLevelLockValue, velqo::globalSettings, velqo::sideChainLevelLock, false },
        ValueAccessorCase { "CameraEnabled", getCameraEnabledValue, velqo::globalSettings, velqo::cameraEnabled, true },
        ValueAccessorCase { "TooltipsEnabled", getTooltipsEnabledValue, velqo::globalSettings, velqo::tooltipsEnabled, true },
        ValueAccessorCase { "GlobalSkin", getGlobalSkinValue, velqo::globalSettings, velqo::skin, "Light" },
        ValueAccessorCase { "Language", getLanguageValue, velqo::globalSettings, velqo::language, "xx" },
        ValueAccessorCase { "GlobalGuiSize", getGlobalGuiSizeValue, velqo::globalSettings, velqo::guiSize, 2.0 },
        ValueAccessorCase { "AlgorithmLock", getAlgorithmLockValue, velqo::globalSettings, velqo::algorithmLock, false },
        ValueAccessorCase { "OutputLevelLock", getOutputLevelLockValue, velqo::globalSettings, velqo::outputLevelLock, false },
        ValueAccessorCase { "InputLevelLock", getInputLevelLockValue, velqo::globalSettings, velqo::inputLevelLock, false }),
    [] (const ::testing::TestParamInfo<ValueAccessorCase>& caseInfo) { return std::string (caseInfo.param.accessorName); });

//==============================================================================
TEST (StateTree, LanguageIsAnIsoCodeOrEnglish)
{
    // Each pair is input and expected code. Two or three letters are accepted after trimming and
    // lower-casing, so " it " gives "it" and "haw" stays. Anything else gives "en", including
    // "de-AT", which is not shortened to "de".
    const std::pair<const char*, const char*> cases[] = {
        { "de", "de" },    { "fr", "fr" },   { "EN", "en" },  { " it ", "it" }, { "haw", "haw" },
        { "", "en" },      { "   ", "en" },  { "German", "en" }, { "d", "en" },  { "de-AT", "en" },
        { "12", "en" },
    };

    for (const auto& [system, expected] : cases)
        EXPECT_EQ (languageCodeOrDefault (system), juce::String (expected)) << "'" << system << "'";
}
} // namespace

#if JUCE_LINUX
// Limited to Linux, where the user language follows the locale environment and can be set from
// within the test.
TEST (StateTree, NewStateTakesTheLanguageCodeOfTheUserLocale)
{
    // The environment belongs to the whole process, so the old value is kept and put back for the
    // tests that run later.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("LC_ALL", {});
    ::setenv ("LC_ALL", "de_DE.UTF-8", 1);

    // The state must be built after setenv, because the language is chosen while the default state
    // is created.
    const auto state = velqo::utilities::createDefaultState ("Tarnelo", "2023.4");
    // EXPECT and not ASSERT, so that a mismatch still reaches the code below that restores LC_ALL.
    EXPECT_EQ (velqo::utilities::getLanguageValue (state).toString(), "de");

    if (previous.isEmpty())
        ::unsetenv ("LC_ALL");
    else
        ::setenv ("LC_ALL", previous.toRawUTF8(), 1);
}
#endif
