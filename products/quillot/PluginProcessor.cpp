/*
 * Turns four stored curves into delay times per band and runs a spectral delay with feedback on
 * them. The message thread pushes the stored curves and the switches out of the state tree;
 * updateParameters pulls them, converts them to curve values for the granted maximum delay and the
 * tempo, and samples them into delay times before processAudio runs the chain. A new delay length
 * or tempo moves the audio side's own copies, audioCurves, and not the stored text. storedCurves
 * keeps the form they came from, so that curves arriving while there is no delay memory can be
 * resolved later.
 */
#include "PluginProcessor.h"

#include "PhysicalMemory.h"

#include "common/ProductIdentity.h"
#include "common/parameters/CommonParameters.h"
#include "common/parameters/CurveBoardState.h"
#include "common/parameters/ParameterLocks.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/processor/OutputLimiter.h"
#include "core/state/Identifiers.h"
#include "core/state/StateLock.h"
#include "core/state/StateTree.h"
#include "core/update/Version.h"
#include "core/upgrade/LiveSettingsInPatch.h"
#include "core/upgrade/StateUpgrade.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/curves/CurveOperations.h"

#include <cmath>

namespace
{
using namespace velqo;
using DelayFeedbackType = dsp::fd::fx::FeedbackType;

constexpr float legacyMaxDelay = 2.0f;
constexpr float thinningDistance = 0.02f;

// The position is the curve's index throughout: storedInputs, storedCurves, audioCurves and the
// curve bank count in the same order.
const std::array<juce::Identifier, 4> curveKeys { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD };



// The types whose value change makes valueTreePropertyChanged read the switches again. A switch
// that readSwitches knows but this list lacks would apply only at the next full read of the state.
bool isSwitchNode (const juce::Identifier& type)
{
    return type == velqo::curveStepEnabled || type == velqo::curveGridRegular || type == velqo::curveGridTriplet
           || type == velqo::curveGridDotted || type == velqo::zeroLatencyMode;
}

utilities::Curve readStoredCurve (const juce::ValueTree& board, const juce::Identifier& key)
{
    // A curve whose text can't be read is loaded empty; the bank takes an
    // empty curve as its default.
    const auto result = utilities::varToCurve (board.getProperty (key));
    return result.failed() ? utilities::Curve {} : result.getCurve();
}

// A missing property counts as 2 s. handleAsyncUpdate compares results of this function for exact
// equality, which works because each goes through the same conversion to float and the same
// sanitise.
float readMaxDelay (const juce::ValueTree& configuration)
{
    return DelayMemory::sanitise (static_cast<float> (static_cast<double> (configuration.getProperty (velqo::maxDelayTime, 2.0))));
}
} // namespace

//==============================================================================
VELQOAudioProcessor::VELQOAudioProcessor()
    : SpectralProduct (createParameterLayout(), addProductValues, upgradeProductState, mergeProductState,
                       makeBusesProperties())
{
    curveBoard = getOrCreateStateChild (velqo::curveBoard, [] { return products::makeCurveBoardState (products::makeFlatCurve()); });

    products::bindGlobalLocks (*this, { { velqo::inputLevelLock, velqo::getParameterID (InputLevel) },
                                        { velqo::outputLevelLock, velqo::getParameterID (OutputLevel) },
                                        { velqo::algorithmLock, velqo::getParameterID (Algorithm) } });

    chain.getManager().onSetupChanged = [this] { resetAfterSetupChange(); };

    auto& parameters = getParameterManager();
    // Made before the tempo callback is set and before readStateSettings runs, as both reach
    // through this pointer.
    curves = products::SpectralCurves::forParameters<Parameters> (parameters, products::makeFlatCurve (0.0f));

    memory.setChangeFunction ([this] (float previous, float granted) { onMaxDelayChanged (previous, granted); });
    getTransportState().tempoChanged = [this] { snapCurvesToNoteGrid(); };

    for (auto& curve : audioCurves)
        curve = products::makeFlatCurve (0.0f);

    // The trees are read once before the listeners go on, so the atomics and exchanges hold the
    // current state by the time changes are reported.
    liveParameters = getAudioParameterValueTree().getState();
    configuration = utilities::getPluginConfiguration (getStateTree());
    configuredMaxDelay.store (readMaxDelay (configuration));
    readStateSettings();
    liveParameters.addListener (this);
    configuration.addListener (this);

    maxDelayAttachment = makeValueAttachment (configuration.getPropertyAsValue (velqo::maxDelayTime, nullptr));
    maxDelayAttachment->callback = [this] (const juce::var& seconds) {
        // The configuration also follows a length granted here (the dialog):
        // that one needs no second allocation.
        const auto requested = DelayMemory::sanitise (static_cast<float> (static_cast<double> (seconds)));
        // Example: 2 s asked, 1.2 s granted. handleAsyncUpdate writes 1.2 to the configuration,
        // and this callback finds 1.2 granted already with memory held, and stops. Without memory
        // an equal length still goes through, so that the allocation is tried.
        if (requested != getMaxDelayTime() || ! memory.hasReleasableMemory())
            setMaxDelayTime (requested);
    };

    for (const auto parameter : { InvertCurve, ShiftCurve, SkewCurve, DryWet, Feedback, FeedbackLP, FeedbackHP,
                                  CurveBoard_Position_X, CurveBoard_Position_Y })
        parameters.setRandomisable (velqo::getParameterID (parameter), true);

    getStateManager().clearUndoHistory();
}

VELQOAudioProcessor::~VELQOAudioProcessor()
{
    // The pending write and the callbacks use this object and its trees, so they are detached
    // before the members are destroyed.
    cancelPendingUpdate();
    maxDelayAttachment.reset();
    configuration.removeListener (this);
    liveParameters.removeListener (this);
    getTransportState().tempoChanged = nullptr;
}

//==============================================================================
void VELQOAudioProcessor::addProductValues (juce::ValueTree& parameters)
{
    parameters.appendChild (utilities::createRangedValueNode (velqo::curveStepEnabled, true), nullptr);
    parameters.appendChild (utilities::createRangedValueNode (velqo::curveGridRegular, true), nullptr);
    parameters.appendChild (utilities::createRangedValueNode (velqo::curveGridTriplet, false), nullptr);
    parameters.appendChild (utilities::createRangedValueNode (velqo::curveGridDotted, false), nullptr);
    parameters.appendChild (utilities::createRangedValueNode (velqo::zeroLatencyMode, false), nullptr);
}

bool VELQOAudioProcessor::upgradeProductState (juce::ValueTree& patch, const juce::String& version)
{
    if (! utilities::upgradeState (patch, "Quillot", version))
        return false;

    // Up to 2022.5 the curves held curve values for a fixed maximum of 2 s.
    const auto release = utilities::parseVersion (version);
    if (! (release.year <= 2022 && release.release < 6))
        return true;

    auto parameters = patch.getChildWithName (velqo::parameters);
    auto board = parameters.getChildWithName (velqo::curveBoard);
    // The note types come from the patch itself, for the live switches belong to a different
    // state.
    const auto regular = utilities::isSwitchOn (parameters.getChildWithName (velqo::curveGridRegular));
    const auto triplet = utilities::isSwitchOn (parameters.getChildWithName (velqo::curveGridTriplet));
    const auto dotted = utilities::isSwitchOn (parameters.getChildWithName (velqo::curveGridDotted));

    for (const auto& key : curveKeys)
    {
        const auto result = utilities::varToCurve (board.getProperty (key));
        // Text that can't be read is left as it stands; readStoredCurve later loads it as an empty
        // curve.
        if (result.failed())
            continue;

        auto curve = result.getCurve();
        convertLegacyDelayCurve (curve, legacyMaxDelay, regular, triplet, dotted);
        board.setProperty (key, utilities::curveToVar (curve), nullptr);
    }

    return true;
}

void VELQOAudioProcessor::mergeProductState (const juce::ValueTree& live, juce::ValueTree& patch, bool keepViewSettings,
                                             const std::vector<juce::var>& lockedIds)
{
    utilities::keepLiveSettingsInPatch (live, patch, keepViewSettings, lockedIds);

    // Zero-latency mode belongs to the instance, not to the preset.
    auto target = patch.getChildWithName (velqo::parameters).getChildWithName (velqo::zeroLatencyMode);
    // live is searched directly, but patch through its parameters child. A patch without the node
    // stays without it, as a property can't be set on an invalid tree.
    if (target.isValid())
        target.setProperty (velqo::value, live.getChildWithName (velqo::zeroLatencyMode).getProperty (velqo::value), nullptr);
}

//==============================================================================
void VELQOAudioProcessor::readStateSettings()
{
    // Looked up afresh because a loaded state can bring a new board node; a stale handle would
    // keep delivering the old curves.
    curveBoard = liveParameters.getChildWithName (velqo::curveBoard);
    readSwitches();

    for (size_t i = 0; i < curveKeys.size(); ++i)
        sendStoredCurve (i);
}

// Reads the switches together and stores the note types as one mask: regular and dotted on give 1
// | 4 = 5, and 0 means no note grid.
void VELQOAudioProcessor::readSwitches()
{
    const auto on = [this] (const juce::Identifier& type) { return utilities::isSwitchOn (liveParameters.getChildWithName (type)); };

    curves->setStepMode (on (velqo::curveStepEnabled));
    gridTypes.store ((on (velqo::curveGridRegular) ? gridRegularBit : 0) | (on (velqo::curveGridTriplet) ? gridTripletBit : 0)
                     | (on (velqo::curveGridDotted) ? gridDottedBit : 0));
    zeroLatency.store (on (velqo::zeroLatencyMode));
}

void VELQOAudioProcessor::sendStoredCurve (size_t index)
{
    storedInputs[index].push (readStoredCurve (curveBoard, curveKeys[index]));
}

void VELQOAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == configuration)
    {
        if (property == velqo::maxDelayTime)
            configuredMaxDelay.store (readMaxDelay (configuration));
        return;
    }

    if (tree.getType() == velqo::curveBoard)
    {
        // A board other than the one held means the state was exchanged, so everything is read
        // again from the live tree.
        if (tree != curveBoard)
            readStateSettings();

        for (size_t i = 0; i < curveKeys.size(); ++i)
            if (property == curveKeys[i])
                sendStoredCurve (i);
        return;
    }

    if (property == velqo::value && isSwitchNode (tree.getType()))
        readSwitches();
}

void VELQOAudioProcessor::handleAsyncUpdate()
{
    float configuredThen = 0.0f, granted = 0.0f;
    {
        const std::lock_guard<std::mutex> lock (pendingWriteMutex);
        // Several changes before this runs collapse into the latest pair. The mutex is released
        // before the state lock is taken, so the two are not held together here.
        if (! std::exchange (writePending, false))
            return;
        configuredThen = configuredAtChange;
        granted = grantedAtChange;
    }

    // Only what the memory fell short of, and only while the configuration
    // still holds the value it was asked for: a state loaded meanwhile wins.
    const utilities::ScopedStateLock stateLock;
    // With 2 s configured at the change and 1 s granted, 1 is written. Had a loaded state put 1.5
    // there meanwhile, 1.5 would not equal 2 and would stay.
    const auto configured = readMaxDelay (configuration);
    if (configured == configuredThen && configured != granted)
        configuration.setProperty (velqo::maxDelayTime, static_cast<double> (granted), nullptr);
}

std::array<utilities::Curve, 4> VELQOAudioProcessor::loadDelayCurves()
{
    const auto bpm = utilities::getTempoOffAudioThread (getTransportState());
    const auto maxDelay = getMaxDelayTime();
    std::array<utilities::Curve, 4> loaded;

    for (size_t i = 0; i < curveKeys.size(); ++i)
    {
        loaded[i] = readStoredCurve (curveBoard, curveKeys[i]);
        storedToDelayCurve (loaded[i], bpm, maxDelay);
    }

    return loaded;
}

float VELQOAudioProcessor::noteValueToCurveValue (float storedValue, float maxDelay) noexcept
{
    return velqo::noteValueToCurveValue (storedValue, utilities::getTempoOffAudioThread (getTransportState()), maxDelay);
}

//==============================================================================
float VELQOAudioProcessor::setMaxDelayTime (float seconds) { return memory.setMaxDelayTime (seconds); }

bool VELQOAudioProcessor::hasReleasableMemory() { return memory.hasReleasableMemory(); }

bool VELQOAudioProcessor::releaseMemory() { return memory.releaseMemory(); }

float VELQOAudioProcessor::currentTotalDelayLength() const
{
    auto total = 0.0f;

    forEachInstance ([&total] (VELQOAudioProcessorBase* instance) {
        if (auto* quillot = dynamic_cast<VELQOAudioProcessor*> (instance))
            total += quillot->getMaxDelayTime();
    });

    return total;
}

std::size_t VELQOAudioProcessor::currentTotalDelayBytes() const
{
    std::size_t total = 0;

    forEachInstance ([&total] (VELQOAudioProcessorBase* instance) {
        if (auto* quillot = dynamic_cast<VELQOAudioProcessor*> (instance))
            total += quillot->delay.getAllocatedBytes();
    });

    return total;
}

velqo::MaxDelayBudget VELQOAudioProcessor::getMaxDelayBudget() const
{
    const auto total = currentTotalDelayBytes();
    const auto own = delay.getAllocatedBytes();

    // Before the host's preparation the memory is reckoned at 48 kHz.
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    // The two figures are read at different moments, so total can come out below own; the unsigned
    // difference would then wrap to a huge number.
    return velqo::getMaxDelayBudget (getPhysicalMemoryMegabytes(), total > own ? total - own : 0, rate);
}

// Carries the curves over to a new delay length in three steps. Curves still waiting are pulled
// and converted at the previous length, so that one move fits all four; then they are moved to the
// granted length; last, those that had no length to be read against are converted from their
// stored form.
void VELQOAudioProcessor::onMaxDelayChanged (float previous, float granted)
{
    // Audio is suspended or stopped here; the lock keeps the preparation out.
    const std::lock_guard<std::mutex> lock (audioSideMutex);

    {
        const std::lock_guard<std::mutex> pending (pendingWriteMutex);
        configuredAtChange = configuredMaxDelay.load();
        grantedAtChange = granted;
        writePending = true;
    }
    triggerAsyncUpdate();

    // Curves that came in were made for the previous length.
    const auto bpm = audioTempo();
    for (size_t i = 0; i < storedInputs.size(); ++i)
    {
        if (storedInputs[i].tryPull (storedCurves[i]))
        {
            audioCurves[i] = storedCurves[i];
            storedToDelayCurve (audioCurves[i], bpm, previous);
            unresolved[i] = ! (previous > 0.0f);
        }
    }

    auto changed = false;
    // A copy, because rebuildGrid overwrites noteGrid while the points still have to be matched to
    // the old notes.
    const auto previousGrid = noteGrid;

    // Notes can be carried over only with a length on both sides; going to or from 0 takes the
    // rescale path.
    if (gridTypes.load() != 0 && previous > 0.0f && granted > 0.0f)
    {
        // On the note grid a point keeps its note.
        rebuildGrid (true);
        for (auto& curve : audioCurves)
            resnapDelayCurve (curve, previousGrid, previous, bpm, gridValues, granted);
        changed = true;
    }
    else
    {
        changed = curveTimes.rescale (audioCurves, previous, granted);
        rebuildGrid (true);
    }

    if (granted > 0.0f)
    {
        for (size_t i = 0; i < audioCurves.size(); ++i)
        {
            if (unresolved[i])
            {
                audioCurves[i] = storedCurves[i];
                storedToDelayCurve (audioCurves[i], bpm, granted);
                unresolved[i] = false;
                changed = true;
            }
        }
    }

    if (changed)
    {
        pushAudioCurves();
        curvesChanged.store (true);
    }
}

//==============================================================================
double VELQOAudioProcessor::audioTempo() noexcept { return getTransportState().getEffectiveBPM(); }

double VELQOAudioProcessor::minimumDelaySeconds() const noexcept
{
    const auto& setup = chain.getSetup();
    if (! (setup.sampleRate > 0.0))
        return 0.0;

    // At 48 kHz with an fftSize of 2048 and a hopSize of 512 this is 2048 / 48000 = 42.7 ms with
    // resolutionFlag set, else 10.7 ms. The test above keeps a sample rate of 0 out of the
    // division.
    return (setup.resolutionFlag ? setup.fftSize : setup.hopSize) / setup.sampleRate;
}

void VELQOAudioProcessor::pushAudioCurves() noexcept
{
    curves->pushCurves (audioCurves);
}

// Converts and pushes just the curves with something new. The others keep the values a tempo or
// length change may have moved, which reading the stored form again would discard.
void VELQOAudioProcessor::takeIncomingCurves() noexcept
{
    const auto maxDelay = getMaxDelayTime();
    const auto bpm = audioTempo();

    for (size_t i = 0; i < storedInputs.size(); ++i)
    {
        if (! storedInputs[i].tryPull (storedCurves[i]))
            continue;

        // Without memory there is no length to read the times against:
        // resolved once one is granted.
        unresolved[i] = ! (maxDelay > 0.0f);
        audioCurves[i] = storedCurves[i];
        storedToDelayCurve (audioCurves[i], bpm, maxDelay);
        curves->getBank().push (i, audioCurves[i]);
    }
}

void VELQOAudioProcessor::resolveAllStoredCurves() noexcept
{
    // The result of tryPull is ignored: with nothing new, storedCurves still holds the last form,
    // and all four are converted again either way.
    for (size_t i = 0; i < storedInputs.size(); ++i)
        storedInputs[i].tryPull (storedCurves[i]);

    const auto maxDelay = getMaxDelayTime();
    const auto bpm = audioTempo();

    for (size_t i = 0; i < audioCurves.size(); ++i)
    {
        audioCurves[i] = storedCurves[i];
        storedToDelayCurve (audioCurves[i], bpm, maxDelay);
        unresolved[i] = ! (maxDelay > 0.0f);
    }

    pushAudioCurves();
}

// force is for a changed tempo or length, which the note types don't show; gridDirty covers a new
// set-up. Otherwise the remembered mask lets the call in each block return early.
void VELQOAudioProcessor::rebuildGrid (bool force) noexcept
{
    const auto types = gridTypes.load();

    if (! force && ! gridDirty && types == builtGridTypes)
        return;

    builtGridTypes = types;
    gridDirty = false;

    if (types == 0)
    {
        gridValues.clear();
        curves->getGrid().setGrid (nullptr);
    }
    else
    {
        const auto maxDelay = getMaxDelayTime();
        // gridValues passes through both calls: build fills it for the tempo, then
        // makeNoteGridValues fits it to the maximum delay and to the shortest delay of the set-up.
        noteGrid.build (audioTempo(), gridValues, (types & gridRegularBit) != 0, (types & gridTripletBit) != 0,
                        (types & gridDottedBit) != 0, static_cast<double> (maxDelay), true);
        makeNoteGridValues (gridValues, maxDelay, minimumDelaySeconds());
        curves->getGrid().setGrid (&gridValues);
    }

    // Pushed even when empty, so that an editor can drop the lines of a grid switched off.
    gridForEditor.push (gridValues);
}

void VELQOAudioProcessor::snapCurvesToNoteGrid() noexcept
{
    if (gridTypes.load() == 0)
        return;

    // Each point keeps its note while the note's length changes: a quarter lasts 0.5 s at 120 BPM
    // and 1 s at 60. That takes the grid of the old tempo, hence the copy before the rebuild.
    const auto previousGrid = noteGrid;
    const auto maxDelay = getMaxDelayTime();
    rebuildGrid (true);

    if (maxDelay > 0.0f)
    {
        const auto stepped = curves->isStepMode();
        for (auto& curve : audioCurves)
        {
            resnapDelayCurve (curve, previousGrid, maxDelay, audioTempo(), gridValues, maxDelay);
            curve = utilities::thinCurve (curve, stepped, thinningDistance);
        }

        pushAudioCurves();
        curvesChanged.store (true);
    }

    // Curves still on their way are read at the new tempo already.
    takeIncomingCurves();
}

int VELQOAudioProcessor::readResolution() const
{
    return products::algorithmToResolution (getChoice (Algorithm));
}

void VELQOAudioProcessor::reportLatency() noexcept
{
    const auto& setup = chain.getSetup();
    latencyMs.store (setup.sampleRate > 0.0 ? static_cast<float> (setup.fftSize * 1000.0 / setup.sampleRate) : 0.0f);
    hopMs.store (setup.hopMs);
    // The host is told 0 when resolutionFlag is set, while latencyMs still gives the transform's
    // length: 4096 samples at 48 kHz are 85.3 ms.
    setLatency (setup.resolutionFlag ? 0 : setup.fftSize);
}

//==============================================================================
void VELQOAudioProcessor::prepareResources (bool, bool, bool, bool)
{
    getParameterManager().updateModulation();

    const auto rate = getSampleRateValue();
    mute.prepare (rate);

    {
        // The scope has to end before memory.prepare: the change function locks this mutex too,
        // and one thread can't lock a std::mutex twice.
        const std::lock_guard<std::mutex> lock (audioSideMutex);
        curves->prepare (rate);
        // Matches no mask, as those run from 0 to 7, so the next rebuildGrid builds in any case.
        builtGridTypes = -1;
        chain.prepare (rate, getMaxBlockSize(), readResolution(), zeroLatency.load(),
                       getNumMainInputChannels(), getNumMainOutputChannels());
        feedback.prepare();
    }

    // Runs the change function, which takes the lock itself.
    memory.prepare (configuredMaxDelay.load());

    const std::lock_guard<std::mutex> lock (audioSideMutex);
    resolveAllStoredCurves();
    rebuildGrid (true);


    reportLatency();
}

void VELQOAudioProcessor::resetAfterSetupChange() noexcept
{
    chain.reset();
    delay.prepare();
    feedback.clear();
    // The shortest delay depends on the FFT and hop sizes, so the grid is out of date; the next
    // rebuildGrid picks this up even without force.
    gridDirty = true;
    reportLatency();
}

void VELQOAudioProcessor::updateParameters()
{
    getParameterManager().updateModulation();

    takeIncomingCurves();
    rebuildGrid (false);

    if (builtGridTypes != 0 && noteGrid.isBehind (getTransportState()))
        snapCurvesToNoteGrid();

    // Requested before mute.update asks for a pending change, so that the gains of this same block
    // can answer it.
    chain.getManager().requestResolution (readResolution(), zeroLatency.load());

    // The sampler is read after this update, and the feedback then takes the resulting times from
    // the delay, so these steps can't be swapped without using the last block's values.
    curves->update<Parameters> (getParameterManager());

    // The delay reads the curve values at its bands and turns them into seconds.
    if (delay.hasMemory())
        delay.setDelayTimes (curves->getSampler());

    const auto type = getChoice (FeedbackType) == 0 ? DelayFeedbackType::percent : DelayFeedbackType::rt24;
    feedback.setFeedback (getValue (Feedback), type, isOn (FeedbackOver), delay.getDelayTimes());
    feedback.setBand (getValue (FeedbackLP), getValue (FeedbackHP));
    kill.update (isOn (Kill), delay, feedback);
    feedback.setCrossFeed (isOn (XFeed));

    const auto gains = mute.update (chain.getManager().isChangePending(), getValue (InputLevel), getValue (OutputLevel),
                                    getCurrentBlockSize());
    setInputGain (gains.input);
    setOutputGain (gains.output);
    mix = getValue (DryWet);
}

void VELQOAudioProcessor::FrameEffects::process (velqo::dsp::fd::PhaseVocoder& frame) noexcept
{
    // Feedback goes in ahead of the delay, so what comes back is delayed again; afterSynthesis
    // stores the frame that feeds later rounds.
    owner.feedback.mix (frame);
    owner.delay.process (frame);
}

void VELQOAudioProcessor::processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer&)
{
    bypassResetDone = false;
    chain.process (mainBlock, getTransportState(), effects);

    // The wet path saturates before the dry/wet mix: feedback may build up.
    for (int channel = 0; channel < mainBlock.getNumChannels(); ++channel)
    {
        auto* samples = mainBlock.getWritePointer (channel);
        for (int i = 0; i < mainBlock.getNumSamples(); ++i)
            samples[i] = softClipSample (samples[i]);
    }
}

void VELQOAudioProcessor::processAudioBypassed()
{
    // Later blocks of the same bypass return at once, as the memory is empty already; processAudio
    // resets the flag for the next stretch.
    if (std::exchange (bypassResetDone, true))
        return;

    delay.clear();
    feedback.clearStores();
}

#include "common/PluginEntry.h"
