/*
 * Runs the plug-in's audio path: main input and side chain are collected in two FIFOs, transformed
 * frame by frame, filtered and overlapped into the output. prepareResources sizes everything for
 * the host's format, updateParameters passes the current values to the curves and the filter, and
 * processAudio then runs processHop for each frame that is ready. Within a hop the input frame
 * carries the heard signal and the side-chain frame the target, even when the two are swapped.
 * Levels and monitoring flags pass between the audio path and other callers through atomics.
 */
#include "PluginProcessor.h"

#include "editor/Editor.h"

#include "common/HintsMenu.h"
#include "common/ProductIdentity.h"
#include "common/parameters/CommonParameters.h"
#include "common/parameters/CurveBoardState.h"
#include "common/parameters/ParameterLocks.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/processor/GainRamp.h"
#include "core/state/Identifiers.h"
#include "core/tables/NoteTable.h"
#include "core/upgrade/LiveSettingsInPatch.h"
#include "core/upgrade/StateUpgrade.h"
#include "dsp/curves/CurveOperations.h"
#include "dsp/spectral/SpectralFunctions.h"

#include <cmath>

namespace velqo
{
// Maps -30..0 dB to 0..1, limited at both ends: a peak of 0.1 is -20 dB and gives 10 / 30 = 0.33.
// The negated test also catches NaN, and zero never reaches the logarithm.
float levelToIndicator (float peak) noexcept
{
    if (! (peak > 0.0f))
        return 0.0f;

    return (juce::jmax (20.0f * std::log10 (juce::jmin (peak, 1.0f)), -30.0f) + 30.0f) / 30.0f;
}
} // namespace velqo

namespace
{
using namespace velqo;

void addProductSettings (juce::ValueTree& parameters)
{
    parameters.appendChild (utilities::createRangedValueNode (velqo::curveStepEnabled, true), nullptr);
}

bool upgradeFerrusk (juce::ValueTree& patch, const juce::String& version)
{
    return utilities::upgradeState (patch, "Ferrusk", version);
}



/** Every channel of a spectrum scaled by the filter's gains, bin by bin: the
    same as rebuilding it from the filtered magnitudes and the exact phases. */
void applyGains (juce::dsp::AudioBlock<float> spectrum, const juce::dsp::AudioBlock<float>& gains, int numChannels) noexcept
{
    const auto bins = static_cast<int> (gains.getNumSamples());
    const auto length = static_cast<int> (spectrum.getNumSamples());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* const bin = spectrum.getChannelPointer (static_cast<size_t> (channel));
        const auto* const gain = gains.getChannelPointer (static_cast<size_t> (channel));
        // The spectrum holds real and imaginary parts alternately, so it has half as many bins as
        // floats. With 2048 floats the last bin is 1023, at indices 2046 and 2047.
        const auto count = juce::jmin (bins, length / 2);

        // Bin 0 keeps its gain of 1; the Nyquist value is dropped.
        for (int k = 1; k < count; ++k)
        {
            bin[2 * k] *= gain[k];
            bin[2 * k + 1] *= gain[k];
        }

        if (length > 1)
            bin[1] = 0.0f;
    }
}

float peakOf (const juce::AudioBuffer<float>& block) noexcept
{
    // The largest absolute sample over all channels; an empty buffer counts as silence.
    return block.getNumChannels() > 0 && block.getNumSamples() > 0 ? block.getMagnitude (0, block.getNumSamples()) : 0.0f;
}
} // namespace

VELQOAudioProcessor::VELQOAudioProcessor()
    : SpectralProduct (createParameterLayout(), addProductSettings, upgradeFerrusk, utilities::keepLiveSettingsInPatch,
                       makeBusesProperties())
{

    auto& parameters = getParameterManager();
    curves = products::SpectralCurves::forParameters<Parameters> (parameters, products::makeFlatCurve (0.0f));
    // The lambda reads `amount` each time the sampler runs it, so updateParameters stores the new
    // amount before it updates the curves.
    curves->getSampler().setBlockProcessor ([this] (juce::dsp::AudioBlock<float>& block) { block.multiplyBy (amount); });

    // Ferrusk's own output stage rounds off overs instead of cutting them.
    softClip = true;

    // Full effect at every frequency until the user draws otherwise.
    getOrCreateStateChild (velqo::curveBoard, [] { return products::makeCurveBoardState (products::makeFlatCurve (1.0f)); });

    products::bindGlobalLocks (*this, { { velqo::inputLevelLock, velqo::getParameterID (InputLevel) },
                                        { velqo::outputLevelLock, velqo::getParameterID (OutputLevel) },
                                        { velqo::sideChainLevelLock, velqo::getParameterID (SidechainLevel) } });

    for (const auto parameter : { InvertCurve, ShiftCurve, SkewCurve, FXAmount, Detail, FormantShift, Smooth,
                                  CurveBoard_Position_X, CurveBoard_Position_Y })
        parameters.setRandomisable (velqo::getParameterID (parameter), true);

    curveFollower = std::make_unique<products::CurveBoardFollower> (getAudioParameterValueTree().getState(), *curves);
    // Comes after the child state is created above, so that the user's undo history starts empty.
    getStateManager().clearUndoHistory();
}

VELQOAudioProcessor::~VELQOAudioProcessor() = default;

juce::AudioProcessorEditor* VELQOAudioProcessor::createEditor()
{
    auto board = getOrCreateStateChild (velqo::curveBoard);
    auto stepSetting = getOrCreateStateChild (velqo::curveStepEnabled);
    // The callbacks below keep references to the bank and the two pad parameters, so the curves
    // object must stay in place as long as the editor content exists.
    auto& bank = curves->getBank();
    auto& padX = getParameter (CurveBoard_Position_X);
    auto& padY = getParameter (CurveBoard_Position_Y);

    auto content = std::make_shared<velqo::Editor> (
        true, board, stepSetting,
        [&bank] (std::size_t index, const utilities::Curve& curve) { bank.push (index, curve); },
        [&bank, &padX, &padY] (utilities::Curve& curve, juce::Point<float>& point) {
            // This callback reports the modulated position. An offset can push it off the pad, for
            // example 0.9 + 0.3 = 1.2, so it is limited to 0..1.
            bank.getDisplayCurve().tryPull (curve);
            point = { juce::jlimit (0.0f, 1.0f, padX.getCurrentValue() + padX.getModulationOffset()),
                      juce::jlimit (0.0f, 1.0f, padY.getCurrentValue() + padY.getModulationOffset()) };
        },
        [&bank, &padX, &padY] (utilities::Curve& curve, juce::Point<float>& point) {
            bank.getDisplaySpread().tryPull (curve);
            // Here the position is the parameter's own value, without the modulation offset.
            point = { padX.getCurrentValue(), padY.getCurrentValue() };
        },
        // Ferrusk has no grid values: only the step flag reaches the audio side.
        [this] (bool stepEnabled, const utilities::CurveGrid*) { setCurveStepEnabled (stepEnabled); },
        *this);

    return products::makeProductEditor (*this, std::move (content), [this] (juce::PopupMenu& menu) { addSettingsMenuItems (menu); });
}

void VELQOAudioProcessor::addSettingsMenuItems (juce::PopupMenu& menu)
{
    products::addHintsMenu (menu, getStateManager());
}

// Builds the label of a curve point, for example x = 0.5 and y = 0.5 give 50 x 20 = 1000 Hz and
// 50%. The caller's `y` is itself changed to the percentage.
void VELQOAudioProcessor::formatCurvePointText (const float& x, float& y, juce::String& text)
{
    // 50 x 400^x is the log sweep from 50 Hz to 20 kHz for any Nyquist, and
    // needs no sample rate, which is 0 before the host prepares the plug-in.
    const auto frequency = x < 1.0f ? 50.0 * std::pow (400.0, static_cast<double> (x)) : 20000.0;
    const auto& note = utilities::findNearestNote (static_cast<float> (frequency));

    y = 100.0f * y;
    text = juce::String (frequency, 1) + " Hz " + note.first + "\n" + juce::String (static_cast<double> (y), 1) + "%";
}

VELQOAudioProcessor::Levels VELQOAudioProcessor::getLevels() const noexcept
{
    // The values follow the order of the members in Levels. Each is loaded on its own, so they may
    // come from different blocks.
    return { inputLevelRaw.load(), inputLevel.load(), sidechainLevelRaw.load(), sidechainLevel.load(), outputLevel.load() };
}

void VELQOAudioProcessor::setMonitoring (bool input, bool sidechain) noexcept
{
    monitorInput.exchange (input);
    monitorSidechain.exchange (sidechain);
}

void VELQOAudioProcessor::prepareResources (bool, bool, bool, bool)
{
    getParameterManager().updateModulation();

    const auto rate = getSampleRateValue();
    curves->prepare (rate);
    curves->pushCurves (products::readCurveBoardCurves (getOrCreateStateChild (velqo::curveBoard)));
    curves->setStepMode (utilities::isSwitchOn (getOrCreateStateChild (velqo::curveStepEnabled)));

    // Keeps the buffers at one sample or more even if the host reports a block size of 0.
    const auto maxBlock = juce::jmax (1, getMaxBlockSize());
    numInputs = juce::jlimit (1, 2, getNumMainInputChannels());
    numOutputs = juce::jlimit (1, 2, getNumMainOutputChannels());

    // Doubling the size above 48 kHz keeps the frame's duration similar: 2048 samples at 48 kHz
    // and 4096 at 96 kHz both last about 42.7 ms.
    const auto fftSize = rate > 48000.0 ? 4096 : 2048;
    // Must come before the set-up is read for the latency and hop values further down.
    manager.prepareBySize (rate, maxBlock, fftSize, 16);

    inputBuffer.resize (maxBlock, numInputs);
    outputBuffer.resize (maxBlock, numOutputs);
    outputBuffer.reset();
    inputFrame.prepare();
    stft.setNumChannels (numInputs, numOutputs);

    // Two channels whatever the main input has: the side chain may be stereo
    // under a mono input, and a swap hears it.
    sideChainBuffer.resize (maxBlock, velqo::products::SpectralFrame::numChannels);
    sideChainFrame.prepare();
    filter.prepare (velqo::products::SpectralFrame::numChannels);

    // The last argument keeps the old memory when it is large enough and nothing is cleared by the
    // call, hence the explicit clear.
    silence.setSize (velqo::products::SpectralFrame::numChannels, maxBlock, false, false, true);
    silence.clear();

    const auto& setup = manager.getSetup();
    // 2048 samples at 48 kHz give 42.7 ms; a rate of 0 gives 0 instead of a division by zero.
    latencyMs.exchange (rate > 0.0 ? static_cast<float> (setup.fftSize * 1000.0 / rate) : 0.0f);
    hopMs.exchange (setup.hopMs);

    // The host is told a delay of one whole frame.
    setLatency (setup.fftSize);
}

void VELQOAudioProcessor::updateParameters()
{
    getParameterManager().updateModulation();

    // Stored first because the curve sampler's block processor multiplies by it.
    amount = getValue (FXAmount);

    curves->update<Parameters> (getParameterManager());
    // Follows the curve update, so that the filter gets this block's sampled values.
    filter.setCurveAmounts (curves->getSampledBlock());

    // The parameter is in milliseconds, the filter takes seconds.
    filter.setSmoothing (getValue (Smooth) / 1000.0f);
    filter.setDetail (getValue (Detail));
    filter.setFormantShift (getValue (FormantShift));

    sideChainGain = products::levelToGain (getValue (SidechainLevel));
    swapInputs = isOn (Swap);

    setInputGain (products::levelToGain (getValue (InputLevel)));
    setOutputGain (products::levelToGain (getValue (OutputLevel)));
}

// Transforms one time frame into the spectrum of `into`. It changes the channel count of the
// shared transform, so processHop sets the count again before the inverse.
void VELQOAudioProcessor::forward (juce::dsp::AudioBlock<float> time, velqo::products::SpectralFrame& into, int numChannels) noexcept
{
    stft.setNumChannels (numChannels, numOutputs);
    stft.forward (time, into.getSpectrum(), manager.getSetup().fftSize);

    // A mono source fills both channels, so the filter, the monitor and the mono mix can rely on
    // two.
    if (numChannels == 1)
        into.duplicateFirstChannel();
}

void VELQOAudioProcessor::processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer&)
{
    inputLevelRaw.exchange (levelToIndicator (getInputPeak()));
    inputLevel.exchange (levelToIndicator (peakOf (mainBlock)));

    inputBuffer.push (mainBlock);

    const auto& sideChain = getSideChainA();
    const auto sideChainChannels = juce::jmin (sideChain.getNumChannels(), velqo::products::SpectralFrame::numChannels);
    const auto hasSideChain = sideChainChannels > 0;

    if (hasSideChain)
    {
        const auto peak = peakOf (sideChain);
        sidechainLevelRaw.exchange (levelToIndicator (peak));
        // The gain is applied to the peak only. The samples enter the FIFO unscaled and processHop
        // scales each frame it reads.
        sidechainLevel.exchange (levelToIndicator (peak * sideChainGain));
        sideChainBuffer.push (sideChain);
    }
    else
    {
        // When a side chain returns, its smoothing starts from 0 dB and not from the envelope it
        // had before.
        filter.clearState();
        sidechainLevelRaw.exchange (0.0f);
        sidechainLevel.exchange (0.0f);

        // Silence of the main block's length goes in, so the side chain's FIFO advances with the
        // input's. The buffer below only refers to the silence memory and allocates no samples.
        const auto length = juce::jmin (mainBlock.getNumSamples(), silence.getNumSamples());
        const juce::AudioBuffer<float> quiet (silence.getArrayOfWritePointers(), silence.getNumChannels(), length);
        sideChainBuffer.push (quiet);
    }

    const auto hop = manager.getSetup().hopSize;
    // Only the input FIFO is asked, which relies on both having received the same number of
    // samples.
    const auto hops = inputBuffer.framesAvailable();
    auto& position = getTransportState();

    for (int index = 0; index < hops; ++index)
    {
        // Each hop sees the transport at its own offset in the block: with a hop of 128 the second
        // frame is at 128. The offset returns to 0 after the loop.
        position.setPosition (static_cast<juce::int64> (index) * hop);
        processHop (hasSideChain, sideChainChannels);
    }

    position.setPosition (0);
    // Replaces the block's input, so it has to wait until every hop has added its frame.
    outputBuffer.readBlock (mainBlock);
    outputLevel.exchange (levelToIndicator (peakOf (mainBlock)));
}

void VELQOAudioProcessor::processHop (bool hasSideChain, int sideChainChannels) noexcept
{
    // Both flags are read once, so a change from outside cannot split a hop between two settings.
    // Relaxed order is enough because no other data depends on them.
    const auto monitoringInput = monitorInput.load (std::memory_order_relaxed);
    const auto monitoringSidechain = monitorSidechain.load (std::memory_order_relaxed);
    const auto fftSize = manager.getSetup().fftSize;

    // Both FIFOs give a frame every hop, so they stay aligned.
    inputBuffer.readFrame (inputFrame.getTime());
    // Read even without a side chain, so that the silence pushed for it is consumed at the same
    // pace.
    sideChainBuffer.readFrame (sideChainFrame.getTime());

    // Swap has nothing to exchange with while the side chain is off.
    const auto swapped = swapInputs && hasSideChain;

    if (hasSideChain)
    {
        sideChainFrame.getTime().multiplyBy (sideChainGain);

        // The heard signal goes into the input frame's spectrum, the target into the side chain's.
        auto heard = swapped ? sideChainFrame.getTime() : inputFrame.getTime();
        // These blocks are views, so a swap copies no audio and only changes which spectrum each
        // frame is transformed into. The channel count goes with the source: a mono input swapped
        // with a stereo side chain gives a one-channel target and a two-channel heard signal.
        auto target = swapped ? inputFrame.getTime() : sideChainFrame.getTime();
        forward (target, sideChainFrame, swapped ? numInputs : sideChainChannels);
        forward (heard, inputFrame, swapped ? sideChainChannels : numInputs);
    }
    else
    {
        forward (inputFrame.getTime(), inputFrame, numInputs);
    }

    const auto monitoring = monitoringInput || monitoringSidechain;

    if (monitoring)
    {
        // The monitor copy is taken before applyGains scales the input frame's spectrum in place,
        // so it holds the unfiltered signal.
        auto monitor = inputFrame.getMonitorSpectrum();

        // Input monitoring wins when both flags are set. Under a swap the main input's spectrum is
        // in the side-chain frame, so the choice of frame is reversed too.
        if (monitoringInput)
            monitor.copyFrom (swapped ? sideChainFrame.getSpectrum() : inputFrame.getSpectrum());
        else if (hasSideChain)
            monitor.copyFrom (swapped ? inputFrame.getSpectrum() : sideChainFrame.getSpectrum());
        else
            monitor.clear(); // no side chain to monitor: silence, not its last spectrum
    }

    if (hasSideChain)
    {
        // Runs while monitoring as well, so the filter's smoothing keeps following the side chain
        // and has no gap when monitoring ends. Without a side chain the spectrum goes on
        // unfiltered.
        dsp::fd::computeMagnitudes (sideChainFrame.getSpectrum(), sideChainFrame.getMagnitudes());
        dsp::fd::computeMagnitudes (inputFrame.getSpectrum(), inputFrame.getMagnitudes());
        filter.process (inputFrame.getMagnitudes(), sideChainFrame.getMagnitudes());
        applyGains (inputFrame.getSpectrum(), filter.getGains(), juce::jmin (filter.getNumChannels(), velqo::products::SpectralFrame::numChannels));
    }

    auto heardSpectrum = monitoring ? inputFrame.getMonitorSpectrum() : inputFrame.getSpectrum();

    if (numOutputs == 1)
    {
        auto* const first = heardSpectrum.getChannelPointer (0);
        // The mono output is the average of both channels, formed in the spectrum so that one
        // inverse transform is enough. For a duplicated mono signal (x + x) x 0.5 gives x back.
        juce::FloatVectorOperations::add (first, heardSpectrum.getChannelPointer (1), fftSize);
        juce::FloatVectorOperations::multiply (first, 0.5f, fftSize);
    }

    // The frame's input samples are no longer needed here, so their buffer takes the output.
    auto time = inputFrame.getTime();
    // The last forward call may have left another input count, such as the side chain's after a
    // swap.
    stft.setNumChannels (numInputs, numOutputs);
    stft.inverse (heardSpectrum, time, fftSize);
    outputBuffer.addFrame (time.getSubsetChannelBlock (0, static_cast<size_t> (numOutputs)));
}

#include "common/PluginEntry.h"
