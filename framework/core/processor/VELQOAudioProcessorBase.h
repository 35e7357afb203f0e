#pragma once

#include "core/parameters/AudioParameterLayout.h"
#include "core/parameters/AudioParameterValueTree.h"
#include "core/parameters/NormalisedAudioParameter.h"
#include "core/parameters/ValueAttachment.h"
#include "core/processor/GainRamp.h"
#include "core/processor/ParameterManager.h"
#include "core/processor/StateManager.h"
#include "core/update/UpdateChecker.h"
#include "core/transport/TransportState.h"
#include "dsp/analysis/SpectrumAnalyser.h"
#include "dsp/mixer/LatencyCompensatedMixer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velqo
{
/** What tells one product from another in the shared base. */
struct ProductIdentity
{
    juce::String name;
    juce::String version;
    bool acceptsMidi = false;
    bool producesMidi = false;
};

/** The audio processor every product derives from. It owns one of everything
    that belongs to a plug-in instance, runs the audio road (gains, dry/wet mix,
    limiter, level monitors) around the product's hooks, and answers the host.

    Products are created through LiveProcessor (see LiveInstances.h), which
    lists them among the live instances once they are complete. */
class VELQOAudioProcessorBase : public juce::AudioProcessor
{
public:
    using AddProductState = utilities::StateManager::ProductStateHook;
    using UpgradeProductState = utilities::StateManager::UpgradeHook;
    using CarryLiveSettings = utilities::StateManager::PresetMergeHook;

    /** Every product declares the same four buses. */
    static BusesProperties makeBusesProperties();

    /** [message thread] */
    VELQOAudioProcessorBase (ProductIdentity identity,
                             utilities::AudioParameterLayout layout,
                             juce::StringArray parameterIds,
                             AddProductState addProductState,
                             UpgradeProductState upgradeProductState,
                             CarryLiveSettings carryLiveSettings,
                             juce::StringArray macroIds,
                             juce::StringArray modulatorAmountIds,
                             std::optional<juce::String> bypassModulationId,
                             std::optional<juce::String> globalModulationAmountId,
                             std::optional<juce::Identifier> holdModulationId,
                             const BusesProperties& buses);

    ~VELQOAudioProcessorBase() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    /** Stops every notification of the host until the next preparation:
        hosts tear instances down from here on. */
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return identity.acceptsMidi; }
    bool producesMidi() const override { return identity.producesMidi; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    bool hasEditor() const override { return true; }

    /** The programs are the state manager's presets. The state and program
        calls may come from any host thread: they hold the state lock, never
        the message thread. JUCE's host asks for the current program from its
        audio thread, so off the message thread that is the last one seen.
        Off the message thread a name comes from a copy of all of them, taken
        again whenever a host asks for the first. */
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int programIndex) override;
    const juce::String getProgramName (int programIndex) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** May arrive on any thread. */
    void memoryWarningReceived() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Product hooks.

    /** Called at the end of every preparation: size the DSP for the new format.
        Each flag says whether that value changed since the last preparation. */
    virtual void prepareResources (bool sampleRateChanged, bool blockSizeChanged,
                                   bool inputsChanged, bool outputsChanged) = 0;
    virtual bool hasReleasableMemory() = 0;
    virtual bool releaseMemory() = 0;
    /** [audio thread] Reads parameters, feeds the DSP, sets gains, mix and clip mode. */
    virtual void updateParameters() = 0;
    /** [audio thread] Processes the main block in place. */
    virtual void processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer& midi) = 0;
    /** [audio thread] Runs instead of processAudio while bypassed and fully dry. */
    virtual void processAudioBypassed() {}
    virtual int getWetLatencySamples() { return 0; }
    virtual void getFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets) { juce::ignoreUnused (presets); }
    /** Whether every factory document is known to load (the product's own
        tests load each one): the preset list then takes them from their root
        elements, and a document is read and upgraded when first used. */
    virtual bool areFactoryPresetsVerified() const { return false; }
    /** Whether the framework's "Default" preset, the patch the instance
        starts with, is listed first. */
    virtual bool offersDefaultPreset() const { return true; }

    //==============================================================================
    /** Gain targets, linear. [audio thread, from updateParameters] */
    void setInputGain (float gain) noexcept { inputGain = gain; }
    void setOutputGain (float gain) noexcept { outputGain = gain; }

    /** The view of bus 0 of a host buffer, on the side with more channels;
        empty when the buffer has fewer channels than the main buses need. */
    juce::AudioBuffer<float> getMainBusBlock (juce::AudioBuffer<float>& hostBuffer) const noexcept;

    /** Level 0..1 (and above at overload) of analyser 0 input, 1 side chain A,
        2 side chain B, 3 output; 0 for any other index. [any thread] */
    float getSignalLevel (int analyserIndex) const noexcept;

    /** The analysis frame of one analyser; empty for an index outside 0..3.
        [audio thread] */
    juce::dsp::AudioBlock<float> getAnalysisFrame (int analyserIndex) noexcept;

    /** Delays the dry signal by the wet path's latency at once, and reports
        the latency to the host from the message thread soon after. [any thread] */
    void setLatency (int samples);

    //==============================================================================
    // Host services.

    /** Queues a text for the editor to show; the oldest goes beyond ten. [any thread] */
    void pushUserMessage (const juce::String& text);
    /** The oldest queued text, if any. [any thread] */
    std::optional<juce::String> popUserMessage();

    /** Tells the host that the state changed, so that it marks the project as
        modified: the hidden parameter moves, at most once a millisecond in the
        whole library. False when another nudge took this millisecond.
        [message thread] */
    bool notifyHostOfStateChange (const ChangeDetails& details);

    /** Has the host told of a change soon, from the message thread, while it
        may be called; nothing while a host call is in progress, since the
        host made that change itself. [any thread but the audio thread] */
    void requestHostNotification (const ChangeDetails& details);

    /** Runs the message-thread tasks at once (tempo, modification test,
        notifications). [message thread] For tests. */
    void runMessageThreadTasksForTesting();

    /** Keeps the parameter out of preset loads while the lock value is true.
        The lock joins getParameterLocks under the parameter's display name. */
    void bindParameterLock (std::pair<juce::String, juce::Value> binding);

    /** The locks the product bound, in binding order, for the editor's header
        and settings menu: each parameter's display name (its id when the
        layout has no such parameter) and its lock value, a bool of the
        global settings. Empty for a product without locks. [message thread] */
    using ParameterLocks = std::vector<std::pair<juce::String, juce::Value>>;
    const ParameterLocks& getParameterLocks() const noexcept { return parameterLocks; }

    /** The OpenGL setting that applies in this host. */
    static juce::Value getOpenGLEnabledValue (const juce::ValueTree& state, const juce::PluginHostType& host);

    /** The product's child of the live parameter tree with that type, made by
        the function (when given) if missing; invalid otherwise. */
    juce::ValueTree getOrCreateStateChild (const juce::Identifier& type, std::function<juce::ValueTree()> create = {});

    static std::unique_ptr<utilities::ValueAttachment> makeValueAttachment (juce::Value source);

    /** The wall-clock time in milliseconds since 1970 that the host nudge and
        the update check go by. [any thread] */
    static juce::int64 getCurrentTimeMillis();
    /** Replaces that clock; nullptr restores the system's. For tests. */
    static void setClockForTesting (juce::int64 (*clock)());

    /** Every live processor of the library, in creation order; the list is
        locked during the calls. */
    static void forEachInstance (const std::function<void (VELQOAudioProcessorBase*)>& function);
    static int getNumInstances();


    bool isBypassed() const noexcept;
    float getInputPeak() const noexcept { return inputPeak.load (std::memory_order_relaxed); }
    float getOutputPeak() const noexcept { return outputPeak.load (std::memory_order_relaxed); }

    /** The last tempo the host gave, 0 while it never gave one. [any thread] */
    double getLastHostTempo() const noexcept { return transport.getLastHostBPM(); }

    juce::ValueTree& getStateTree() noexcept { return state; }
    utilities::StateManager& getStateManager() noexcept { return *stateManager; }
    utilities::UpdateChecker& getUpdateChecker() noexcept { return *updateChecker; }
    /** The modulation routing; products call its updateModulation from updateParameters. */
    utilities::ParameterManager& getParameterManager() noexcept { return *parameterManager; }
    /** The same, or null while the base is still being built. */
    utilities::ParameterManager* findParameterManager() noexcept { return parameterManager.get(); }
    utilities::TransportState& getTransportState() noexcept { return transport; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    const juce::PluginHostType& getPluginHostType() const noexcept { return hostType; }
    utilities::AudioParameterValueTree& getAudioParameterValueTree() noexcept { return *parameterValueTree; }
    utilities::NormalisedAudioParameter& getInternalParameter() noexcept { return *internalParameter; }
    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }

    double getSampleRateValue() const noexcept { return sampleRate.load(); }
    int getMaxBlockSize() const noexcept { return maxBlockSize.load(); }
    int getNumMainInputChannels() const noexcept { return numInputChannels.load(); }
    int getNumMainOutputChannels() const noexcept { return numOutputChannels.load(); }
    int getCurrentBlockSize() const noexcept { return currentBlockSize.load(); }

protected:
    /** Called by LiveProcessor once the product is complete, and before it is
        destroyed. [message thread] */
    void joinLiveInstances();
    void leaveLiveInstances();

    template <typename>
    friend class LiveProcessor;

    /** The side chains of the block being processed: copies of input buses 1
        and 2, made before the main block is touched. [audio thread] */
    const juce::AudioBuffer<float>& getSideChainA() const noexcept { return sideChainA; }
    const juce::AudioBuffer<float>& getSideChainB() const noexcept { return sideChainB; }
    juce::MidiBuffer* getCurrentMidi() const noexcept { return currentMidi; }

    float mix = 1.0f;       ///< wet share, 0 dry .. 1 wet [audio thread]
    bool softClip = false;  ///< limiter mode [audio thread]

private:
    class MessageThreadTasks;

    void exposeSideChains (const juce::AudioBuffer<float>& hostBuffer, bool mainBlockValid) noexcept;
    void fillMissingMainChannels (juce::AudioBuffer<float>& mainBlock) const noexcept;
    void startBlock (juce::AudioBuffer<float>& hostBuffer, juce::MidiBuffer& midi) noexcept;
    void updateTransport (int numSamples) noexcept;
    void feedInputAnalysers (const juce::AudioBuffer<float>& mainBlock) noexcept;
    void applyInputGain (juce::AudioBuffer<float>& mainBlock, float target) noexcept;
    void applyOutputGain (juce::AudioBuffer<float>& mainBlock, float target) noexcept;
    void applyOutputLimiter (juce::AudioBuffer<float>& mainBlock, bool soft) noexcept;
    void initParameterForLocking (utilities::ValueAttachment& attachment, const juce::var& id);
    void publishHostTempo();
    int refreshCurrentProgram();
    void runMessageThreadTasks (bool hostMayBeCalled);
    void prepareUnderStateLock (double sampleRate, int maximumBlockSize);

    ProductIdentity identity;
    juce::StringArray parameterIds;
    juce::ValueTree state;

    // Declared before everything that keeps a pointer to it.
    juce::UndoManager undoManager;
    std::unique_ptr<utilities::AudioParameterValueTree> parameterValueTree;
    juce::PluginHostType hostType;
    utilities::TransportState transport;
    std::unique_ptr<utilities::StateManager> stateManager;
    std::unique_ptr<utilities::UpdateChecker> updateChecker;
    std::unique_ptr<utilities::ParameterManager> parameterManager;

    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> maxBlockSize { 0 };
    std::atomic<int> numInputChannels { 0 };
    std::atomic<int> numOutputChannels { 0 };
    std::atomic<int> currentBlockSize { 0 };
    juce::MidiBuffer* currentMidi = nullptr;

    juce::AudioBuffer<float> sideChainStorageA, sideChainStorageB;
    juce::AudioBuffer<float> sideChainA, sideChainB;

    utilities::NormalisedAudioParameter* bypassParameter = nullptr;
    utilities::NormalisedAudioParameter* internalParameter = nullptr;

    GainRamp inputGainRamp, outputGainRamp;
    float inputGain = 1.0f, outputGain = 1.0f;
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    dsp::LatencyCompensatedMixer mixer;
    std::array<std::unique_ptr<dsp::SpectrumAnalyser>, 4> analysers;

    std::vector<std::pair<juce::String, juce::Value>> lockBindings;
    ParameterLocks parameterLocks;
    std::vector<std::unique_ptr<utilities::ValueAttachment>> lockAttachments;
    std::unique_ptr<utilities::ValueAttachment> mixLockAttachment, sideChainLevelLockAttachment;

    std::mutex userMessageMutex;
    std::deque<juce::String> userMessages;

    std::shared_ptr<MessageThreadTasks> messageThreadTasks;
    std::atomic<int> currentProgram { 0 };
    juce::CriticalSection programNamesLock;
    juce::StringArray programNames;
    std::atomic<int> hostCallDepth { 0 };
    std::atomic<int> pendingNotifications { 0 };
    std::atomic<int> latencyToReport { -1 };
    bool listed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VELQOAudioProcessorBase)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELQOAudioProcessorBase)
};
} // namespace velqo
