#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace velqo::gui
{
/** The editor sizes the settings menu offers. The values are stored in
    settings; the menu lists them in menuOrder. */
enum class GUISize
{
    Standard = 0,
    Huge = 1,
    Tiny = 2,
    Large = 3,
    Small = 4
};

/** The sizes in the order of the menu, smallest first. */
inline constexpr std::array<GUISize, 5> guiSizeMenuOrder { GUISize::Tiny, GUISize::Small, GUISize::Standard,
                                                           GUISize::Large, GUISize::Huge };

/** The size of a stored value; any value not in the table counts as Standard. */
GUISize guiSizeFromValue (int value) noexcept;

/** The scale of a size (Standard 1.0, Huge 2.0, Tiny 0.5, Large 1.5, Small 0.7). */
float getScale (GUISize size) noexcept;

/** The menu label of a size (untranslated). */
juce::String getLabel (GUISize size);
} // namespace velqo::gui
