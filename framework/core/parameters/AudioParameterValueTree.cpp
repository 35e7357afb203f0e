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
    hostState.parameters.state.appendChild (internalState.parameters.state, nullptr);
}

AudioParameterValueTree::~AudioParameterValueTree() = default;

/** Writes the parameters' values into the state's tree, as JUCE's own timer
    does, but under the state lock. Belongs to the message thread: a state
    that goes elsewhere detaches it and hands it over there, as a callback may
    be running. */
class AudioParameterValueTree::LockedParameterState::Flusher final : private juce::Timer
{
public:
    static constexpr int intervalMs = 100;

    explicit Flusher (juce::AudioProcessorValueTreeState& stateIn) : state (&stateIn) {}

    ~Flusher() override { stopTimer(); }

    /** [any thread] */
    void start() noexcept { startTimer (intervalMs); }

    /** Returns once no callback writes, and none will. [any thread] */
    void detach()
    {
        const ScopedStateLock lock;
        state = nullptr;
        stopTimer();
    }

private:
    void timerCallback() override
    {
        const ScopedStateLock lock;

        // JUCE's own flush, reachable only through the copy: it writes only
        // the values that changed, and keeps a parameter from taking back the
        // value written while a host thread moved it meanwhile.
        if (state != nullptr)
            state->copyState();
    }

    juce::AudioProcessorValueTreeState* state;
};

AudioParameterValueTree::LockedParameterState::LockedParameterState (
    juce::AudioProcessor& processor,
    juce::UndoManager* undoManager,
    const juce::Identifier& treeType,
    juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : parameters (processor, undoManager, treeType, std::move (layout)),
      flusher (std::make_shared<Flusher> (parameters))
{
    // JUCE's timer is a private base of its state, started in its
    // constructor; only this cast reaches it. Its first callback is due in
    // 100 ms, long after this.
    ((juce::Timer&) parameters).stopTimer();

    // On the message thread no callback can come before the owner is built.
    if (juce::MessageManager::existsAndIsCurrentThread())
        startFlushing();
}

AudioParameterValueTree::LockedParameterState::~LockedParameterState()
{
    flusher->detach();

    if (juce::MessageManager::existsAndIsCurrentThread())
        flusher.reset();
    else
        juce::MessageManager::callAsync ([gone = std::move (flusher)] {});
}

void AudioParameterValueTree::LockedParameterState::startFlushing() noexcept
{
    // Once only: a second start from another thread would race the timer's
    // own bookkeeping on the message thread.
    if (! flushing.exchange (true))
        flusher->start();
}

juce::ValueTree AudioParameterValueTree::copyState()
{
    // The host state only flushes its own parameters; the internal tree is part
    // of the copy, so bring its values up to date first.
    internalState.parameters.copyState();
    return hostState.parameters.copyState();
}

juce::AudioProcessorValueTreeState& AudioParameterValueTree::getStateForParameter (const juce::String& id)
{
    return treeOfParameter.at (id) == internalTree ? internalState.parameters : hostState.parameters;
}

juce::AudioProcessorValueTreeState& AudioParameterValueTree::findStateForParameter (const juce::String& id) noexcept
{
    const auto found = treeOfParameter.find (id);
    return found != treeOfParameter.end() && found->second == internalTree ? internalState.parameters
                                                                           : hostState.parameters;
}

NormalisedAudioParameter* AudioParameterValueTree::getParameter (const juce::String& id) const
{
    auto* parameter = hostState.parameters.getParameter (id);

    if (parameter == nullptr)
        parameter = internalState.parameters.getParameter (id);

    return dynamic_cast<NormalisedAudioParameter*> (parameter);
}
} // namespace velqo::utilities
