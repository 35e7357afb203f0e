/*
 * Builds a product's parameter layout by passing each parameter through one private helper, which
 * records its id and moves it into the host or internal list. The float, choice and bool builders
 * differ only in the ValueRange they make, and reach that helper by way of the host function.
 * Bypass is a bool parameter with a fixed id.
 */
#include "core/parameters/AudioParameterLayout.h"

namespace velqo::utilities
{
namespace
{
    // Templated on the parameter type so that the caller gets back a reference of the type it
    // passed in, although the list stores the parameters in a common form.
    template <typename Parameter>
    Parameter& addTo (juce::AudioProcessorValueTreeState::ParameterLayout& list,
                      std::map<juce::String, int>& treeOfParameter,
                      std::unique_ptr<Parameter> parameter,
                      ParameterTree tree)
    {
        jassert (parameter != nullptr);

        // A second parameter with the same id would shadow the first in the states.
        jassert (treeOfParameter.find (parameter->paramID) == treeOfParameter.end());

        // The reference is taken and the id recorded before the move, since the pointer is null
        // afterwards. The reference stays valid because only ownership moves, not the object
        // itself.
        auto& added = *parameter;
        treeOfParameter[added.paramID] = tree;
        list.add (std::move (parameter));
        return added;
    }

    // The name goes to the parameter here and is also given to the ValueRange by the callers, so a
    // rename must reach both.
    NormalisedAudioParameter& addRanged (AudioParameterLayout& layout,
                                         const juce::String& id,
                                         const juce::String& name,
                                         ValueRange range)
    {
        return addHostParameter (layout, std::make_unique<NormalisedAudioParameter> (id, name, std::move (range)));
    }
} // namespace

NormalisedAudioParameter& addHostParameter (AudioParameterLayout& layout,
                                            std::unique_ptr<NormalisedAudioParameter> parameter)
{
    return addTo (layout.hostParameters, layout.treeOfParameter, std::move (parameter), hostTree);
}

// Takes any ranged parameter, unlike the host list. AudioParameterValueTree::getParameter casts to
// NormalisedAudioParameter, so an internal parameter of another type comes back from it as
// nullptr.
juce::RangedAudioParameter& addInternalParameter (AudioParameterLayout& layout,
                                                  std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    return addTo (layout.internalParameters, layout.treeOfParameter, std::move (parameter), internalTree);
}

NormalisedAudioParameter& addFloatParameter (AudioParameterLayout& layout,
                                             const juce::String& id,
                                             const juce::String& name,
                                             juce::NormalisableRange<float> range,
                                             float defaultValue,
                                             const juce::String& label)
{
    return addRanged (layout, id, name, ValueRange (defaultValue, name, label, std::move (range)));
}

NormalisedAudioParameter& addChoiceParameter (AudioParameterLayout& layout,
                                              const juce::String& id,
                                              const juce::String& name,
                                              juce::StringArray choices,
                                              int defaultIndex,
                                              const juce::String& label)
{
    // Fewer than two choices leave no range to normalise over.
    jassert (choices.size() >= 2);

    // The values are the choice indices: three choices give 0 to 2 in steps of 1, and the skew of
    // 1 keeps them evenly spaced, with index 1 at the midpoint.
    const juce::NormalisableRange<float> range (0.0f, static_cast<float> (choices.size() - 1), 1.0f, 1.0f);
    // The default is a zero-based index, passed on as a plain range value; the choices are moved
    // last, after their size has been used.
    return addRanged (layout, id, name, ValueRange (static_cast<float> (defaultIndex), name, label, range, std::move (choices)));
}

NormalisedAudioParameter& addBoolParameter (AudioParameterLayout& layout,
                                            const juce::String& id,
                                            const juce::String& name,
                                            bool defaultValue,
                                            const juce::String& label)
{
    // With an interval of 1 the only legal values are 0 for false and 1 for true.
    const juce::NormalisableRange<float> range (0.0f, 1.0f, 1.0f);
    return addRanged (layout, id, name, ValueRange (defaultValue ? 1.0f : 0.0f, name, label, range));
}

NormalisedAudioParameter& addBypassParameter (AudioParameterLayout& layout, juce::String name, juce::String label)
{
    // A product may change the name and label but not the id, so code must find the switch by its
    // id.
    return addBoolParameter (layout, bypassParameterId, name, false, label);
}

juce::StringArray withBypassId (juce::StringArray ids)
{
    // Works on the by-value copy, so the caller's list is untouched. Nothing checks for an
    // existing entry: applying this twice lists the id twice.
    ids.add (bypassParameterId);
    return ids;
}
} // namespace velqo::utilities
