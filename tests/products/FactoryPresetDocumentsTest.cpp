// Compiled into each spectral product's unit tests, with that product's
// rules: the embedded factory presets are what the source table makes today.

#include "common/presets/FactoryPresets.h"
#include "core/upgrade/StateVersion.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/generators/LFO.h"
#include "dsp/modulation/generators/Random.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "presets/FactoryPresetGenerator.h"
#include "presets/PresetValues.h"

#include <gtest/gtest.h>

namespace
{
using namespace velqo::presets;

const PresetTable& getTable()
{
    static const auto table = PresetTable::load (juce::File (VELQO_PRESET_TABLE));
    return table;
}

const std::vector<GeneratedPreset>& getGenerated()
{
    static const auto generated = generateFactoryPresets (getTable(), makeProductRules());
    return generated;
}
} // namespace

// A change of the state format, of a product's parameters or of the table
// must come with documents written anew: the build target
// <product>_presets_update writes them.
TEST (FactoryPresetDocuments, AreWhatTheTableMakesToday)
{
    const auto& generated = getGenerated();
    ASSERT_EQ (velqo::getNumFactoryPresets(), static_cast<int> (generated.size()))
        << "the documents are stale: build the target " << juce::String (VELQO_PRODUCT_NAME).toLowerCase() << "_presets_update";

    for (size_t index = 0; index < generated.size(); ++index)
    {
        const auto [data, size] = velqo::getFactoryPresetData (static_cast<int> (index));
        ASSERT_NE (data, nullptr);
        const auto& text = generated[index].text;
        EXPECT_TRUE (size == text.getSize() && std::memcmp (data, text.getData(), size) == 0)
            << generated[index].fileName << " is stale: build the target "
            << juce::String (VELQO_PRODUCT_NAME).toLowerCase() << "_presets_update";
    }

    EXPECT_EQ (velqo::getFactoryPresetData (static_cast<int> (generated.size())).first, nullptr);
    EXPECT_EQ (velqo::getFactoryPresetData (-1).first, nullptr);
}

TEST (FactoryPresetDocuments, CarryTheirCategoryAndRelease)
{
    const auto& generated = getGenerated();
    ASSERT_EQ (generated.size(), getTable().presets.size());

    for (size_t index = 0; index < generated.size(); ++index)
    {
        const auto& row = getTable().presets[index];
        const auto& document = generated[index].document;
        EXPECT_EQ (document.getProperty ("name").toString(), getTable().product);
        EXPECT_EQ (document.getProperty ("version").toString(), row.category.version) << row.name;
        EXPECT_EQ (document.getProperty ("presetCategory").toString(), "user") << row.name;
        EXPECT_EQ (document.getProperty ("subCategory").toString(), row.category.name) << row.name;
        EXPECT_EQ (static_cast<int> (document.getProperty ("subCatOrder")), row.category.order) << row.name;
        EXPECT_EQ (document.getProperty ("displayName").toString(), row.name);
    }
}

// Each document is in the layout of its release, so that loading it runs
// the framework's upgrade from there: before 2023.4 (V6) without internal
// parameters, with routes of two fields, twelve kinds and one held value;
// before 2022.3 (V4) also without the skew and smoothing of the macros.
TEST (FactoryPresetDocuments, AreInTheLayoutOfTheirRelease)
{
    using velqo::utilities::StateVersion;

    for (int index = 0; index < velqo::getNumFactoryPresets(); ++index)
    {
        const auto [data, size] = velqo::getFactoryPresetData (index);
        const auto document = juce::ValueTree::fromXml (juce::String::fromUTF8 (data, static_cast<int> (size)));
        const auto release = document.getProperty ("version").toString();
        const auto layout = release == "2023.4" ? velqo::utilities::currentStateVersion
                                                : velqo::utilities::findStateVersion (VELQO_PRODUCT_NAME, release).value();
        const auto parameters = document.getChildWithName ("parameters");
        const auto board = parameters.getChildWithName ("modulationBoard");
        const auto name = document.getProperty ("displayName").toString();

        EXPECT_EQ (parameters.getChildWithName ("internalParameters").isValid(), layout >= StateVersion::V6) << name;
        EXPECT_EQ (board.getChildWithName ("modulatorBankSwitch").isValid(), layout >= StateVersion::V7) << name;

        for (const auto& modulator : board)
        {
            if (! modulator.hasType ("modulator"))
                continue;

            const auto routes = juce::JSON::parse (modulator.getProperty ("parameters").toString());
            for (int route = 0; route < routes.size(); ++route)
                EXPECT_EQ (routes[route].size(), layout >= StateVersion::V6 ? 3 : 2) << name;

            EXPECT_EQ (static_cast<int> (modulator.getChildWithName ("kind").getProperty ("end")), layout >= StateVersion::V6 ? 13 : 12) << name;
            EXPECT_EQ (modulator.getChildWithName ("sampledOutput").isValid(), layout < StateVersion::V6) << name;
            EXPECT_EQ (modulator.hasProperty ("sampledOutputs"), layout >= StateVersion::V6) << name;
            EXPECT_EQ (modulator.getChildWithName ("macro2dx").isValid(), layout >= StateVersion::V6) << name;
            EXPECT_EQ (modulator.getChildWithName ("skewAmount").isValid(), layout >= StateVersion::V4) << name;
        }
    }
}

// A row may keep the numbers its release stored for a curve, but only numbers
// that load as the curve it draws, only for the four curves and only where
// its release stored curve values at all.
TEST (FactoryPresetDocuments, KeepOnlyStoredCurvesThatLoadAsTheRow)
{
    const auto& release = getTable().categories.front().version;
    const auto makeTable = [&release] (const juce::String& entry) {
        return PresetTable::parse ("product = " + getTable().product + "\ncategory = 1, Tried, " + release
                                   + "\n[Tried]\ncategory = Tried\n" + entry + "\n");
    };

    for (const auto* entry : { "stored curves = flat 0.999", "stored curves = (0, 0.5) (0.5, 0.5) (1, 0.5)", "stored curveE = flat 0.5" })
        EXPECT_THROW (generateFactoryPresets (makeTable (entry), makeProductRules()), TableError) << entry;
}

// The table's names of the modulation enumerations are the framework's own.
TEST (FactoryPresetDocuments, NameTheModulatorsAsTheFrameworkDoes)
{
    using namespace velqo::dsp::modulation;

    for (size_t i = 0; i < modulatorKindNames.size(); ++i)
        EXPECT_STREQ (modulatorKindNames[i], ModulatorDSP::kindNames[i]);
    for (size_t i = 0; i < lfoShapeNames.size(); ++i)
        EXPECT_STREQ (lfoShapeNames[i], LFO::shapeNames[i]);
    for (size_t i = 0; i < randomDistributionNames.size(); ++i)
        EXPECT_STREQ (randomDistributionNames[i], Random::distributionNames[i]);
    EXPECT_EQ (followerSourceNames.size(), static_cast<size_t> (numFollowerSources));
}
