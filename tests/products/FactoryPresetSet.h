#pragma once

// Included by a spectral product's unit tests: the set of factory presets it
// embeds, in the order, names and categories the product ships them with.

#include "common/presets/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace velqo::test
{
/** One category of the preset menu: its order, name and release. */
struct ExpectedCategory
{
    int order;
    const char* name;
    const char* version;
};

/** One preset: its display name and its category's order. */
struct ExpectedPreset
{
    const char* displayName;
    int order;
};

/** The root element of the embedded document at an index. */
inline std::unique_ptr<juce::XmlElement> parseFactoryPreset (int index)
{
    const auto [data, size] = getFactoryPresetData (index);
    return data != nullptr ? juce::parseXML (juce::String::fromUTF8 (data, static_cast<int> (size))) : nullptr;
}

/** Every embedded document in index order: the product's name, "user", the
    expected display name and category (order, name, release). */
inline void expectFactoryPresetSet (const char* product, const std::vector<ExpectedCategory>& categories,
                                    const std::vector<ExpectedPreset>& presets)
{
    std::map<int, ExpectedCategory> byOrder;
    for (const auto& category : categories)
        byOrder.emplace (category.order, category);

    ASSERT_EQ (getNumFactoryPresets(), static_cast<int> (presets.size()));

    for (size_t index = 0; index < presets.size(); ++index)
    {
        const auto document = parseFactoryPreset (static_cast<int> (index));
        ASSERT_NE (document, nullptr) << index;
        ASSERT_TRUE (document->hasTagName ("velqoPatch")) << index;

        const auto& expected = presets[index];
        const auto& category = byOrder.at (expected.order);
        EXPECT_EQ (document->getStringAttribute ("displayName"), expected.displayName) << index;
        EXPECT_EQ (document->getStringAttribute ("name"), product) << index;
        EXPECT_EQ (document->getStringAttribute ("presetCategory"), "user") << expected.displayName;
        EXPECT_EQ (document->getIntAttribute ("subCatOrder"), category.order) << expected.displayName;
        EXPECT_EQ (document->getStringAttribute ("subCategory"), category.name) << expected.displayName;
        EXPECT_EQ (document->getStringAttribute ("version"), category.version) << expected.displayName;
    }
}
} // namespace velqo::test
