#pragma once

#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velqo::test
{
/** A default `modulator` element, as a new board holds it. */
inline juce::ValueTree makeDefaultModulatorTree()
{
    juce::ValueTree modulatorTree (velqo::modulator);
    dsp::modulation::createModulatorState (0, modulatorTree);
    return modulatorTree;
}

/** Writes the stored `value` of one setting of a modulator. */
inline void setStoredValue (juce::ValueTree& modulatorTree, const juce::Identifier& key, const juce::var& storedValue)
{
    modulatorTree.getChildWithName (key).setProperty (velqo::value, storedValue, nullptr);
}

/** The stored `value` of one setting of a modulator. */
inline juce::var getStoredValue (const juce::ValueTree& modulatorTree, const juce::Identifier& key)
{
    return modulatorTree.getChildWithName (key).getProperty (velqo::value);
}

/** A plain value of -1..1 as the normalised value a signed element stores. */
constexpr double storedSigned (double plainValue) noexcept
{
    return (plainValue + 1.0) / 2.0;
}
} // namespace velqo::test
