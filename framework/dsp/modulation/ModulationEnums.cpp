#include "dsp/modulation/ModulationEnums.h"

#include <cmath>
#include <stdexcept>

namespace velqo::dsp::modulation
{
std::optional<int> tryEnumIndexFromNormalised (float normalisedValue, int numMembers) noexcept
{
    if (numMembers < 1)
        return std::nullopt;

    const auto scaled = normalisedValue * static_cast<float> (numMembers - 1);

    // Checked before the conversion: a float outside int's range (or NaN)
    // cannot be converted at all. Truncation maps (-1, numMembers) onto the members.
    if (!(scaled > -1.0f && scaled < static_cast<float> (numMembers)))
        return std::nullopt;

    return static_cast<int> (scaled);
}

int enumIndexFromNormalised (float normalisedValue, int numMembers)
{
    if (const auto index = tryEnumIndexFromNormalised (normalisedValue, numMembers))
        return *index;

    throw std::runtime_error ("Bad enum index");
}

float normalisedFromEnumIndex (int index, int numMembers) noexcept
{
    if (numMembers <= 1)
        return 0.0f;

    return static_cast<float> (index) / static_cast<float> (numMembers - 1);
}
} // namespace velqo::dsp::modulation
