/*
 * Pins down the mapping from a stored number to a size, its scale and its label, and the order of
 * the size menu. Stored numbers do not follow the scale, which is why the menu needs an order of
 * its own.
 */
#include "editor/GUISize.h"

#include <gtest/gtest.h>

namespace velqo::gui
{
namespace
{
struct SizeCase
{
    int value;
    GUISize size;
    float scale;
    const char* label;
};

TEST (GUISize, StoredValuesGiveTheirScaleAndLabel)
{
    // The last two rows lie outside 0 to 4 and fall back to Standard. Labels are compared exactly,
    // including the leading space of " Huge".
    const SizeCase cases[] {
        { 0, GUISize::Standard, 1.0f, "Standard" },
        { 1, GUISize::Huge, 2.0f, " Huge" },
        { 2, GUISize::Tiny, 0.5f, "Tiny" },
        { 3, GUISize::Large, 1.5f, "Large" },
        { 4, GUISize::Small, 0.7f, "Small" },
        { 5, GUISize::Standard, 1.0f, "Standard" },
        { -1, GUISize::Standard, 1.0f, "Standard" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto size = guiSizeFromValue (c.value);
        EXPECT_EQ (size, c.size);
        EXPECT_FLOAT_EQ (getScale (size), c.scale);
        EXPECT_EQ (getLabel (size), juce::String (c.label));
    }
}

TEST (GUISize, MenuListsSmallestFirst)
{
    // Each neighbouring pair must grow strictly, so a size listed twice fails too.
    for (std::size_t i = 1; i < guiSizeMenuOrder.size(); ++i)
        EXPECT_LT (getScale (guiSizeMenuOrder[i - 1]), getScale (guiSizeMenuOrder[i]));
}
} // namespace
} // namespace velqo::gui
