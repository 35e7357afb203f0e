/*
 * Describes the product under test to the shared preset tests and adds one check on a stored
 * program. The check loads the program through the hosted plug-in, then compares three levels
 * twice: as numbers in the saved state and as the text the host gets.
 */
#include "products/HostedPlugin.h"
#include "products/PresetExpectations.h"

const velqo::test::PresetProduct& velqo::test::getPresetProduct()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const PresetProduct product { bundleOfBinary (VELQO_PRODUCT_BINARY), juce::File (VELQO_PRESET_TABLE), {}, {}, false, true, {} };
    return product;
}

#include "products/FactoryPresetHostTest.h"

using velqo::test::FactoryPresetSet;

// The matching presets keep the levels they were made with, as stored and as
// the host shows them.
TEST_F (FactoryPresetSet, TheMatchingLevelsAreAsMade)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (loadProgram (*plugin, "Explore | Sweeping"));

    const auto state = velqo::test::readPluginState (*plugin);
    const auto& parameters = *velqo::test::getActiveParameters (*state);

    for (const auto& [id, stored, shown] : { std::tuple { "InputLevel", 0.2412835, "-10.46" }, std::tuple { "SidechainLevel", 0.2465620, "-10.18" },
                                             std::tuple { "OutputLevel", 0.6225865, "3.56" } })
    {
        // A missing id would give a null child here, so each listed id must be in the active
        // parameters.
        const auto value = parameters.getChildByAttribute ("id", id)->getDoubleAttribute ("value");
        // The tolerance is half a unit of the seventh decimal, so every digit written in the table
        // counts.
        EXPECT_NEAR (value, stored, 5.0e-8) << id;
        EXPECT_EQ (velqo::test::findParameterById (*plugin, id)->getText (static_cast<float> (value), 100), shown) << id;
    }
}
