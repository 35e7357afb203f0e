#pragma once

#include "core/processor/ParameterManager.h"

namespace velqo::utilities
{
/** Typed reading of a product's parameters by its own enumeration: the
    parameter objects, and the plain, modulated values the parameter manager
    computed for the current block. Bind it once the base has built the
    manager. */
template <typename Enum>
class ParameterAccessor
{
public:
    /** The parameter object; the enumerator must be one of the product's. */
    NormalisedAudioParameter& getParameter (Enum parameter) const noexcept
    {
        auto* found = manager->getParameter (static_cast<int> (parameter));
        jassert (found != nullptr);
        return *found;
    }

protected:
    void bindParameterManager (ParameterManager& parameterManager) noexcept { manager = &parameterManager; }

    /** The plain, modulated value of this block. [audio thread] */
    float getValue (Enum parameter) const noexcept { return manager->getFloat (static_cast<int> (parameter)); }
    /** Switches and solos count as on from 0.5. */
    bool isOn (Enum parameter) const noexcept { return getValue (parameter) >= 0.5f; }
    /** Choices round to the nearest whole number. */
    int getChoice (Enum parameter) const noexcept { return manager->getInt (static_cast<int> (parameter)); }

private:
    ParameterManager* manager = nullptr;
};
} // namespace velqo::utilities
