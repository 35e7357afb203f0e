#include "core/parameters/AudioParameterValueTree.h"

#include "core/state/StateLock.h"

namespace velqo::utilities
{
AudioParameterValueTree::AudioParameterValueTree (juce::AudioProcessor& processor,
                                                  juce::UndoManager* undoManager,
                                                  const juce::Identifier& hostTreeType,
                                                  AudioParameterLayout layout)
    : hostState (processor, undoManager, hostTreeType, std::move (layout.hostParameters)),
      internalState (dummyProcessor, undoManager, juce::Identifier ("internalParameters"), std::move (layout.internalParameters)),
      treeOfParameter (std::move (layout.treeOfParameter))
{
    hostState.state.appendChild (internalState.state, nullptr);
}

AudioParameterValueTree::~AudioParameterValueTree() = default;

void AudioParameterValueTree::LockedParameterState::timerCallback()
{
    // What JUCE's own timer does, value for value and through the same undo
    // manager, but under the state lock.
    static const juce::Identifier idKey ("id"), valueKey ("value");
    if (! flushing)
        return;

    const ScopedStateLock lock;

    for (auto child : state)
    {
        const auto* raw = getRawParameterValue (child.getProperty (idKey).toString());
        if (raw == nullptr)
            continue;

        const auto value = raw->load();

        if (const auto* stored = child.getPropertyPointer (valueKey))
        {
            if (static_cast<float> (*stored) != value)
                child.setProperty (valueKey, value, undoManager);
        }
        else
        {
            child.setProperty (valueKey, value, nullptr);
        }
    }
}

juce::ValueTree AudioParameterValueTree::copyState()
{
    // The host state only flushes its own parameters; the internal tree is part
    // of the copy, so bring its values up to date first.
    internalState.copyState();
    return hostState.copyState();
}

juce::AudioProcessorValueTreeState& AudioParameterValueTree::getStateForParameter (const juce::String& id)
{
    return treeOfParameter.at (id) == internalTree ? internalState : hostState;
}

juce::AudioProcessorValueTreeState& AudioParameterValueTree::findStateForParameter (const juce::String& id) noexcept
{
    const auto found = treeOfParameter.find (id);
    return found != treeOfParameter.end() && found->second == internalTree ? internalState : hostState;
}

NormalisedAudioParameter* AudioParameterValueTree::getParameter (const juce::String& id) const
{
    auto* parameter = hostState.getParameter (id);

    if (parameter == nullptr)
        parameter = internalState.getParameter (id);

    return dynamic_cast<NormalisedAudioParameter*> (parameter);
}
} // namespace velqo::utilities
