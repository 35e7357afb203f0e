#pragma once

#include "core/transport/TempoSync.h"

#include <optional>
#include <stdexcept>

namespace velqo::utilities
{
/** How many enumerators a framework enumeration stored as an int has; its
    values run from 0 to count - 1. Specialised next to each enumeration. */
template <typename Enum> struct EnumTraits;

template <> struct EnumTraits<BPMDivision>
{
    static constexpr int count = numBPMDivisions;
};

/** The enumerator with that stored value, or nothing for a value outside
    the enumeration. */
template <typename Enum> constexpr std::optional<Enum> enumCast (int stored) noexcept
{
    if (stored < 0 || stored >= EnumTraits<Enum>::count)
        return std::nullopt;

    return static_cast<Enum> (stored);
}

/** The enumerator with that stored value.
    @throws std::runtime_error "Bad enum index" for a value outside the enumeration. */
template <typename Enum> Enum enumFromIndex (int stored)
{
    if (const auto member = enumCast<Enum> (stored))
        return *member;

    throw std::runtime_error ("Bad enum index");
}
} // namespace velqo::utilities
