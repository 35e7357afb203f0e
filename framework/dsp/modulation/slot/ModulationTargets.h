#pragma once

#include "core/parameters/NormalisedAudioParameter.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace velqo::dsp::modulation
{
/** The parameters that modulation slots may route to, by index and id: the
    parameter manager's list, which the slots read to turn an id into the row
    of their routing matrix and to find their amount parameter.

    Filled on the message thread before any slot is built and never changed
    afterwards, so any thread may read it then. */
class ModulationTargets
{
public:
    ModulationTargets() = default;

    /** Appends a parameter under its id; its index is the number added
        before it. The parameter may be null (a target nothing can modulate). */
    void add (const juce::String& id, velqo::utilities::NormalisedAudioParameter* parameter);

    int size() const noexcept { return static_cast<int> (parameters.size()); }

    /** The index of an id (case-sensitive), -1 when it is not listed. */
    int indexOf (const juce::String& id) const noexcept { return ids.indexOf (id); }

    /** The parameter at an index; null outside the list. */
    velqo::utilities::NormalisedAudioParameter* getParameter (int index) const noexcept;

    /** The parameter with an id; null when the id is not listed. */
    velqo::utilities::NormalisedAudioParameter* getParameter (const juce::String& id) const noexcept;

    const juce::StringArray& getIds() const noexcept { return ids; }

private:
    juce::StringArray ids;
    std::vector<velqo::utilities::NormalisedAudioParameter*> parameters;

    JUCE_DECLARE_NON_COPYABLE (ModulationTargets)
};
} // namespace velqo::dsp::modulation
