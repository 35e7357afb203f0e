/*
 * Keeps ids and parameter pointers in two parallel lists, so that an index found by id also
 * selects the parameter.
 */
#include "dsp/modulation/slot/ModulationTargets.h"

namespace velqo::dsp::modulation
{
void ModulationTargets::add (const juce::String& id, velqo::utilities::NormalisedAudioParameter* parameter)
{
    ids.add (id);
    parameters.push_back (parameter);
}

velqo::utilities::NormalisedAudioParameter* ModulationTargets::getParameter (int index) const noexcept
{
    // This also catches the -1 that indexOf() gives for an unknown id.
    if (index < 0 || index >= size())
        return nullptr;

    return parameters[static_cast<size_t> (index)];
}

velqo::utilities::NormalisedAudioParameter* ModulationTargets::getParameter (const juce::String& id) const noexcept
{
    return getParameter (indexOf (id));
}
} // namespace velqo::dsp::modulation
