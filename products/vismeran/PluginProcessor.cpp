/*
 * Runs a spectral blur with pitch shift as an audio plug-in and connects it to its state, tempo
 * grid and editor. Before audio is processed, updateParameters applies the editor's grid, tempo
 * changes and parameter values; processAudio then sends the block through the spectral chain,
 * which calls FrameEffects on its frames, and through the low-pass, high-pass and soft clip. A new
 * frame size is only requested there and takes effect through resetAfterSetupChange. The message
 * thread has a tempo grid of its own and trades curves, grid values and requests with the audio
 * side through exchanges and atomics.
 */
#include "PluginProcessor.h"

#include "common/ProductIdentity.h"
#include "common/parameters/CommonParameters.h"
#include "common/parameters/CurveBoardState.h"
#include "common/parameters/ParameterLocks.h"
#include "common/tempo/BlurCurveValues.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "dsp/curves/CurveOperations.h"
#include "dsp/phasevocoder/SimdMath.h"
#include "dsp/phasevocoder/VectorKernels.h"
#include "core/state/StateTree.h"
#include "vismeran/VismeranState.h"
#include "vismeran/editor/Editor.h"

#include <cmath>

namespace
{
using namespace velqo;

/** The note a fresh curve stands for at every frequency: a regular eighth. */
constexpr int defaultNoteIndex = 3 * static_cast<int> (utilities::BPMDivision::Eighth) + static_cast<int> (utilities::BPMType::Regular);

/** Closer points than this are merged when a tempo change moves the curves. */
constexpr float minimumPointDistance = 0.02f;

// The order regular, triplet, dotted is also that of gridTypeSwitches and gridTypeAttachments;
// readGridTypes relies on it.
const juce::Identifier gridTypeKeys[] { velqo::curveGridRegular, velqo::curveGridTriplet, velqo::curveGridDotted };


/** A curve with two points at one x is drawn in steps; thinning must then
    keep its steps whole. */
bool isStaircase (const utilities::Curve& curve) noexcept
{
    // Starting at 1 makes an empty curve or a single point count as no staircase. Only neighbours
    // are compared, so two points at one x have to be adjacent to be found.
    for (size_t i = 1; i < curve.size(); ++i)
        if (curve[i].x == curve[i - 1].x)
            return true;

    return false;
}

} // namespace

VELQOAudioProcessor::VELQOAudioProcessor()
    : SpectralProduct (createParameterLayout(), addVismeranSettings, upgradeVismeranState, keepVismeranLiveSettings,
                       makeBusesProperties())
{
    // The flat curve holds a stored note rather than a time, so the fresh board is converted with
    // the tempo when it is read.
    getOrCreateStateChild (velqo::curveBoard, [] {
        return products::makeCurveBoardState (products::makeFlatCurve (noteIndexToStored (defaultNoteIndex)));
    });

    products::bindGlobalLocks (*this, { { velqo::inputLevelLock, velqo::getParameterID (InputLevel) },
                                        { velqo::outputLevelLock, velqo::getParameterID (OutputLevel) },
                                        { velqo::algorithmLock, velqo::getParameterID (Algorithm) } });

    // This is where a frame size requested in updateParameters reaches the effects, the latency
    // and the lush flag.
    chain.getManager().onSetupChanged = [this] { resetAfterSetupChange(); };

    auto& parameters = getParameterManager();
    // Empty curves read as blur time 0: dry at every frequency.
    curves = products::SpectralCurves::forParameters<Parameters> (parameters, products::makeFlatCurve (0.0f));
    // Turns sampled curve values into blur times in place; applyBlurTimes later hands that block
    // to the blur. The clamp comes first because the conversion is meant for 0..1.
    curves->getSampler().setBlockProcessor ([] (juce::dsp::AudioBlock<float>& block) {
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* values = block.getChannelPointer (channel);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                values[i] = curveValueToBlurTime (juce::jlimit (0.0f, 1.0f, values[i]), maxBlurTime, false);
        }
    }, true);

    getTransportState().tempoChanged = [this] { handleTempoChange(); };
    watchSettings();

    for (const auto parameter : { InvertCurve, ShiftCurve, SkewCurve, DryWet, CurveBoard_Position_X,
                                  CurveBoard_Position_Y, Envelope, PitchShift })
        parameters.setRandomisable (velqo::getParameterID (parameter), true);

    // Holds on to the curves built above, so it has to be created after them.
    curveFollower = std::make_unique<products::CurveBoardFollower> (getAudioParameterValueTree().getState(), *curves,
                                                                     [this] (float stored) { return storedToCurveValue (stored); });
    // Comes last, so that undo cannot take back what the constructor has set up.
    getStateManager().clearUndoHistory();
}

VELQOAudioProcessor::~VELQOAudioProcessor()
{
    // The callback captures this; left in place, a later tempo change would call into a processor
    // that is being destroyed.
    getTransportState().tempoChanged = nullptr;
}

//==============================================================================
void VELQOAudioProcessor::watchSettings()
{
    // The atomic switch gets its value at once, and the attachment then keeps it up to date. The
    // audio side reads the switches and so needs no access to the state tree.
    for (size_t i = 0; i < gridTypeAttachments.size(); ++i)
    {
        auto node = getOrCreateStateChild (gridTypeKeys[i]);
        gridTypeSwitches[i].store (utilities::isSwitchOn (node));

        // Without a node there is nothing to attach to; the switch keeps the value just stored.
        if (! node.isValid())
            continue;

        gridTypeAttachments[i] = makeValueAttachment (node.getPropertyAsValue (velqo::value, nullptr));
        gridTypeAttachments[i]->callback = [this, i] (const juce::var& stored) {
            gridTypeSwitches[i].store (static_cast<double> (stored) == 1.0);
        };
    }
}

VELQOAudioProcessor::GridTypes VELQOAudioProcessor::readGridTypes() const
{
    return { gridTypeSwitches[0].load(), gridTypeSwitches[1].load(), gridTypeSwitches[2].load() };
}

int VELQOAudioProcessor::readResolution() const
{
    return products::algorithmToResolution (getChoice (Algorithm));
}

int VELQOAudioProcessor::getLushSize() const noexcept
{
    // Twice the size above 48 kHz keeps the frame's duration: 2 n samples at 96 kHz last as long
    // as n at 48 kHz. At 44.1 and 48 kHz the plain size is used.
    return chain.getSetup().sampleRate > 48000.0 ? 2 * lushSize : lushSize;
}

float VELQOAudioProcessor::storedToCurveValue (float stored) noexcept
{
    // The qualifier is needed because this member hides the free function of the same name.
    return velqo::storedToCurveValue (stored, utilities::getTempoOffAudioThread (getTransportState()), maxBlurTime);
}

//==============================================================================
void VELQOAudioProcessor::prepareResources (bool, bool, bool, bool)
{
    // Comes before the parameter reads below, as in updateParameters.
    getParameterManager().updateModulation();

    const auto rate = getSampleRateValue();
    mute.prepare (rate);

    curves->prepare (rate);
    curves->setStepMode (utilities::isSwitchOn (getOrCreateStateChild (velqo::curveStepEnabled)));

    // The state may have changed while the attachments' messages wait.
    for (size_t i = 0; i < gridTypeSwitches.size(); ++i)
        gridTypeSwitches[i].store (utilities::isSwitchOn (getOrCreateStateChild (gridTypeKeys[i])));

    // The set-up comes first: the grid leaves out lengths below its hop.
    const auto maximumBlock = getMaxBlockSize();
    const auto numInputs = getNumMainInputChannels();
    const auto numOutputs = getNumMainOutputChannels();
    // The size is worked out from the new rate here; getLushSize reads the chain's set-up, which
    // still holds the previous rate until this call is done.
    if (isOn (LushMode))
        chain.prepareBySize (rate, maximumBlock, rate > 48000.0 ? 2 * lushSize : lushSize, lushOverlap, numInputs, numOutputs);
    else
        chain.prepare (rate, maximumBlock, readResolution(), false, numInputs, numOutputs);

    // Reads the mode from the chain's set-up, so it has to follow the chain's preparation.
    applyLush();
    blur.prepare();
    pitchShift.prepare (2);
    pitchShift.setSemitones (0.0f);
    // Both flags make the next updateParameters send the pitch and the blur times again, even if
    // their values equal those applied before this preparation.
    semitonesApplied = false;
    blurTimesApplied = false;

    for (size_t channel = 0; channel < lowPass.size(); ++channel)
    {
        lowPass[channel].prepare (rate);
        highPass[channel].prepare (rate);
    }

    storeSetupLengths();

    const auto types = readGridTypes();
    const auto tempo = utilities::getTempoOffAudioThread (getTransportState());

    // audioTempoGrid remembers the notes for later snapping, while the copy of the lengths is
    // turned into curve values for the sampler and the display.
    if (types.any())
    {
        audioTempoGrid.build (tempo, tempoGridList, types.regular, types.triplet, types.dotted, -1.0, false);
        auto values = tempoGridList;
        makeBlurGridValues (values, maxBlurTime, static_cast<double> (chain.getSetup().hopSeconds));
        publishGrid (values);
    }
    else
    {
        // With no grid type on, the curves run free, and the empty list tells the message thread
        // that there are no lines to name.
        curves->getGrid().setGrid (nullptr);
        audioGridValues.clear();
        gridValuesForMessageThread.push (audioGridValues);
    }

    // The curves are converted from the stored state again, as the tempo may have changed since
    // they were last read.
    curves->pushCurves (products::readCurveBoardCurves (getOrCreateStateChild (velqo::curveBoard),
                                                        [this] (float stored) { return storedToCurveValue (stored); }));


    // The latency is one FFT length, so it is set once the chain has its size, and again in
    // resetAfterSetupChange.
    setLatency (chain.getSetup().fftSize);
}

void VELQOAudioProcessor::storeSetupLengths() noexcept
{
    const auto& setup = chain.getSetup();
    // A frame of 4096 samples at 48 kHz gives 85.3 ms. The check avoids a division by zero while
    // there is no sample rate. The values are atomic because the message thread reads them too.
    frameLengthMs.store (setup.sampleRate > 0.0 ? static_cast<float> (setup.fftSize * 1000.0 / setup.sampleRate) : 0.0f);
    hopLengthMs.store (setup.hopMs);
}

void VELQOAudioProcessor::resetAfterSetupChange() noexcept
{
    // The old history belongs to another frame size, so the chain and both effects are emptied
    // before the lengths, the lush flag and the latency are taken from the new set-up.
    chain.reset();
    blur.reset();
    pitchShift.reset();
    // The same phases after every reset, so that a render or a bounce repeats.
    random.setSeed (lushSeed);
    // The pitch shift has just been reset; this makes the next updateParameters set its semitones
    // again, although the parameter has not moved.
    semitonesApplied = false;
    storeSetupLengths();
    applyLush();
    setLatency (chain.getSetup().fftSize);
}

void VELQOAudioProcessor::applyLush() noexcept
{
    // Taken from the running set-up and not from the LushMode parameter, which is ahead of the
    // chain while a change is pending. Phases are thus randomised only for frames of the matching
    // size.
    lush = ! chain.getSetup().isResolutionMode;

    // From the first frame of the new set-up (see updateParameters).
    if (lush)
        blur.setPhasesKept (false);

    // The random-phase stage gives the whole frame, residual included, the
    // gain of an incoherent sum; the residual must not have it twice.
    auto& synthesis = chain.getSynthesis();
    // With an incoherent gain of 2 the residual enters at 0.5 and leaves the random-phase stage at
    // 1.
    synthesis.setResidualGain (lush ? 1.0f / synthesis.getIncoherentGain() : 1.0f);
}

void VELQOAudioProcessor::publishGrid (const utilities::CurveGrid& values) noexcept
{
    // Three users get the same values: the sampler, the audio side's own copy, and the message
    // thread, which pulls them in formatCurvePointTextBlur.
    curves->getGrid().setGrid (&values);
    audioGridValues = values;
    gridValuesForMessageThread.push (values);
}

//==============================================================================
void VELQOAudioProcessor::handleTempoChange() noexcept
{
    // Without a grid the points are not tied to notes, so a new tempo moves nothing.
    if (! curves->getGrid().isEnabled())
        return;

    const auto types = readGridTypes();
    const auto tempo = getTransportState().getEffectiveBPM();

    // Every point goes to the note it stood for in the grid it was snapped to.
    const auto previousGrid = audioTempoGrid;
    // Overwrites the grid, which is why the previous one was copied first. An eighth lasts 0.25 s
    // at 120 BPM and 0.5 s at 60 BPM, so a point snapped to it moves from the first length to the
    // second.
    audioTempoGrid.build (tempo, tempoGridList, types.regular, types.triplet, types.dotted, maxBlurTime, true);
    auto values = tempoGridList;
    makeBlurGridValues (values, maxBlurTime, static_cast<double> (chain.getSetup().hopSeconds));

    auto& bank = curves->getBank();
    for (size_t i = 0; i < dsp::CurveBank::numCurves; ++i)
    {
        // Starts from the curve in use, then takes a newer one if the editor has left it in the
        // input. Otherwise that edit would arrive later, still placed for the old tempo.
        auto curve = bank.getCurrentCurve (i);
        bank.getInput (i).tryPull (curve);
        resnapCurveToTempo (curve, previousGrid, tempo, values, maxBlurTime);
        // Not through the input: the editor is that exchange's one writer.
        bank.replaceCurrentCurve (i, utilities::thinCurve (curve, isStaircase (curve), minimumPointDistance));
    }

    // Follows the loop, so that the curves are already on their new notes when the grid is
    // published.
    publishGrid (values);
    // The editor asks for this flag through consumeGridChanged.
    gridChanged.store (true);
}

void VELQOAudioProcessor::applyEditorGrid() noexcept
{
    // The exchange takes the request and leaves none behind, so it is handled once. If the editor
    // has sent several since the last block, the latest counts.
    const auto request = editorGridRequest.exchange (noGridRequest);

    if (request == gridOffRequest)
    {
        // Switching off clears the sampler's grid and both copies of the values, as in
        // prepareResources without a grid type.
        curves->getGrid().setGrid (nullptr);
        audioGridValues.clear();
        gridValuesForMessageThread.push (audioGridValues);
    }
    else if (request == gridOnRequest && editorGrid.tryPull (editorGridValues))
    {
        // The tempo grid the values came from, so that a later tempo change
        // knows which note each point stands for.
        const auto types = readGridTypes();
        audioTempoGrid.build (getTransportState(), tempoGridList, types.regular, types.triplet, types.dotted,
                              maxBlurTime, false);
        // The editor's values are used as they came; the rebuild above only refreshes the note
        // list behind them.
        publishGrid (editorGridValues);
    }
}

void VELQOAudioProcessor::updateParameters()
{
    getParameterManager().updateModulation();
    // The editor's grid goes in before the tempo check below, so that a tempo change in the same
    // block snaps to the grid just chosen.
    applyEditorGrid();

    // The first host tempo is no change to the tracker, but the grid of the
    // preparation was built at the fallback tempo.
    if (audioTempoGrid.isBehind (getTransportState()))
        handleTempoChange();

    // Taken before the frames move the tracker's position within the block.
    blur.setTransport (dsp::fd::fx::BlurClock::TransportEvents::fromTransport (getTransportState()));

    // The request is repeated in each block and does not resize anything by itself. Its pending
    // state is passed to the mute further down.
    auto& spectralManager = chain.getManager();
    if (isOn (LushMode))
        spectralManager.requestSize (getLushSize(), lushOverlap);
    else
        spectralManager.requestResolution (readResolution(), false);

    // Mixes the curves for this block; applyBlurTimes compares the result with what the blur
    // already has, so it has to run afterwards.
    curves->update<Parameters> (getParameterManager());
    applyBlurTimes();

    blur.setGain (getValue (Gain));
    blur.setEnvelope (getValue (Envelope));
    blur.setDirection (isOn (Direction));
    blur.setFreeze (isOn (Freeze));

    const auto semitones = getValue (PitchShift);
    // The flag covers the first block and the one after a reset, when appliedSemitones no longer
    // says what the pitch shift holds.
    if (! semitonesApplied || semitones != appliedSemitones)
    {
        pitchShift.setSemitones (semitones);
        appliedSemitones = semitones;
        semitonesApplied = true;
    }

    // The blur's residual phases are of no use where the random-phase stage
    // draws every phase anew, or the pitch shift moves the bins.
    blur.setPhasesKept (! lush && semitones == 0.0f);

    updateFilters();

    // The levels pass through the mute rather than going straight to the gains, so that it can act
    // on them while a change of frame size is pending.
    const auto gains = mute.update (spectralManager.isChangePending(), getValue (InputLevel), getValue (OutputLevel),
                                    getCurrentBlockSize());
    setInputGain (gains.input);
    setOutputGain (gains.output);
    mix = getValue (DryWet);
}

void VELQOAudioProcessor::applyBlurTimes() noexcept
{
    // Turning 2 x 4096 curve values into times costs a power each: only when
    // the curves moved.
    const auto& curve = curves->getMixedCurve();
    const auto& spread = curves->getMixedSpread();

    // The curve and its spread both have to match, since either one changes the sampled times. The
    // flag forces a first transfer after a preparation, when the comparison alone could find two
    // equal curves.
    if (blurTimesApplied && curve == appliedCurve && spread == appliedSpread)
        return;

    const auto times = curves->getSampledBlock();
    blur.setBlurTimes (juce::dsp::AudioBlock<const float> (times), maxBlurTime);
    // Remembered after the transfer, as the reference for the next block's comparison.
    appliedCurve = curve;
    appliedSpread = spread;
    blurTimesApplied = true;
}

void VELQOAudioProcessor::updateFilters() noexcept
{
    // At 48 kHz a control of 0.5 gives 20 x 1200^0.5, about 693 Hz. A low-pass control of 1 gives
    // 24 kHz, whose coefficient is held at maxCoefficient, so the signal passes almost unchanged.
    // Before the first preparation the rate is 0, and so are both coefficients.
    const auto rate = static_cast<double> (lowPass[0].getSampleRate());
    const auto lowCoefficient = dsp::OnePoleFilter::coefficientForCutoff (dsp::OnePoleFilter::cutoffForControl (getValue (LowPass), rate), rate);
    const auto highCoefficient = dsp::OnePoleFilter::coefficientForCutoff (dsp::OnePoleFilter::cutoffForControl (getValue (HighPass), rate), rate);

    for (size_t channel = 0; channel < lowPass.size(); ++channel)
    {
        // Only the targets are set; the filters glide towards them sample by sample in
        // processAudio. Both channels get the same ones and so stay matched.
        lowPass[channel].setTarget (lowCoefficient);
        highPass[channel].setTarget (highCoefficient);
    }
}

//==============================================================================
void VELQOAudioProcessor::FrameEffects::process (velqo::dsp::fd::PhaseVocoder& frame) noexcept
{
    // The blur comes first, so the pitch shift moves bins that are already blurred.
    owner.blur.process (frame);
    owner.pitchShift.process (frame);
}

void VELQOAudioProcessor::FrameEffects::beforeInverse (velqo::dsp::fd::PhaseVocoder& frame) noexcept
{
    // Runs after blur and pitch shift, just before the inverse transform, so that nothing later
    // puts an ordered phase back.
    if (owner.lush)
        owner.randomisePhases (frame);
}

const VELQOAudioProcessor::PhaseTable& VELQOAudioProcessor::PhaseTable::get()
{
    // Built once per process, on first use.
    static const PhaseTable table;
    // The language guards the initialisation of a local static, so processors created on different
    // threads can share the one table.
    return table;
}

VELQOAudioProcessor::PhaseTable::PhaseTable()
{
    constexpr auto pi = juce::MathConstants<double>::pi;

    for (size_t i = 0; i < size; ++i)
    {
        // Index 0 stands for -pi, the middle index for phase 0 and the last for one step short of
        // pi, so no phase appears twice.
        const auto phase = 2.0 * pi * static_cast<double> (i) / static_cast<double> (size) - pi;
        cosine[i] = static_cast<float> (std::cos (phase));
        sine[i] = static_cast<float> (std::sin (phase));
    }
}

void VELQOAudioProcessor::randomisePhases (velqo::dsp::fd::PhaseVocoder& frame) noexcept
{
    auto spectrum = frame.getFrameSpectrum();
    const auto pairs = chain.getSetup().frameSize / 2;
    // Bounded by the spectrum as well as by the outputs, so that no channel pointer beyond the
    // frame is asked for.
    const auto channels = juce::jmin (chain.getNumOutputChannels(), static_cast<int> (spectrum.getNumChannels()));
    const auto gain = chain.getSynthesis().getIncoherentGain();

    // The generator's draws in chunks, in the order of the bins.
    constexpr int chunk = 64;
    int indices[chunk];

    // The channels draw from one generator in turn, so they get different phases. Changing the
    // order of the draws would change the sound of a repeated render.
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* values = spectrum.getChannelPointer (static_cast<size_t> (channel));

        for (int start = 0; start < pairs; start += chunk)
        {
            // The last chunk may be shorter: 100 pairs are drawn as 64 and 36.
            const auto count = juce::jmin (chunk, pairs - start);

            // A uniform phase in [-pi, pi), in steps of 1/4096 of a cycle.
            velqo::dsp::fd::kernels::fillRandomIndices (random, indices, count, PhaseTable::bits);
            // A pair is two floats, the real and the imaginary part, hence the factor 2 on the bin
            // index.
            randomiseChunk (values + 2 * start, indices, count, gain);
        }

        // Pair 0 has been given a random phase like the others, so its second value can be cleared
        // only after the loop.
        values[1] = 0.0f;
    }
}

void VELQOAudioProcessor::randomiseChunk (float* values, const int* indices, int count, float gain) const noexcept
{
    int k = 0;

#if VELQO_SIMD_SSE2
    const auto scale = _mm_set1_ps (gain);

    // Four pairs, or eight floats, at a time. The loop stops before a group that would reach past
    // count and leaves the rest to the scalar loop.
    for (; k + 4 <= count; k += 4)
    {
        const auto front = _mm_loadu_ps (values + 2 * k);
        const auto back = _mm_loadu_ps (values + 2 * k + 4);
        // Sorts re0 im0 re1 im1 and re2 im2 re3 im3 into one vector of four real parts and one of
        // four imaginary parts.
        const auto re = _mm_shuffle_ps (front, back, _MM_SHUFFLE (2, 0, 2, 0));
        const auto im = _mm_shuffle_ps (front, back, _MM_SHUFFLE (3, 1, 3, 1));
        const auto magnitude = _mm_mul_ps (_mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im))), scale);

        const auto* const i = indices + k;
        // SSE2 has no gather instruction, so the table entries are fetched one by one.
        const auto cosine = _mm_setr_ps (phaseTable.cosine[static_cast<size_t> (i[0])], phaseTable.cosine[static_cast<size_t> (i[1])],
                                         phaseTable.cosine[static_cast<size_t> (i[2])], phaseTable.cosine[static_cast<size_t> (i[3])]);
        const auto sine = _mm_setr_ps (phaseTable.sine[static_cast<size_t> (i[0])], phaseTable.sine[static_cast<size_t> (i[1])],
                                       phaseTable.sine[static_cast<size_t> (i[2])], phaseTable.sine[static_cast<size_t> (i[3])]);
        const auto newRe = _mm_mul_ps (magnitude, cosine);
        const auto newIm = _mm_mul_ps (magnitude, sine);
        // Interleaves the results again: the low half gives pairs 0 and 1, the high half pairs 2
        // and 3, back in their old places.
        _mm_storeu_ps (values + 2 * k, _mm_unpacklo_ps (newRe, newIm));
        _mm_storeu_ps (values + 2 * k + 4, _mm_unpackhi_ps (newRe, newIm));
    }
#endif

    // Goes on from where the vector loop stopped, or does the whole chunk where SSE2 is not built
    // in. Both paths have to compute the same thing.
    for (; k < count; ++k)
    {
        // Both parts are read before either is written, as the result replaces them. The pair (3,
        // 4) with gain 1 has magnitude 5 and becomes (5, 0) for phase 0.
        const auto re = values[2 * k], im = values[2 * k + 1];
        const auto magnitude = std::sqrt (re * re + im * im) * gain;
        const auto index = static_cast<size_t> (indices[k]);
        values[2 * k] = magnitude * phaseTable.cosine[index];
        values[2 * k + 1] = magnitude * phaseTable.sine[index];
    }
}

void VELQOAudioProcessor::processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer&)
{
    // Arms the reset for the next bypass.
    dspResetDone = false;
    // Calls back into FrameEffects for the frames, so blur, pitch shift and random phases happen
    // inside this call.
    chain.process (mainBlock, getTransportState(), effects);

    // The smallest of the three counts keeps the loops within the filter arrays and the buffer.
    const auto channels = juce::jmin (static_cast<int> (lowPass.size()), getNumMainOutputChannels(), mainBlock.getNumChannels());
    const auto numSamples = mainBlock.getNumSamples();

    // The clip comes after the filters and feeds nothing back: a pass of its own.
    if (channels == 2)
    {
        dsp::OnePoleFilter::processLowThenHighPass (lowPass, highPass, mainBlock.getWritePointer (0), mainBlock.getWritePointer (1), numSamples);
    }
    else
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            auto& low = lowPass[static_cast<size_t> (channel)];
            auto& high = highPass[static_cast<size_t> (channel)];
            auto* samples = mainBlock.getWritePointer (channel);

            // One sample goes through both filters before the next, which gives the same values as
            // the stereo call above.
            for (int i = 0; i < numSamples; ++i)
                samples[i] = high.processHighPass (low.processLowPass (samples[i]));
        }
    }

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = mainBlock.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = clipSoftly (samples[i]);
    }
}

void VELQOAudioProcessor::processAudioBypassed()
{
    // Once per bypass: the history is stale by the time processing resumes.
    if (! dspResetDone)
    {
        blur.lightReset();
        dspResetDone = true;
    }
}

//==============================================================================
void VELQOAudioProcessor::rebuildMessageTempoGrid()
{
    // Uses a grid separate from audioTempoGrid, which the audio thread may be rebuilding. The
    // lengths are a by-product that is dropped here.
    const auto types = readGridTypes();
    utilities::CurveGrid lengths;
    messageTempoGrid.build (utilities::getTempoOffAudioThread (getTransportState()), lengths,
                            types.regular, types.triplet, types.dotted, maxBlurTime, false);
}

float VELQOAudioProcessor::curveValueToStored (float curveValue)
{
    // Rebuilt on each call, since the tempo or the grid switches may have changed since the last
    // one.
    rebuildMessageTempoGrid();
    return velqo::curveValueToStored (curveValue, maxBlurTime, messageTempoGrid);
}

void VELQOAudioProcessor::makeGridValues (utilities::CurveGrid& out, bool regular, bool triplet, bool dotted)
{
    // The types come from the caller, not from the switches, so messageTempoGrid may afterwards
    // differ from the active grid. The methods that read it rebuild it first.
    messageTempoGrid.build (utilities::getTempoOffAudioThread (getTransportState()), out, regular, triplet, dotted,
                            maxBlurTime, false);
    // out holds note lengths up to here and curve values afterwards. The hop is kept in
    // milliseconds and needed in seconds.
    makeBlurGridValues (out, maxBlurTime, static_cast<double> (getHopLengthMs()) / 1000.0);
}

void VELQOAudioProcessor::setCurveGrid (bool stepEnabled, std::optional<const utilities::CurveGrid*> grid)
{
    // The switches' nodes are written by now; their attachments would tell
    // the audio side only later.
    for (size_t i = 0; i < gridTypeSwitches.size(); ++i)
        gridTypeSwitches[i].store (utilities::isSwitchOn (getOrCreateStateChild (gridTypeKeys[i])));

    // An empty optional and a null pointer both mean that the grid is off.
    if (grid.has_value() && *grid != nullptr)
    {
        // The values are pushed before the request is stored; the other way round, the audio
        // thread could take the request and find no grid to pull.
        editorGrid.push (**grid);
        editorGridRequest.store (gridOnRequest);
    }
    else
    {
        editorGridRequest.store (gridOffRequest);
    }

    setCurveStepEnabled (stepEnabled);
}

float VELQOAudioProcessor::curveValueToStoredForTypes (float curveValue, bool regular, bool triplet, bool dotted)
{
    // With no grid type there is no note to store, so the point is kept as a blur time, which does
    // not follow the tempo.
    if (! (regular || triplet || dotted))
        return curveValueToBlurTime (curveValue, maxBlurTime, true);

    utilities::CurveGrid lengths;
    messageTempoGrid.build (utilities::getTempoOffAudioThread (getTransportState()), lengths, regular, triplet, dotted,
                            maxBlurTime, false);
    return velqo::curveValueToStored (curveValue, maxBlurTime, messageTempoGrid);
}

std::unique_ptr<Editor> VELQOAudioProcessor::makeEditorContent (
    bool collapsible, juce::ValueTree& curveBoardTree, juce::ValueTree stepEnabled, juce::ValueTree gridRegular,
    juce::ValueTree gridTriplet, juce::ValueTree gridDotted, juce::ValueTree pitchSteppingNode, juce::Value mixLockValue,
    CurveCallback curveEdited, FetchCallback fetchCurveDisplay, FetchCallback fetchSpreadDisplay,
    GridValuesCallback makeGridValues, CurveGridCallback setCurveGrid, std::function<bool()> consumeCurvesChanged,
    VELQOAudioProcessor& processor)
{
    return std::make_unique<Editor> (collapsible, curveBoardTree, std::move (stepEnabled), std::move (gridRegular),
                                     std::move (gridTriplet), std::move (gridDotted), std::move (pitchSteppingNode),
                                     std::move (mixLockValue), std::move (curveEdited), std::move (fetchCurveDisplay),
                                     std::move (fetchSpreadDisplay), std::move (makeGridValues), std::move (setCurveGrid),
                                     std::move (consumeCurvesChanged), processor);
}

juce::AudioProcessorEditor* VELQOAudioProcessor::createEditor()
{
    auto curveBoardTree = getOrCreateStateChild (velqo::curveBoard);
    auto mixLockValue = utilities::getMixLockValue (getStateTree());

    auto& parameters = getParameterManager();
    auto* padX = parameters.getParameter (static_cast<int> (CurveBoard_Position_X));
    auto* padY = parameters.getParameter (static_cast<int> (CurveBoard_Position_Y));
    // The pad shows the modulated position: 0.9 with an offset of 0.3 is drawn at 1.0, because the
    // sum is clamped to the pad.
    const auto padPoint = [padX, padY] {
        return juce::Point<float> { juce::jlimit (0.0f, 1.0f, padX->getCurrentValue() + padX->getModulationOffset()),
                                    juce::jlimit (0.0f, 1.0f, padY->getCurrentValue() + padY->getModulationOffset()) };
    };

    auto content = makeEditorContent (
        true, curveBoardTree, getOrCreateStateChild (velqo::curveStepEnabled), getOrCreateStateChild (velqo::curveGridRegular),
        getOrCreateStateChild (velqo::curveGridTriplet), getOrCreateStateChild (velqo::curveGridDotted),
        getOrCreateStateChild (velqo::pitchStepping), mixLockValue,
        [this] (std::size_t index, const utilities::Curve& curve) { curves->getBank().push (index, curve); },
        [this, padPoint] (utilities::Curve& curve, juce::Point<float>& point) {
            // The point is refreshed whether or not a new curve was waiting, so the pad moves even
            // while the curves stand still.
            curves->getBank().getDisplayCurve().tryPull (curve);
            point = padPoint();
        },
        [this, padPoint] (utilities::Curve& curve, juce::Point<float>& point) {
            curves->getBank().getDisplaySpread().tryPull (curve);
            point = padPoint();
        },
        [this] (utilities::CurveGrid& out, bool regular, bool triplet, bool dotted) { makeGridValues (out, regular, triplet, dotted); },
        [this] (bool step, std::optional<const utilities::CurveGrid*> grid) { setCurveGrid (step, grid); },
        [this] { return consumeGridChanged(); }, *this);

    return products::makeProductEditor (*this, std::shared_ptr<juce::Component> (std::move (content)));
}

void VELQOAudioProcessor::formatCurvePointTextBlur (juce::Point<float> point, juce::String& text)
{
    // Picks up a grid published since the last call, so that the text names the lines that the
    // audio side snaps to.
    gridValuesForMessageThread.tryPull (messageGridValues);
    rebuildMessageTempoGrid();

    const BlurPointTextSettings settings { isGridActive(), getHopLengthMs(), maxBlurTime };
    text = velqo::formatCurvePointTextBlur (point, settings, messageGridValues, messageTempoGrid);
}

#include "common/PluginEntry.h"
