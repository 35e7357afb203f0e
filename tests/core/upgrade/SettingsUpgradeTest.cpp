/*
 * Checks the upgrade of stored settings to the newest layout, version number 6. Trees are built in
 * memory, changed in place by the upgrade functions and compared with expected values or with a
 * copy taken before. A tree of version 4, or with no version, has its size choice turned into a
 * scale factor; plugin configurations of versions 4 and 5 also lose their side-chain switches. A
 * version or size choice out of range throws a runtime error and must leave the tree as it was.
 */
#include "core/state/Identifiers.h"
#include "core/upgrade/StateUpgrade.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

using velqo::utilities::convertGuiSize;
using velqo::utilities::upgradeGlobalSettings;
using velqo::utilities::upgradePluginConfiguration;

namespace
{
/** Runs f and answers the runtime error's text, or nothing when it returned. */
std::optional<std::string> errorOf (const std::function<void()>& f)
{
    // Only runtime_error is caught. Any other exception passes through and fails the test, so it
    // can't be mistaken for the expected one.
    try
    {
        f();
    }
    catch (const std::runtime_error& error)
    {
        return std::string (error.what());
    }

    return std::nullopt;
}

juce::ValueTree makeTree (const juce::Identifier& type, const juce::NamedValueSet& properties)
{
    juce::ValueTree tree (type);
    // NamedValueSet keeps its entries in the order given, and the loop carries that order over to
    // the tree, which the test of the property order relies on.
    for (const auto& property : properties)
        tree.setProperty (property.name, property.value, nullptr);
    return tree;
}
} // namespace

TEST (ConvertGuiSize, SizeChoicesBecomeScaleFactors)
{
    struct Case
    {
        juce::var stored;
        double expected;
    };

    // Values read from XML are text, so text counts as a choice too, even with blanks around it.
    // Each negative choice here gives -1.0, including one too long for 64 bits.
    const Case cases[] = {
        { 0, 1.0 }, { 1, 2.0 }, { 2, 0.5 }, { 3, 1.5 },
        { 4, 0.699999988079071 }, // 0.7 in single precision
        { "2", 0.5 }, { " 3 ", 1.5 }, { -1, -1.0 }, { "-7", -1.0 },
        { "-99999999999999999999", -1.0 }, { juce::int64 (4), 0.699999988079071 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString().toStdString());
        auto tree = makeTree (velqo::globalSettings, { { velqo::guiSize, c.stored } });
        convertGuiSize (tree);
        // The type matters as well: an int 1 or the text "2.0" would convert to the same number as
        // the factor.
        ASSERT_TRUE (tree[velqo::guiSize].isDouble());
        EXPECT_EQ (static_cast<double> (tree[velqo::guiSize]), c.expected);
    }

    // Shows where the long literal comes from: 0.7 as a float, widened to a double. A plain 0.7
    // would not be equal.
    EXPECT_EQ (static_cast<double> (0.7f), 0.699999988079071);
}

TEST (ConvertGuiSize, ChoicesPastTheLastThrow)
{
    // Choice 4 is the last, so 5 is the first to throw. The 20 digits don't fit into 64 bits and
    // must not wrap around to a valid choice.
    for (const auto& stored : { juce::var (5), juce::var ("9"), juce::var ("99999999999999999999") })
    {
        SCOPED_TRACE (stored.toString().toStdString());
        auto tree = makeTree (velqo::pluginConfiguration, { { velqo::guiSize, stored } });
        EXPECT_EQ (errorOf ([&] { convertGuiSize (tree); }), "Bad enum index");
    }
}

TEST (ConvertGuiSize, SizesThatAreNoChoiceStayAsTheyAre)
{
    // This release writes scale factors (a double, "1.5" in XML) and may
    // write them into a file without a version; they are never choices.
    for (const auto& stored : { juce::var (1.5), juce::var ("1.5"), juce::var (2.0), juce::var ("2.0"), juce::var ("-1.0"), juce::var ("big") })
    {
        SCOPED_TRACE (stored.toString().toStdString());
        auto tree = makeTree (velqo::globalSettings, { { velqo::guiSize, stored } });
        const auto before = tree.createCopy();
        // 2.0 is the telling value: taken for choice 2 it would become 0.5. The double and the
        // text with a point must both be recognised as factors.
        convertGuiSize (tree);
        EXPECT_TRUE (tree.isEquivalentTo (before));
    }

    // A tree that never chose a size keeps not having one.
    auto none = makeTree (velqo::globalSettings, { { velqo::skin, "Night" } });
    convertGuiSize (none);
    EXPECT_FALSE (none.hasProperty (velqo::guiSize));
}

TEST (SettingsUpgrade, EachLayoutUpgradesToTheNewest)
{
    struct Case
    {
        const char* description;
        juce::NamedValueSet stored;
        int expectedVersion;
        juce::var expectedGuiSize;
    };

    // The stored number is one less than the name: version 4 is V5 and 6 is V7. Layouts older than
    // V5 keep even their version, so 0 stays 0 with its size of 2.
    const Case cases[] = {
        { "no version: a V5 file with a choice", { { velqo::guiSize, 3 } }, 6, 1.5 },
        { "no version, as read from XML", { { velqo::guiSize, "2" }, { velqo::skin, "Night" } }, 6, 0.5 },
        { "V5 by number", { { velqo::version, 4 }, { velqo::guiSize, 4 } }, 6, static_cast<double> (0.7f) },
        { "V5 as text", { { velqo::version, "4" }, { velqo::guiSize, "-2" } }, 6, -1.0 },
        { "V6 keeps its size", { { velqo::version, "5" }, { velqo::guiSize, "2" } }, 6, "2" },
        { "V7 is left alone", { { velqo::version, 6 }, { velqo::guiSize, 2 } }, 6, 2 },
        { "V1 is left alone", { { velqo::version, 0 }, { velqo::guiSize, 2 } }, 0, 2 },
        { "V4 is left alone", { { velqo::version, "3" }, { velqo::guiSize, 2 } }, 3, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto settings = makeTree (velqo::globalSettings, c.stored);
        // True also for a tree that needs no change; an invalid tree gives false.
        ASSERT_TRUE (upgradeGlobalSettings (settings));
        EXPECT_EQ (static_cast<int> (settings[velqo::version]), c.expectedVersion);
        // In the V6 row the text "2" stays, because a size in that layout is already a factor.
        // Converting it would give 0.5.
        EXPECT_EQ (settings[velqo::guiSize], c.expectedGuiSize);

        // Upgrading the result again changes nothing.
        const auto upgraded = settings.createCopy();
        // A repeated conversion would spoil the size: choice 1 becomes 2.0, which read as choice 2
        // would turn into 0.5. The raised version prevents that.
        ASSERT_TRUE (upgradeGlobalSettings (settings));
        EXPECT_TRUE (settings.isEquivalentTo (upgraded));
    }
}

TEST (SettingsUpgrade, OtherSettingsAndTheirOrderSurvive)
{
    auto settings = makeTree (velqo::globalSettings, { { velqo::language, "de" }, { velqo::guiSize, "3" }, { velqo::skin, "Night" } });
    ASSERT_TRUE (upgradeGlobalSettings (settings));
    // Three properties go in and the missing version is added at the end, which makes four. The
    // size is overwritten in its place and keeps index 1.
    ASSERT_EQ (settings.getNumProperties(), 4);
    EXPECT_EQ (settings.getPropertyName (0), velqo::language);
    EXPECT_EQ (settings.getPropertyName (1), velqo::guiSize);
    EXPECT_EQ (settings.getPropertyName (2), velqo::skin);
    EXPECT_EQ (settings.getPropertyName (3), velqo::version);
    EXPECT_EQ (settings[velqo::language].toString(), "de");
    EXPECT_EQ (settings[velqo::skin].toString(), "Night");
}

TEST (SettingsUpgrade, TreesThatCantBeUpgradedThrowAndStayAsTheyWere)
{
    // 7 lies one past the newest layout and -1 one before the first. "6x" begins with a valid
    // number but is refused as a whole. In the last two rows the version is accepted and the size
    // choice, 5 or 12, is what fails.
    const juce::NamedValueSet cases[] = {
        { { velqo::version, 7 } },
        { { velqo::version, -1 } },
        { { velqo::version, "6x" } },
        { { velqo::version, "" } },
        { { velqo::version, "99999999999" } },
        { { velqo::guiSize, 5 }, { velqo::skin, "Night" } }, // V5 by default, a choice past the last
        { { velqo::version, 4 }, { velqo::guiSize, "12" } },
    };

    for (const auto& stored : cases)
    {
        // Both functions have to refuse the same input in the same way.
        for (const auto& type : { velqo::globalSettings, velqo::pluginConfiguration })
        {
            SCOPED_TRACE (type.toString().toStdString() + " " + juce::String (stored.size()).toStdString());
            auto tree = makeTree (type, stored);
            const auto before = tree.createCopy();
            const auto error = errorOf ([&] {
                if (type == velqo::globalSettings)
                    upgradeGlobalSettings (tree);
                else
                    upgradePluginConfiguration (tree);
            });
            // An empty optional equals no text, so a call that returns without throwing fails here
            // too.
            EXPECT_EQ (error, "Bad enum index");
            // In the rows with a bad size the upgrade has already accepted the version when it
            // fails, and the tree must not be left with a raised version and an old size.
            EXPECT_TRUE (tree.isEquivalentTo (before));
        }
    }

    juce::ValueTree invalid;
    // With no tree to change, the answer is false and not an exception.
    EXPECT_FALSE (upgradeGlobalSettings (invalid));
    EXPECT_FALSE (upgradePluginConfiguration (invalid));
}

TEST (ConfigurationUpgrade, V5AndV6LoseTheSideChainSwitches)
{
    struct Case
    {
        const char* description;
        juce::NamedValueSet stored;
        juce::var expectedGuiSize;
        bool sideChainsRemain;
    };

    // The V5 row has no version and needs both changes in one call: choice 2 becomes 0.5 and the
    // switch goes. In the V7 row the version alone decides, so the switch and the size of 2 stay.
    const Case cases[] = {
        { "V6", { { velqo::version, 5 }, { velqo::sideChainA, true }, { velqo::sideChainB, false }, { velqo::guiSize, 2.0 } }, 2.0, false },
        { "V6 with one switch", { { velqo::version, "5" }, { velqo::sideChainB, "1" }, { velqo::guiSize, 2.0 } }, 2.0, false },
        { "V5 converts the size too", { { velqo::sideChainA, true }, { velqo::guiSize, 2 } }, 0.5, false },
        { "V7 does nothing", { { velqo::version, 6 }, { velqo::sideChainA, true }, { velqo::guiSize, 2 } }, 2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto configuration = makeTree (velqo::pluginConfiguration, c.stored);
        // No upgrade touches this property, so it shows that unrelated settings survive.
        configuration.setProperty (velqo::activePatch, 1, nullptr);

        ASSERT_TRUE (upgradePluginConfiguration (configuration));
        EXPECT_EQ (static_cast<int> (configuration[velqo::version]), 6);
        EXPECT_EQ (configuration[velqo::guiSize], c.expectedGuiSize);
        // One switch left over makes this true, so an expected false demands that both are gone.
        EXPECT_EQ (configuration.hasProperty (velqo::sideChainA) || configuration.hasProperty (velqo::sideChainB), c.sideChainsRemain);
        EXPECT_EQ (static_cast<int> (configuration[velqo::activePatch]), 1);
    }
}

TEST (ConfigurationUpgrade, AnUpToDateConfigurationNotifiesNoOne)
{
    struct Counter : juce::ValueTree::Listener
    {
        int changes = 0;
        // A ValueTree does not call its listeners when a property is set to an equal value of the
        // same type, so a count above 0 means a real change.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    };

    auto configuration = makeTree (velqo::pluginConfiguration, { { velqo::version, 6 }, { velqo::guiSize, 1.5 } });
    Counter counter;
    // Added once the tree is filled, so setting it up is not counted.
    configuration.addListener (&counter);
    ASSERT_TRUE (upgradePluginConfiguration (configuration));
    EXPECT_EQ (counter.changes, 0);
    // The tree keeps a plain pointer to the listener, and counter is destroyed before
    // configuration, so it has to be taken off first.
    configuration.removeListener (&counter);
}
