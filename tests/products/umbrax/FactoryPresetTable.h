/*
 * Holds the expected content of the factory presets as plain data, so that tests can compare what
 * a preset sends with a fixed table. The two per-channel arrays are read by the same index, and
 * two shared arrays serve the rows that use the standard controllers or centred values.
 */
#pragma once

#include <array>
#include <ostream>
#include <set>
#include <string>

namespace velqo::test
{
/** What each factory preset sends: per channel its controller and the value
    byte it sends while no modulation moves it. */
struct ExpectedPreset
{
    const char* displayName;
    const char* subCategory;
    // In each row this is the sub-category, " | " and the display name, so the three strings have
    // to be changed together.
    const char* programName;
    // Index 0 is channel 1. A controller may occur twice, as 12 and 13 do in the second row, so it
    // cannot identify a channel.
    std::array<int, 24> controllers;
    std::array<int, 24> values;
    // Counts from 1 while the arrays above count from 0: { 21, 22 } means the entries at index 20
    // and 21.
    std::set<int> modulatedChannels; // 1..24, routed from a slot that is on
    bool bypassModulation;
    const char* firstLabel;
    const char* leftPadLabel;
};

inline constexpr std::array<int, 24> standardControllers { 7, 1, 2, 12, 13, 5, 4, 70, 75, 76, 77, 78, 79, 11, 91, 92, 93, 95, 10, 8, 74, 71, 73, 72 };
inline constexpr std::array<int, 24> centredValues { 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64 };

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExpectedPreset. A failing case then shows the preset's name instead of its bytes.
inline void PrintTo (const ExpectedPreset& preset, std::ostream* stream) { *stream << preset.displayName; }

/** In the order the instance lists them (and the host's programs). */
inline const std::array<ExpectedPreset, 6> expectedPresets { {
    { "Sylenth1", "LennarDigital", "LennarDigital | Sylenth1",
      { 8, 10, 14, 12, 20, 24, 22, 15, 19, 17, 25, 29, 27, 9, 91, 92, 66, 95, 1, 5, 74, 71, 93, 94 },
      centredValues, {}, false, "Mix A", "Cutoff | Resonance" },
    { "Minitaur", "MOOG", "MOOG | Minitaur",
      { 7, 70, 71, 12, 13, 72, 65, 17, 23, 24, 25, 78, 30, 5, 22, 13, 12, 3, 15, 16, 19, 21, 28, 31 },
      { 127, 0, 127, 0, 0, 127, 0, 64, 91, 71, 127, 64, 53, 83, 88, 64, 64, 64, 127, 127, 84, 77, 45, 2 },
      {}, true, "Volume", "Cutoff | Resonance" },
    { "Blank", "Templates", "Templates | Blank", standardControllers, centredValues, {}, false, "", "" },
    { "Standard MIDI", "Templates", "Templates | Standard MIDI", standardControllers, centredValues, { 2 }, false,
      "Volume", "Cutoff | Resonance" },
    { "Umbraxphonic", "Templates", "Templates | Umbraxphonic", standardControllers,
      { 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 67, 61, 64, 64 },
      { 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 21, 22, 23, 24 }, false,
      "Volume", "Cutoff | Resonance" },
    { "Reface CS", "Yamaha", "Yamaha | Reface CS",
      { 7, 1, 78, 77, 76, 5, 4, 83, 75, 76, 77, 78, 17, 20, 73, 75, 79, 72, 81, 82, 74, 71, 18, 19 },
      { 127, 64, 0, 64, 64, 64, 64, 64, 64, 64, 64, 64, 127, 0, 0, 64, 64, 0, 33, 109, 77, 80, 35, 27 },
      { 21, 22 }, false, "Volume", "Cutoff | Resonance" },
} };
} // namespace velqo::test
