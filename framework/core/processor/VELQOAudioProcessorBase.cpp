#include "core/processor/VELQOAudioProcessorBase.h"

#include "core/processor/LiveInstances.h"
#include "core/update/UpdateChecker.h"
#include "core/processor/OutputLimiter.h"
#include "core/state/Identifiers.h"
#include "core/state/StateLock.h"
#include "core/state/StateTree.h"
#include "core/files/ErrorLog.h"
#include "gui/skins/SkinAccess.h"

namespace velqo
{
/** What runs on the message thread for the processor: the host tempo carried
    into the state tree, the preset-modification test after the live
    parameters changed, and the notifications for the host, which always go
    out from here.

    Hosts tear an instance down from their own thread, and a host called from
    another thread meanwhile may end up using the instance after it is gone:
    the notifications go out under a mutex that the host's own calls take to
    stop them (releaseResources, the destructor). The processor gives this
    object up when it is destroyed; its timer and message go with it on the
    message thread. */
class VELQOAudioProcessorBase::MessageThreadTasks final : private juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int intervalMs = 20;

    explicit MessageThreadTasks (VELQOAudioProcessorBase& ownerIn) : owner (&ownerIn) {}

    ~MessageThreadTasks() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    /** [any thread] */
    void start()
    {
        // The parameter states' timers write into the trees the constructors
        // were still building: they start with the tasks.
        if (owner != nullptr)
            owner->parameterValueTree->startFlushing();
        startTimer (intervalMs);
    }

    /** Runs the tasks as soon as the message thread can, not only at the next
        tick. [any thread but the audio thread: it posts a message] */
    void runSoon() { triggerAsyncUpdate(); }

    /** Whether the host may be called; while not, notifications wait. Returns
        once no notification is going out. [any thread] */
    void setHostMayBeCalled (bool may)
    {
        const std::scoped_lock lock (mutex);
        hostMayBeCalled = may;
    }

    /** The processor is going: nothing runs for it any more. Returns once
        nothing runs. [any thread] */
    void detach()
    {
        const std::scoped_lock lock (mutex);
        owner = nullptr;
        stopTimer();
    }

    /** [message thread] */
    void runNow() { run(); }

private:
    void timerCallback() override { run(); }
    void handleAsyncUpdate() override { run(); }

    void run()
    {
        const std::scoped_lock lock (mutex);

        if (owner != nullptr)
            owner->runMessageThreadTasks (hostMayBeCalled);
    }

    // Recursive: a host told something may call us back on this thread.
    // Taken before the state lock, never while it is held.
    std::recursive_mutex mutex;
    VELQOAudioProcessorBase* owner;
    bool hostMayBeCalled = true;
};

namespace
{
    constexpr int analyserSize = 1024;
    constexpr size_t maxUserMessages = 10;
    constexpr int numSideChainChannels = 2;

    // A gain moves by at most 20 per second: 0 to 1 takes 50 ms.
    constexpr double gainUnitsPerSecond = 20.0;

    const juce::String internalParameterId { "velqo_internal" };

    // Process-wide: one nudge per millisecond, whichever instance asks. The
    // value is counted in whole steps of 0.001 so that it wraps after exactly
    // 1000 nudges (adding 0.001f up drifts). Atomic, because the live tree's
    // listener runs on whichever thread changes it.
    constexpr int nudgeStepsPerCycle = 1000;
    std::atomic<int> nudgeStep { 0 };
    std::atomic<juce::int64> lastNudgeTime { 0 };

    std::atomic<juce::int64 (*)()> testClock { nullptr };

    bool isMonoOrStereo (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    }

    utilities::AudioParameterLayout withBypass (utilities::AudioParameterLayout layout)
    {
        utilities::addBypassParameter (layout, "Off", {});
        return layout;
    }

    constexpr int nonParameterStateBit = 1;
    constexpr int programBit = 2;

    /** A host call in progress on the instance, with the state lock held. */
    class HostCall
    {
    public:
        explicit HostCall (std::atomic<int>& depthIn) : depth (depthIn) { ++depth; }
        ~HostCall() { --depth; }

    private:
        utilities::ScopedStateLock lock;
        std::atomic<int>& depth;

        JUCE_DECLARE_NON_COPYABLE (HostCall)
    };
} // namespace

VELQOAudioProcessorBase::BusesProperties VELQOAudioProcessorBase::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("SideChainA", juce::AudioChannelSet::stereo(), false)
        .withInput ("SideChainB", juce::AudioChannelSet::stereo(), false);
}

VELQOAudioProcessorBase::VELQOAudioProcessorBase (ProductIdentity productIdentity,
                                                  utilities::AudioParameterLayout layout,
                                                  juce::StringArray productParameterIds,
                                                  AddProductState addProductState,
                                                  UpgradeProductState upgradeProductState,
                                                  CarryLiveSettings carryLiveSettings,
                                                  juce::StringArray macroIds,
                                                  juce::StringArray modulatorAmountIds,
                                                  std::optional<juce::String> bypassModulationId,
                                                  std::optional<juce::String> globalModulationAmountId,
                                                  std::optional<juce::Identifier> holdModulationId,
                                                  const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      identity (std::move (productIdentity)),
      parameterIds (utilities::withBypassId (std::move (productParameterIds))),
      state (utilities::createDefaultState (identity.name, identity.version)),
      parameterValueTree (std::make_unique<utilities::AudioParameterValueTree> (
          *this, &undoManager, utilities::getPatchParameters (state, 0).getType(), withBypass (std::move (layout))))
{
    // First: the state manager asks it for notifications as soon as it exists.
    messageThreadTasks = std::make_shared<MessageThreadTasks> (*this);

    stateManager = std::make_unique<utilities::StateManager> (
        *this, parameterIds, std::move (addProductState), std::move (upgradeProductState), std::move (carryLiveSettings),
        modulatorAmountIds.size());

    updateChecker = std::make_unique<utilities::UpdateChecker> (*stateManager, identity.name, identity.version);

    for (auto& analyser : analysers)
        analyser = std::make_unique<dsp::SpectrumAnalyser> (analyserSize);

    // After the analysers: the manager runs the slots once while it is built.
    parameterManager = std::make_unique<utilities::ParameterManager> (
        *this, parameterIds, macroIds, modulatorAmountIds, std::move (bypassModulationId),
        std::move (globalModulationAmountId), std::move (holdModulationId));

    mixLockAttachment = makeValueAttachment (utilities::getMixLockValue (state));
    sideChainLevelLockAttachment = makeValueAttachment (utilities::getSideChainLevelLockValue (state));

    bypassParameter = parameterValueTree->getParameter ("Off");
    jassert (bypassParameter != nullptr);

    initParameterForLocking (*mixLockAttachment, "DryWet");
    initParameterForLocking (*sideChainLevelLockAttachment, "SideChainLevel");

    // Moved when the state changes so that hosts mark the project as changed;
    // never offered for automation.
    auto hidden = std::make_unique<utilities::NormalisedAudioParameter> (
        internalParameterId, internalParameterId,
        utilities::ValueRange (0.0f, {}, {}, juce::NormalisableRange<float> (0.0f, 1.0f), {}),
        juce::Value());
    hidden->setAutomatable (false);
    internalParameter = hidden.get();
    addParameter (hidden.release());

    // On the message thread nothing of them can run before the product is
    // complete; elsewhere they start when it is (joinLiveInstances).
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadTasks->start();
}

VELQOAudioProcessorBase::~VELQOAudioProcessorBase()
{
    messageThreadTasks->detach();

    // A product built without LiveProcessor (as in some tests) leaves here.
    leaveLiveInstances();
    stateManager.reset();

    // Nothing asks for the tasks any more. Their timer and message belong to
    // the message thread, which may be in the middle of them: there they go.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadTasks.reset();
    else
        juce::MessageManager::callAsync ([tasks = std::move (messageThreadTasks)] {});
}

void VELQOAudioProcessorBase::joinLiveInstances()
{
    if (std::exchange (listed, true))
        return;

    // The product is complete now, so its factory presets can be asked for:
    // the first scan fixes the program count before the host reads it. A
    // product that scanned in its constructor has its list already.
    if (! stateManager->hasListedPresets())
    {
        utilities::StateManager::RefreshResult scanned;
        stateManager->refreshPresets (scanned, false);
    }

    liveInstances::add (*this);

    // A host may create us on any thread: a skin problem is logged, never thrown.
    if (const auto skins = gui::loadSkins(); skins.failed())
        utilities::appendToLog (identity.name, utilities::errorLogFileName, skins.getErrorMessage());
    // Loaded by a host, the first editor may follow: its large pictures are
    // decoded meanwhile, off the host's message thread.
    if (wrapperType != wrapperType_Undefined)
        gui::decodeLargeSkinPicturesAhead();

    // What the product's constructor did (loading its first preset, say) is
    // no news to a host that has not even got the instance yet.
    pendingNotifications = 0;
    messageThreadTasks->start();
}

void VELQOAudioProcessorBase::leaveLiveInstances()
{
    if (! std::exchange (listed, false))
        return;

    liveInstances::remove (*this);
    gui::releaseSkins();
}

const juce::String VELQOAudioProcessorBase::getName() const { return identity.name; }

bool VELQOAudioProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    if (! isMonoOrStereo (layouts.getMainInputChannelSet()) || ! isMonoOrStereo (layouts.getMainOutputChannelSet()))
        return false;

    if (layouts.inputBuses.size() > 3)
        return false;

    for (int bus = 1; bus < layouts.inputBuses.size(); ++bus)
    {
        const auto& set = layouts.inputBuses.getReference (bus);
        if (! set.isDisabled() && ! isMonoOrStereo (set))
            return false;
    }

    return true;
}

//==============================================================================
void VELQOAudioProcessorBase::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    prepareUnderStateLock (newSampleRate, maximumBlockSize);

    // A product that never joined the live instances starts them here. Not
    // under the state lock: the tasks take their own lock first.
    messageThreadTasks->start();
    messageThreadTasks->setHostMayBeCalled (true);

    // The latency just set goes to the host at once when this is the message
    // thread, else from there as soon as it can.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadTasks->runNow();
    else
        messageThreadTasks->runSoon();
}

void VELQOAudioProcessorBase::prepareUnderStateLock (double newSampleRate, int maximumBlockSize)
{
    // The products read and extend their state trees while they prepare.
    const utilities::ScopedStateLock lock;

    const auto previousSampleRate = sampleRate.load();
    const auto previousBlockSize = maxBlockSize.load();
    const auto previousInputs = numInputChannels.load();
    const auto previousOutputs = numOutputChannels.load();

    sampleRate = newSampleRate;
    maxBlockSize = maximumBlockSize;

    numInputChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    numOutputChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;

    const auto audioSuite = wrapperType == wrapperType_AAX && juce::PluginHostType::isInAAXAudioSuite (*this);
    transport.prepare (newSampleRate, audioSuite);

    const auto gainStep = newSampleRate > 0.0 ? static_cast<float> (gainUnitsPerSecond / newSampleRate) : 0.0f;
    inputGainRamp.step = gainStep;
    outputGainRamp.step = gainStep;

    mixer.prepare (newSampleRate, maximumBlockSize, numInputChannels, numOutputChannels, getWetLatencySamples());

    const auto sideChainSamples = std::max (maximumBlockSize, 0);
    sideChainStorageA.setSize (numSideChainChannels, sideChainSamples);
    sideChainStorageB.setSize (numSideChainChannels, sideChainSamples);
    sideChainA.setDataToReferTo (sideChainStorageA.getArrayOfWritePointers(), 0, 0);
    sideChainB.setDataToReferTo (sideChainStorageB.getArrayOfWritePointers(), 0, 0);

    for (auto& analyser : analysers)
        analyser->reset();

    prepareResources (previousSampleRate != newSampleRate,
                      previousBlockSize != maximumBlockSize,
                      previousInputs != numInputChannels.load(),
                      previousOutputs != numOutputChannels.load());
}

void VELQOAudioProcessorBase::releaseResources()
{
    // Hosts tear an instance down from here on: nothing may be telling them
    // anything meanwhile. Notifications wait for the next preparation.
    messageThreadTasks->setHostMayBeCalled (false);
}

//==============================================================================
void VELQOAudioProcessorBase::startBlock (juce::AudioBuffer<float>& hostBuffer, juce::MidiBuffer& midi) noexcept
{
    currentMidi = &midi;
    currentBlockSize.store (hostBuffer.getNumSamples(), std::memory_order_relaxed);
}

void VELQOAudioProcessorBase::updateTransport (int numSamples) noexcept
{
    // The tracker publishes the host tempo for the message thread, which
    // carries it into the saved state.
    transport.update (getPlayHead(), numSamples);
}

juce::AudioBuffer<float> VELQOAudioProcessorBase::getMainBusBlock (juce::AudioBuffer<float>& hostBuffer) const noexcept
{
    const auto needed = std::max (numInputChannels.load (std::memory_order_relaxed),
                                  numOutputChannels.load (std::memory_order_relaxed));
    const auto available = hostBuffer.getNumChannels();

    if (available < 1 || available < needed || needed < 1)
        return {};

    const auto onInputSide = numInputChannels.load (std::memory_order_relaxed)
                             >= numOutputChannels.load (std::memory_order_relaxed);

    if (getBusCount (onInputSide) < 1 || getChannelCountOfBus (onInputSide, 0) > available)
        return {};

    return getBusBuffer (hostBuffer, onInputSide, 0);
}

void VELQOAudioProcessorBase::exposeSideChains (const juce::AudioBuffer<float>& hostBuffer, bool mainBlockValid) noexcept
{
    const auto numSamples = hostBuffer.getNumSamples();

    auto expose = [&] (int busIndex, juce::AudioBuffer<float>& storage, juce::AudioBuffer<float>& view) {
        view.setDataToReferTo (storage.getArrayOfWritePointers(), 0, 0);

        if (! mainBlockValid || busIndex >= getBusCount (true) || numSamples > storage.getNumSamples())
            return;

        const auto* bus = getBus (true, busIndex);
        if (bus == nullptr || ! bus->isEnabled())
            return;

        const auto channels = bus->getNumberOfChannels();
        const auto offset = getChannelIndexInProcessBlockBuffer (true, busIndex, 0);

        // Never read past the channels the host actually gave us.
        if (channels < 1 || channels > storage.getNumChannels() || offset + channels > hostBuffer.getNumChannels())
            return;

        for (int channel = 0; channel < channels; ++channel)
            storage.copyFrom (channel, 0, hostBuffer, offset + channel, 0, numSamples);

        view.setDataToReferTo (storage.getArrayOfWritePointers(), channels, numSamples);
    };

    expose (1, sideChainStorageA, sideChainA);
    expose (2, sideChainStorageB, sideChainB);
}

void VELQOAudioProcessorBase::fillMissingMainChannels (juce::AudioBuffer<float>& mainBlock) const noexcept
{
    // With fewer inputs than outputs, the block's upper channels hold other
    // buses' data (a side chain) or garbage: they start as copies of channel 0.
    const auto inputs = numInputChannels.load (std::memory_order_relaxed);

    if (inputs < 1)
        return;

    for (int channel = inputs; channel < mainBlock.getNumChannels(); ++channel)
        mainBlock.copyFrom (channel, 0, mainBlock, 0, 0, mainBlock.getNumSamples());
}

void VELQOAudioProcessorBase::feedInputAnalysers (const juce::AudioBuffer<float>& mainBlock) noexcept
{
    analysers[0]->push (mainBlock);
    analysers[1]->push (sideChainA);
    analysers[2]->push (sideChainB);
}

void VELQOAudioProcessorBase::applyInputGain (juce::AudioBuffer<float>& mainBlock, float target) noexcept
{
    inputPeak.store (measurePeak (mainBlock), std::memory_order_relaxed);
    applyGainRamp (mainBlock, inputGainRamp, target);
}

void VELQOAudioProcessorBase::applyOutputGain (juce::AudioBuffer<float>& mainBlock, float target) noexcept
{
    applyGainRamp (mainBlock, outputGainRamp, target);
}

void VELQOAudioProcessorBase::applyOutputLimiter (juce::AudioBuffer<float>& mainBlock, bool soft) noexcept
{
    outputPeak.store (velqo::applyOutputLimiter (mainBlock, soft), std::memory_order_relaxed);
}

void VELQOAudioProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (isBypassed())
    {
        processBlockBypassed (buffer, midi);
        return;
    }

    const juce::ScopedNoDenormals noDenormals;
    startBlock (buffer, midi);
    updateTransport (buffer.getNumSamples());

    updateParameters();

    auto mainBlock = getMainBusBlock (buffer);
    exposeSideChains (buffer, mainBlock.getNumChannels() > 0);
    fillMissingMainChannels (mainBlock);

    feedInputAnalysers (mainBlock);
    applyInputGain (mainBlock, inputGain);
    mixer.pushDry (mainBlock);

    processAudio (mainBlock, midi);

    mixer.setMix (mix);
    mixer.mixWet (mainBlock);
    applyOutputGain (mainBlock, outputGain);
    applyOutputLimiter (mainBlock, softClip);
    analysers[3]->push (mainBlock);

    currentMidi = nullptr;
}

void VELQOAudioProcessorBase::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    startBlock (buffer, midi);

    auto mainBlock = getMainBusBlock (buffer);
    exposeSideChains (buffer, mainBlock.getNumChannels() > 0);
    fillMissingMainChannels (mainBlock);

    const auto fullyDry = mixer.isFullyDry();

    if (! fullyDry)
    {
        updateTransport (buffer.getNumSamples());
        updateParameters();
        feedInputAnalysers (mainBlock);
        analysers[3]->push (mainBlock);
    }

    applyInputGain (mainBlock, 1.0f);
    mixer.pushDry (mainBlock);

    if (fullyDry)
        processAudioBypassed();
    else
        processAudio (mainBlock, midi);

    mixer.setMix (0.0f);
    mixer.mixWet (mainBlock);
    applyOutputGain (mainBlock, 1.0f);
    applyOutputLimiter (mainBlock, false);

    currentMidi = nullptr;
}

//==============================================================================
bool VELQOAudioProcessorBase::isBypassed() const noexcept
{
    // NaN counts as "not 0".
    return bypassParameter != nullptr && ! (bypassParameter->getValue() == 0.0f);
}

float VELQOAudioProcessorBase::getSignalLevel (int analyserIndex) const noexcept
{
    if (analyserIndex < 0 || analyserIndex >= static_cast<int> (analysers.size()))
        return 0.0f;

    return analysers[static_cast<size_t> (analyserIndex)]->getLevel();
}

juce::dsp::AudioBlock<float> VELQOAudioProcessorBase::getAnalysisFrame (int analyserIndex) noexcept
{
    if (analyserIndex < 0 || analyserIndex >= static_cast<int> (analysers.size()))
        return {};

    return analysers[static_cast<size_t> (analyserIndex)]->analyse();
}

void VELQOAudioProcessorBase::setLatency (int samples)
{
    mixer.setLatency (samples);

    // The host hears of it from the message thread's tasks (a preparation
    // runs them when it ends): a set-up change arrives on the audio thread,
    // which may not post, and a preparation on a thread of the host's.
    latencyToReport.store (samples);
}

//==============================================================================
// Hosts save, restore and change programs from threads of their own (even
// while their own message thread waits for that thread), while the message
// thread flushes parameters and runs the attachments: both hold the state
// lock, and nothing here waits for the message thread.
void VELQOAudioProcessorBase::getStateInformation (juce::MemoryBlock& destination)
{
    const HostCall call (hostCallDepth);
    publishHostTempo();
    stateManager->saveState (destination);
}

void VELQOAudioProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    const HostCall call (hostCallDepth);
    stateManager->loadState (data, sizeInBytes);
    refreshCurrentProgram();
}

int VELQOAudioProcessorBase::getNumPrograms()
{
    return std::max (1, stateManager->getNumPrograms());
}

int VELQOAudioProcessorBase::getCurrentProgram()
{
    // JUCE's host asks from its audio thread, which must not wait for the
    // lock: off the message thread it gets the last program seen.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        const utilities::ScopedStateLock lock;
        return refreshCurrentProgram();
    }

    return currentProgram.load();
}

void VELQOAudioProcessorBase::setCurrentProgram (int programIndex)
{
    const HostCall call (hostCallDepth);
    stateManager->setCurrentProgram (programIndex);
    refreshCurrentProgram();
}

int VELQOAudioProcessorBase::refreshCurrentProgram()
{
    const auto program = stateManager->getCurrentProgram();
    currentProgram.store (program);
    return program;
}

const juce::String VELQOAudioProcessorBase::getProgramName (int programIndex)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return stateManager->getProgramName (programIndex);

    // Hosts read the names in turn from the first, off the message thread:
    // one reading copies them all, rather than the whole list once per name.
    const juce::ScopedLock lock (programNamesLock);

    if (programIndex == 0 || ! juce::isPositiveAndBelow (programIndex, programNames.size()))
        programNames = stateManager->getProgramNames();

    return juce::isPositiveAndBelow (programIndex, programNames.size()) ? programNames[programIndex] : juce::String ("Empty");
}

void VELQOAudioProcessorBase::requestHostNotification (const ChangeDetails& details)
{
    // Hosts ask for the current program from any thread, the audio thread
    // among them: the copy they get follows at once.
    if (details.programChanged)
    {
        const utilities::ScopedStateLock lock;
        refreshCurrentProgram();
    }

    // What a host asked for itself it knows already; telling it back from
    // the message thread would only call it from the wrong thread.
    if (hostCallDepth.load() > 0)
        return;

    const auto bits = (details.nonParameterStateChanged ? nonParameterStateBit : 0) | (details.programChanged ? programBit : 0);
    if (bits == 0)
        return;

    pendingNotifications.fetch_or (bits);
    messageThreadTasks->runSoon();
}

void VELQOAudioProcessorBase::runMessageThreadTasks (bool hostMayBeCalled)
{
    {
        const utilities::ScopedStateLock lock;
        publishHostTempo();

        if (stateManager->runPendingModificationCheck())
            refreshCurrentProgram();
    }

    if (! hostMayBeCalled)
        return;

    if (const auto latency = latencyToReport.load(); latency >= 0 && latency != getLatencySamples())
        setLatencySamples (latency);

    if (const auto bits = pendingNotifications.exchange (0); bits != 0)
    {
        const auto details = ChangeDetails().withNonParameterStateChanged ((bits & nonParameterStateBit) != 0)
                                            .withProgramChanged ((bits & programBit) != 0);

        // Another instance nudged in this millisecond: next time.
        if (! notifyHostOfStateChange (details))
            pendingNotifications.fetch_or (bits);
    }
}

void VELQOAudioProcessorBase::runMessageThreadTasksForTesting()
{
    messageThreadTasks->runNow();
}

void VELQOAudioProcessorBase::publishHostTempo()
{
    // Only a tempo the host really gave, and one a state may hold, is kept:
    // a host without a play head must not save 0.
    const auto bpm = transport.getLastHostBPM();
    auto configuration = utilities::getPluginConfiguration (state);

    if (utilities::TransportState::isStorableTempo (bpm)
        && ! juce::approximatelyEqual (static_cast<double> (configuration.getProperty (velqo::fallbackBPM, 0.0)), bpm))
        configuration.setProperty (velqo::fallbackBPM, bpm, nullptr);
}

void VELQOAudioProcessorBase::memoryWarningReceived()
{
    // The product's name, not the state tree: this may run on any thread.
    if (identity.name == "Quillot")
        pushUserMessage ("Memory Warning Recieved From Host\n\nThe plugin has recieved a memory warning from the host and must free up memory or the host may unload the plugin."
                         "\n\nFor Quillot this means the maximum delay length has been set to 0 seconds. Check any other instances of the plugin as they may also have recieved a memory warning too. To free up some memory unload some plugins and you can try and set the maximum delay length again.\n\nDelays need memory to remember the past and Quillot is no exception :)");

    if (hasReleasableMemory())
        releaseMemory();
}

//==============================================================================
void VELQOAudioProcessorBase::pushUserMessage (const juce::String& text)
{
    const std::scoped_lock lock (userMessageMutex);

    while (userMessages.size() >= maxUserMessages)
        userMessages.pop_front();

    userMessages.push_back (text);
}

std::optional<juce::String> VELQOAudioProcessorBase::popUserMessage()
{
    const std::scoped_lock lock (userMessageMutex);

    if (userMessages.empty())
        return std::nullopt;

    auto text = std::move (userMessages.front());
    userMessages.pop_front();
    return text;
}

juce::int64 VELQOAudioProcessorBase::getCurrentTimeMillis()
{
    if (auto* clock = testClock.load())
        return clock();

    return juce::Time::currentTimeMillis();
}

void VELQOAudioProcessorBase::setClockForTesting (juce::int64 (*clock)()) { testClock = clock; }

bool VELQOAudioProcessorBase::notifyHostOfStateChange (const ChangeDetails& details)
{
    if (details.programChanged)
    {
        const utilities::ScopedStateLock lock;
        refreshCurrentProgram();
    }

    const auto now = getCurrentTimeMillis();
    auto last = lastNudgeTime.load();

    if (now == 0 || now == last || ! lastNudgeTime.compare_exchange_strong (last, now))
        return false;

    auto current = nudgeStep.load();
    int following = 0;
    do
        following = (current + 1) % nudgeStepsPerCycle;
    while (! nudgeStep.compare_exchange_weak (current, following));

    const auto nudgeValue = static_cast<float> (following) * 0.001f;

    internalParameter->beginChangeGesture();
    internalParameter->setValue (nudgeValue);
    internalParameter->sendValueChangedMessageToListeners (nudgeValue);
    internalParameter->endChangeGesture();

    updateHostDisplay (details);
    return true;
}

void VELQOAudioProcessorBase::initParameterForLocking (utilities::ValueAttachment& attachment, const juce::var& parameterId)
{
    attachment.callback = [this, parameterId] (const juce::var& locked) {
        stateManager->setParameterLocked (parameterId, static_cast<bool> (locked));
    };
    stateManager->setParameterLocked (parameterId, static_cast<bool> (attachment.getValue()));
}

void VELQOAudioProcessorBase::bindParameterLock (std::pair<juce::String, juce::Value> binding)
{
    lockBindings.push_back (binding);

    const auto* locked = parameterValueTree->getParameter (binding.first);
    parameterLocks.emplace_back (locked != nullptr ? locked->getName (1024) : binding.first, binding.second);

    lockAttachments.push_back (makeValueAttachment (juce::Value (binding.second)));
    initParameterForLocking (*lockAttachments.back(), binding.first);
}

juce::Value VELQOAudioProcessorBase::getOpenGLEnabledValue (const juce::ValueTree& stateTree, const juce::PluginHostType& host)
{
    using Host = juce::PluginHostType;
    const auto problemHost = host.isAbletonLive() || host.type == Host::JUCEPluginHost || host.type == Host::TracktionWaveform;

    return utilities::getGlobalSettings (stateTree)
        .getPropertyAsValue (problemHost ? velqo::openGLEnabledInProblemDAWs : velqo::openGLEnabledInCapableDAWs, nullptr);
}

juce::ValueTree VELQOAudioProcessorBase::getOrCreateStateChild (const juce::Identifier& type, std::function<juce::ValueTree()> create)
{
    auto liveParameters = parameterValueTree->getState();
    auto child = liveParameters.getChildWithName (type);

    if (! child.isValid() && create)
    {
        child = create();

        if (child.isValid())
        {
            liveParameters.appendChild (child, nullptr);

            // The patches mirror the live tree child for child; without its
            // own copy a patch would drop this child's part of a loaded chunk.
            for (int patch = 0; patch < utilities::getPatches (state).getNumChildren(); ++patch)
                if (auto patchParameters = utilities::getPatchParameters (state, patch);
                    patchParameters.isValid() && ! patchParameters.getChildWithName (type).isValid())
                    patchParameters.appendChild (child.createCopy(), nullptr);
        }
    }

    return child;
}

std::unique_ptr<utilities::ValueAttachment> VELQOAudioProcessorBase::makeValueAttachment (juce::Value source)
{
    return std::make_unique<utilities::ValueAttachment> (std::move (source));
}

void VELQOAudioProcessorBase::forEachInstance (const std::function<void (VELQOAudioProcessorBase*)>& function)
{
    liveInstances::forEach (function);
}

int VELQOAudioProcessorBase::getNumInstances()
{
    return liveInstances::getNumInstances();
}
} // namespace velqo
