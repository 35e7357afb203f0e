#pragma once

#include <array>
#include <cstddef>

namespace velqo::utilities
{
/** Tuplet type of a tempo-synced note value. The members are plain indices
    into bpmTypeFactors. */
enum class BPMType
{
    Dotted = 0,
    Regular,
    Triplet,
    FiveTuplet,
    SevenTuplet,
    NineTuplet,
    ElevenTuplet
};

/** Length of a tempo-synced note value, from four bars of 4/4 down to a
    sixty-fourth note. The members are plain indices into bpmDivisionFactors. */
enum class BPMDivision
{
    FourBars = 0,
    TwoBars,
    OneBar,
    Half,
    Quarter,
    Eighth,
    Sixteenth,
    ThirtySecond,
    SixtyFourth
};

inline constexpr int numBPMTypes = 7;
inline constexpr int numBPMDivisions = 9;

/** Length factor of each BPMType, in the order of the enumeration. */
inline constexpr std::array<double, numBPMTypes> bpmTypeFactors {
    1.5, 1.0, 2.0 / 3.0, 2.0 / 5.0, 2.0 / 7.0, 2.0 / 9.0, 2.0 / 11.0
};

/** Length of each BPMDivision in quarter notes, in the order of the enumeration. */
inline constexpr std::array<double, numBPMDivisions> bpmDivisionFactors {
    16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625
};

namespace detail
{
    template <typename Table, typename Enum>
    constexpr double lookUpFactor (const Table& table, Enum member) noexcept
    {
        // Called on the audio thread, so a member outside the table is clamped
        // rather than reported.
        const auto index = static_cast<int> (member);
        const auto last = static_cast<int> (table.size()) - 1;
        return table[static_cast<std::size_t> (index < 0 ? 0 : (index > last ? last : index))];
    }
} // namespace detail

/** The factor of a tuplet type. [any thread] */
constexpr double getBPMTypeFactor (BPMType type) noexcept
{
    return detail::lookUpFactor (bpmTypeFactors, type);
}

/** The length of a division in quarter notes. [any thread] */
constexpr double getBPMDivisionFactor (BPMDivision division) noexcept
{
    return detail::lookUpFactor (bpmDivisionFactors, division);
}

/** The length of a note value in quarter notes: type factor x division factor. */
constexpr double getNoteValueInQuarters (BPMType type, BPMDivision division) noexcept
{
    return getBPMTypeFactor (type) * getBPMDivisionFactor (division);
}
} // namespace velqo::utilities
