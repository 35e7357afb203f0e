#pragma once

#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/NormalisedAudioParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>

namespace velqo::utilities
{
/** The processor's parameters in two value-tree states: the host parameters
    on the real processor, and the internal ones on a private dummy processor
    so that the host never sees them. The internal state's tree is the last
    child of the host state's tree. [message thread] */
class AudioParameterValueTree
{
public:
    /** A processor that does nothing; it only owns the internal parameters. */
    class DummyAudioProcessor final : public juce::AudioProcessor
    {
    public:
        DummyAudioProcessor() = default;

        const juce::String getName() const override { return "dummyAudioProcessor"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DummyAudioProcessor)
    };

    /** JUCE's parameter state, with the writing of the parameters' values
        into its tree done under the state lock by a timer of its own: hosts
        read and write the same tree from their own threads. JUCE's timer,
        which writes without that lock, is stopped as soon as it is built. */
    class LockedParameterState
    {
    public:
        LockedParameterState (juce::AudioProcessor& processor,
                              juce::UndoManager* undoManager,
                              const juce::Identifier& treeType,
                              juce::AudioProcessorValueTreeState::ParameterLayout layout);

        ~LockedParameterState();

        /** A host may still be building the processor on another thread
            than the message thread: a state built there writes nothing until
            this is called. Built on the message thread, it writes from the
            start. [any thread] */
        void startFlushing() noexcept;

        juce::AudioProcessorValueTreeState parameters;

    private:
        class Flusher;
        std::shared_ptr<Flusher> flusher;
        std::atomic<bool> flushing { false };

        JUCE_DECLARE_NON_COPYABLE (LockedParameterState)
    };

    /** Hands the layout's host parameters to the processor and its internal
        ones to the dummy processor. */
    AudioParameterValueTree (juce::AudioProcessor& processor,
                             juce::UndoManager* undoManager,
                             const juce::Identifier& hostTreeType,
                             AudioParameterLayout layout);

    ~AudioParameterValueTree();

    /** The host state's tree, the internal tree included. */
    juce::ValueTree getState() const { return hostState.parameters.state; }
    juce::UndoManager* getUndoManager() const noexcept { return hostState.parameters.undoManager; }

    /** Flushes every parameter's value into the tree, then returns a deep copy. */
    juce::ValueTree copyState();

    /** Lets both states' timers write the parameters' values into the trees,
        once the processor is complete. [any thread] */
    void startFlushing() noexcept
    {
        hostState.startFlushing();
        internalState.startFlushing();
    }

    /** The state that holds a parameter of the layout.
        @throws std::out_of_range for an id the layout never registered. */
    juce::AudioProcessorValueTreeState& getStateForParameter (const juce::String& id);

    /** As getStateForParameter, without throwing: for an id the layout never
        registered, the host state, which holds no such parameter, so that a
        widget attached through it stays unattached. What editors use. */
    juce::AudioProcessorValueTreeState& findStateForParameter (const juce::String& id) noexcept;

    /** The normalised parameter with this id in either state; nullptr when
        there is none. */
    NormalisedAudioParameter* getParameter (const juce::String& id) const;

    juce::AudioProcessorValueTreeState& getHostState() noexcept { return hostState.parameters; }
    juce::AudioProcessorValueTreeState& getInternalState() noexcept { return internalState.parameters; }

private:
    DummyAudioProcessor dummyProcessor;
    LockedParameterState hostState;
    LockedParameterState internalState;
    std::map<juce::String, int> treeOfParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioParameterValueTree)
};
} // namespace velqo::utilities
