/*
 * Checks a table of skin lookups against the real skin code, one test for each row. The table
 * holds rows for several products, and productResolutions() keeps those of the product being
 * built, so one source serves each product's test program. Each test loads the skins, selects the
 * skin its row names, and compares what the key resolves to with the expected image, rectangle or
 * colour. The skins are released after each test, so a row starts from a fresh load.
 */
#include "ResourceExpectations.h"

#include "gui/skins/SkinAccess.h"

#include <gtest/gtest.h>

using namespace velqo::gui;

namespace
{
/** What one key resolves to in one skin, after inheritance. */
struct Resolution
{
    const char* product;
    const char* skin;
    const char* key;
    const char* image;                                  ///< resource name, or null
    // Empty means that the row checks no rectangle, not that the key must have none.
    std::optional<juce::Rectangle<int>> bounds {};
    // Alpha, red, green, blue from the top byte down, as getARGB() returns it: 0x8F744029 has
    // alpha 0x8F.
    std::optional<juce::uint32> colour {};
};

// Members left out at the end of a row take their defaults. A colour row must therefore write
// std::nullopt for the bounds to reach the sixth member.
const Resolution resolutions[] {
    { "Tarnelo", "Default", "horizontal_slider_thumb_primary", "horizontal_slider_thumb_bright_png" },
    { "Tarnelo", "Bright", "horizontal_slider_thumb_primary", "horizontal_slider_thumb_orange_png" },
    { "Tarnelo", "Default", "knob_secondary", "yellow_knob_png" },
    { "Tarnelo", "Dark", "background", "theme_bg_dark_png" },
    { "Tarnelo", "Default", "plugin", nullptr, juce::Rectangle<int> (0, 0, 800, 332) },
    { "Tarnelo", "Bright", "header", nullptr, juce::Rectangle<int> (0, 0, 800, 32) },
    { "Tarnelo", "Default", "inactive_toggle_secondary", nullptr, std::nullopt, 0x8F744029 },
    { "Tarnelo", "Bright", "legend_active", nullptr, std::nullopt, 0xFF1AA2C0 },

    { "Vismeran", "Default", "knob_secondary", "green_knob_png" },
    { "Vismeran", "Default", "background", "theme_bg_default_png" },
    { "Vismeran", "Dark", "knob_primary", "slate_knob_png" },
    { "Vismeran", "Dark", "grid_b", "time_triplet_png" },
    { "Vismeran", "Dark", "editor_expanded", nullptr, juce::Rectangle<int> (0, 32, 800, 436) },

    { "Quillot", "Default", "step_mode", nullptr, juce::Rectangle<int> (115, 155, 24, 24) },
    { "Quillot", "Default", "grid_regular", nullptr, juce::Rectangle<int> (115, 183, 24, 23) },
    { "Quillot", "Bright", "step_mode", nullptr, juce::Rectangle<int> (115, 153, 24, 24) },
    { "Quillot", "Dark", "grid_dotted", nullptr, juce::Rectangle<int> (115, 226, 24, 24) },
    { "Quillot", "Default", "knob_secondary", "teal_knob_png" },
    { "Quillot", "Dark", "knob_tertiary", "slate_knob_png" },

    { "Ferrusk", "Default", "knob_secondary", "Neoknob_seafoam_png" },
    { "Ferrusk", "Bright", "knob_secondary", "bright_knob_png" },
    { "Ferrusk", "Default", "ferrusk", nullptr, std::nullopt, 0xFF6EF0DE },
    { "Ferrusk", "Bright", "ferrusk", nullptr, std::nullopt, 0xFF708187 },
    { "Ferrusk", "Dark", "ferrusk", nullptr, std::nullopt, 0xFF878787 },
    { "Ferrusk", "Dark", "swap", nullptr, juce::Rectangle<int> (378, 191, 22, 22) },

    { "Umbrax", "Bright", "xy_control_point", "xy_control_point_orange_png" },
    { "Umbrax", "Bright", "knob_tertiary", "bright_knob_png" },
    { "Umbrax", "Performance", "knob_row_2", "Neoknob_performance_png" },
    { "Umbrax", "Dark", "velqo_logo", "v_umbrax_png" },
    { "Umbrax", "Performance", "active_channel_button", nullptr, std::nullopt, 0xFFBF8109 },
    { "Umbrax", "Bright", "channel_control_combo_bg", nullptr, std::nullopt, 0x30444444 },
    { "Umbrax", "Dark", "xy_left", nullptr, juce::Rectangle<int> (2, 226, 242, 222) },
    { "Umbrax", "Bright", "channel_control_knob_4xH", nullptr, juce::Rectangle<int> (30, 20, 420, 35) },
};

std::vector<Resolution> productResolutions()
{
    std::vector<Resolution> own;

    // The juce::String makes == compare the text. Two plain character pointers would compare
    // addresses.
    for (const auto& resolution : resolutions)
        if (juce::String (resolution.product) == VELQO_PRODUCT_NAME)
            own.push_back (resolution);

    return own;
}

class SkinResolutionTest : public ::testing::TestWithParam<Resolution>
{
protected:
    // A fatal failure here skips the test body, but TearDown() still runs.
    void SetUp() override { ASSERT_TRUE (loadSkins().wasOk()); }
    void TearDown() override { releaseSkins(); }
};
} // namespace

TEST_P (SkinResolutionTest, ResolvesAsTheProductDocumentSays)
{
    const auto& expected = GetParam();
    // The bounds and colour checks read the current skin, so the test stops if another one was
    // selected.
    ASSERT_EQ (setSkin (expected.skin), expected.skin);
    SCOPED_TRACE (std::string (expected.skin) + " " + expected.key);

    if (expected.image != nullptr)
    {
        // Images are looked up in a skin passed explicitly, unlike bounds and colours.
        const auto skin = findSkin (expected.skin);
        ASSERT_TRUE (skin.has_value());
        const auto id = findSkinImageIndex (*skin, expected.key);
        ASSERT_TRUE (id.has_value());
        EXPECT_EQ (getResourceName (*id), expected.image);
    }

    if (expected.bounds.has_value())
    {
        // Both sides are optionals, so a key without a rectangle fails as a mismatch and nothing
        // empty is dereferenced.
        EXPECT_EQ (getOptionalSkinBounds (expected.key), expected.bounds);
    }

    if (expected.colour.has_value())
    {
        EXPECT_EQ (getSkinColour (expected.key).getARGB(), *expected.colour);
    }
}

INSTANTIATE_TEST_SUITE_P (Product, SkinResolutionTest, ::testing::ValuesIn (productResolutions()));
