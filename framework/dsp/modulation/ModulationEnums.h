#pragma once

#include "core/parameters/EnumConversions.h"
#include "core/transport/TempoSync.h"

#include <optional>

namespace velqo::dsp::modulation
{
/** Member counts of the modulation enumerations. The state layout writes
    their ranges from these; each enumeration, declared with its modulator,
    specialises velqo::utilities::EnumTraits with the same count (check it
    with a static_assert there). */
inline constexpr int numModulatorKinds = 13;       // ModulatorDSP::Kind
inline constexpr int numFollowerSources = 4;       // FollowerSource
inline constexpr int numLFOShapes = 8;             // LFO::Shape
inline constexpr int numRandomDistributions = 4;   // Random::Distribution
inline constexpr int numCameraAlgorithms = 2;      // Camera::Algorithm
inline constexpr int numCustomLFOGridSizes = 15;   // CustomLFO::GridSize

/** The signal whose analysis frame a follower reads, in the order of the
    processor's four analysers. Stored in a modulator's `followerSource`. */
enum class FollowerSource
{
    Input = 0,
    SideChainA,
    SideChainB,
    Output
};

//==============================================================================
/** Stored values of the modulation enumerations.

    A member m of an enumeration of N members is stored as the normalised
    value m / (N - 1) of its ranged element (range 1..N, step 1). Reading it
    back takes index = trunc (v x (N - 1)) in single precision; an index from
    0 to N - 1 selects that member. Values a little outside 0..1 still select
    the first or last member (-0.05 x 12 truncates to 0); further out, and for
    values that are not finite, there is no member. [any thread] */

/** The member index of a stored value, or nothing when it gives no member
    (also for numMembers below 1). */
std::optional<int> tryEnumIndexFromNormalised (float normalisedValue, int numMembers) noexcept;

/** The member index of a stored value.
    @throws std::runtime_error "Bad enum index" when it gives no member. */
int enumIndexFromNormalised (float normalisedValue, int numMembers);

/** The stored value of member `index`: index / (numMembers - 1) in single
    precision, 0 for an enumeration of one member. */
float normalisedFromEnumIndex (int index, int numMembers) noexcept;

/** The member of E that a stored value selects, or nothing. */
template <typename Enum>
std::optional<Enum> tryEnumFromNormalised (float normalisedValue) noexcept
{
    if (const auto index = tryEnumIndexFromNormalised (normalisedValue, velqo::utilities::EnumTraits<Enum>::count))
        return static_cast<Enum> (*index);

    return std::nullopt;
}

/** The member of E that a stored value selects.
    @throws std::runtime_error "Bad enum index" when it selects none. */
template <typename Enum>
Enum enumFromNormalised (float normalisedValue)
{
    return velqo::utilities::enumFromIndex<Enum> (enumIndexFromNormalised (normalisedValue, velqo::utilities::EnumTraits<Enum>::count));
}

/** The stored value of a member of E. */
template <typename Enum>
float normalisedFromEnum (Enum member) noexcept
{
    return normalisedFromEnumIndex (static_cast<int> (member), velqo::utilities::EnumTraits<Enum>::count);
}
} // namespace velqo::dsp::modulation

namespace velqo::utilities
{
template <> struct EnumTraits<BPMType>
{
    static constexpr int count = numBPMTypes;
};

template <> struct EnumTraits<dsp::modulation::FollowerSource>
{
    static constexpr int count = dsp::modulation::numFollowerSources;
};
} // namespace velqo::utilities
