/*
 * Runs a spectral pitch and frequency shifter and serves its editor. updateParameters turns the
 * parameters and the sampled curves into settings for `pitchShift`, `shelves` and the gains, while
 * processAudio runs the chain, which is handed the frame effects. The editor's callbacks push
 * edited curves into the bank of `curves` and pull the applied ones back for display. Ranges and
 * offsets also go into atomics, from which the text of a curve point is made.
 */
#include "PluginProcessor.h"

#include "editor/Editor.h"

#include "common/ProductIdentity.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "core/upgrade/LiveSettingsInPatch.h"
#include "core/upgrade/StateUpgrade.h"
#include "dsp/curves/CurveOperations.h"
#include "common/parameters/CommonParameters.h"
#include "common/parameters/CurveBoardState.h"
#include "common/parameters/ParameterLocks.h"
#include "core/tables/NoteTable.h"


namespace
{
using namespace velqo;


void addProductSettings (juce::ValueTree& parameters)
{
    for (const auto& key : { velqo::curveStepEnabled, velqo::curveGridA, velqo::curveGridB, velqo::curveGridC, velqo::pitchOffsetStepping })
        parameters.appendChild (utilities::createRangedValueNode (key, false), nullptr);
}

bool upgradeTarnelo (juce::ValueTree& patch, const juce::String& version)
{
    return utilities::upgradeState (patch, "Tarnelo", version);
}


} // namespace

VELQOAudioProcessor::VELQOAudioProcessor()
    : SpectralProduct (createParameterLayout(), addProductSettings, upgradeTarnelo, utilities::keepLiveSettingsInPatch,
                       makeBusesProperties())
{
    getOrCreateStateChild (velqo::curveBoard, [] { return products::makeCurveBoardState (products::makeFlatCurve()); });

    products::bindGlobalLocks (*this, { { velqo::inputLevelLock, velqo::getParameterID (InputLevel) },
                                        { velqo::outputLevelLock, velqo::getParameterID (OutputLevel) },
                                        { velqo::algorithmLock, velqo::getParameterID (Algorithm) } });

    chain.getManager().onSetupChanged = [this] { resetAfterSetupChange(); };

    auto& parameters = getParameterManager();
    curves = products::SpectralCurves::forParameters<Parameters> (parameters, products::makeFlatCurve());
    // Maps curve heights from 0..1 to -1..1 as 2y - 1, so 0.5 becomes 0 and 0.25 becomes -0.5.
    // formatCurvePointText repeats this mapping and has to change along with it.
    curves->getSampler().setBlockProcessor ([] (juce::dsp::AudioBlock<float>& block) {
        block.multiplyBy (2.0f);
        block.subtract (1.0f);
    }, true);

    // Stores the plain value, converted through the parameter's range, so that readers of the
    // atomic need no range. The callback holds references to both arguments, which therefore have
    // to stay alive while it can run.
    const auto watchOffset = [] (utilities::NormalisedAudioParameter& parameter, std::atomic<float>& plain) {
        auto attachment = makeValueAttachment (parameter.getValueObject());
        attachment->callback = [&parameter, &plain] (const juce::var& normalised) {
            plain.store (parameter.getValueRangeRef().convertFrom0To1 (static_cast<float> (normalised)));
        };
        return attachment;
    };
    pitchOffsetAttachment = watchOffset (getParameter (PitchOffset), pitchOffset);
    frequencyOffsetAttachment = watchOffset (getParameter (FrequencyOffset), frequencyOffset);

    for (const auto parameter : { InvertCurve, ShiftCurve, SkewCurve, CurveBoard_Position_X, CurveBoard_Position_Y })
        parameters.setRandomisable (velqo::getParameterID (parameter), true);

    curveFollower = std::make_unique<products::CurveBoardFollower> (getAudioParameterValueTree().getState(), *curves);
    // Comes last, so that the nodes and settings made above leave no undo steps behind.
    getStateManager().clearUndoHistory();
}

VELQOAudioProcessor::~VELQOAudioProcessor() = default;

int VELQOAudioProcessor::readResolution() const
{
    return products::algorithmToResolution (getChoice (Algorithm));
}

void VELQOAudioProcessor::prepareResources (bool, bool, bool, bool)
{
    getParameterManager().updateModulation();

    const auto rate = getSampleRateValue();
    mute.prepare (rate);

    curves->prepare (rate);
    curves->pushCurves (products::readCurveBoardCurves (getOrCreateStateChild (velqo::curveBoard)));
    curves->setStepMode (utilities::isSwitchOn (getOrCreateStateChild (velqo::curveStepEnabled)));

    chain.prepare (rate, getMaxBlockSize(), readResolution(), false,
                   getNumMainInputChannels(), getNumMainOutputChannels());
    pitchShift.prepare (2);


    shelves.setNumChannels (getNumMainOutputChannels());
    shelves.update();

    // Read only after the chain has been prepared for the current resolution; an FFT size of 2048
    // passes on a latency of 2048.
    setLatency (chain.getSetup().fftSize);
}

// Called through the chain manager's onSetupChanged. The chain and the pitch shift are reset, the
// shelves are updated for the new setup, and the latency follows the new FFT size.
void VELQOAudioProcessor::resetAfterSetupChange() noexcept
{
    chain.reset();
    pitchShift.reset();
    shelves.update();
    setLatency (chain.getSetup().fftSize);
}

void VELQOAudioProcessor::updateParameters()
{
    getParameterManager().updateModulation();

    // Only a request: onSetupChanged reports the switch itself. It precedes mute.update, which is
    // told whether a change is pending.
    chain.getManager().requestResolution (readResolution(), false);

    // Has to come before pitchShift.update, which is handed the block sampled from these curves.
    curves->update<Parameters> (getParameterManager());

    // The clamp keeps both indices inside the four-entry tables. A PitchRange choice of 1 reads
    // 1/6 octave, which is 2 semitones.
    const auto pitchIndex = static_cast<size_t> (juce::jlimit (0, 3, getChoice (PitchRange)));
    const auto frequencyIndex = static_cast<size_t> (juce::jlimit (0, 3, getChoice (FrequencyRange)));
    pitchRange.store (pitchRanges[pitchIndex]);
    frequencyRange.store (frequencyRanges[frequencyIndex]);

    // The amount goes to the pitch shift as it is and scales both shelf gains: 0.5 turns a
    // LowShelf of 12 into 6, and 0 cancels both.
    const auto fx = getValue (FXAmount);
    pitchShift.update (curves->getSampledBlock(), pitchRanges[pitchIndex], getValue (PitchOffset),
                       frequencyRanges[frequencyIndex], getValue (FrequencyOffset), getValue (Balance), fx);
    pitchShift.setEqualLoudness (getValue (EqualLoudness));
    shelves.setGains (fx * getValue (LowShelf), fx * getValue (HighShelf));

    const auto gains = mute.update (chain.getManager().isChangePending(), getValue (InputLevel), getValue (OutputLevel),
                                    getCurrentBlockSize());
    setInputGain (gains.input);
    setOutputGain (gains.output);
}

void VELQOAudioProcessor::FrameEffects::beforeInverse (velqo::dsp::fd::PhaseVocoder& frame) noexcept
{
    owner.shelves.process (frame.getFrameSpectrum());
}

void VELQOAudioProcessor::processAudio (juce::AudioBuffer<float>& mainBlock, juce::MidiBuffer&)
{
    chain.process (mainBlock, getTransportState(), effects);
}

juce::AudioProcessorEditor* VELQOAudioProcessor::createEditor()
{
    auto board = getOrCreateStateChild (velqo::curveBoard);
    const auto setting = [this] (const juce::Identifier& type) { return getOrCreateStateChild (type); };

    std::shared_ptr<velqo::Editor> content = makeEditorContent (
        true, board, setting (velqo::curveStepEnabled), setting (velqo::curveGridA), setting (velqo::curveGridB),
        setting (velqo::curveGridC), setting (velqo::pitchOffsetStepping),
        [this] (std::size_t index, const Curve& curve) { curveEdited (index, curve); },
        [this] (Curve& curve, juce::Point<float>& pad) { fetchCurveDisplay (curve, pad); },
        [this] (Curve& curve, juce::Point<float>& pad) { fetchSpreadDisplay (curve, pad); }, makeGridValues,
        [this] (bool step, const Grid* grid) { setCurveGrid (step, grid); }, *this);
    return velqo::products::makeProductEditor (*this, std::move (content));
}

std::unique_ptr<velqo::Editor> VELQOAudioProcessor::makeEditorContent (
    bool collapsible, juce::ValueTree& curveBoardTree, juce::ValueTree stepNode, juce::ValueTree gridANode,
    juce::ValueTree gridBNode, juce::ValueTree gridCNode, juce::ValueTree stepLockNode,
    std::function<void (std::size_t, const Curve&)> curveEdited, std::function<void (Curve&, juce::Point<float>&)> fetchCurveDisplay,
    std::function<void (Curve&, juce::Point<float>&)> fetchSpreadDisplay, std::function<void (Grid&, bool, bool, bool)> makeGridValues,
    std::function<void (bool, const Grid*)> setCurveGrid, VELQOAudioProcessor& processor)
{
    return std::make_unique<velqo::Editor> (collapsible, curveBoardTree, std::move (stepNode), std::move (gridANode),
                                            std::move (gridBNode), std::move (gridCNode), std::move (stepLockNode),
                                            std::move (curveEdited), std::move (fetchCurveDisplay), std::move (fetchSpreadDisplay),
                                            std::move (makeGridValues), std::move (setCurveGrid), processor);
}

void VELQOAudioProcessor::curveEdited (std::size_t index, const Curve& curve) noexcept
{
    curves->getBank().push (index, curve);
}

namespace
{
juce::Point<float> modulatedPad (const VELQOAudioProcessor& processor)
{
    const auto position = [&processor] (velqo::Parameters id) {
        const auto& parameter = processor.getParameter (id);
        return std::clamp (parameter.getCurrentValue() + parameter.getModulationOffset(), 0.0f, 1.0f);
    };
    return { position (CurveBoard_Position_X), position (CurveBoard_Position_Y) };
}
} // namespace

void VELQOAudioProcessor::fetchCurveDisplay (Curve& curve, juce::Point<float>& pad) noexcept
{
    curves->getBank().getDisplayCurve().tryPull (curve);
    pad = modulatedPad (*this);
}

void VELQOAudioProcessor::fetchSpreadDisplay (Curve& curve, juce::Point<float>& pad) noexcept
{
    curves->getBank().getDisplaySpread().tryPull (curve);
    pad = modulatedPad (*this);
}

void VELQOAudioProcessor::makeGridValues (Grid& grid, bool gridA, bool gridB, bool gridC)
{
    grid.clear();
    // The first grid that is on wins, so A together with C gives 8. All three counts are even,
    // which keeps the centre height 0.5 on the grid.
    const auto divisions = gridA ? 8 : gridB ? 16 : gridC ? 24 : 0;

    // Includes k == divisions, so 8 divisions give 9 values from 0 to 1. Without the test for
    // divisions above 0, k = 0 would still pass and add 0/0 when no grid is on.
    for (int k = 0; divisions > 0 && k <= divisions; ++k)
        grid.push_back (static_cast<float> (k) / static_cast<float> (divisions));
}

void VELQOAudioProcessor::setCurveGrid (bool stepEnabled, const Grid* grid)
{
    // Copied for formatCurvePointText, which reads it long after the caller's pointer was passed
    // in.
    editorGrid = grid != nullptr ? std::optional<Grid> (*grid) : std::nullopt;
    curves->getGrid().setGrid (grid);
    curves->setStepMode (stepEnabled);
}

// For x = 0.5 and y = 0.75 the frequency is 50 * 20 = 1000 Hz and `s` is 0.5, so a pitch range of
// 2 octaves adds 12 semitones to the offset. A range that is off drops its whole line, offset
// included.
void VELQOAudioProcessor::formatCurvePointText (const float& x, float& y, juce::String& text) const
{
    // 50 Hz at the left edge to 20 kHz at the right, whatever the sample
    // rate (which is 0 until the host prepares the plug-in).
    const auto frequency = x < 1.0f ? 50.0f * std::pow (400.0f, x) : 20000.0f;
    text = juce::String (frequency, 1) + " Hz " + velqo::utilities::findNearestNote (frequency).first;

    // Snaps before `s` is taken, so that the shifts shown belong to the grid value.
    if (editorGrid.has_value() && curves->getGrid().isEnabled())
        y = velqo::utilities::findNearestValue (y, *editorGrid);

    const auto s = 2.0f * y - 1.0f;
    // Rounded first, so that a result that shows as zero carries no sign.
    const auto signedText = [] (double value, int decimals) {
        const auto scale = std::pow (10.0, decimals);
        auto rounded = std::round (value * scale) / scale;
        // Negative zero compares equal to 0.0 and is replaced too: -0.004 at two decimals rounds
        // to -0.0.
        if (rounded == 0.0)
            rounded = 0.0;
        return (rounded > 0.0 ? "+" : "") + juce::String (rounded, decimals);
    };

    if (const auto octaves = getPitchRange(); octaves > 0.0f)
        text << "\n" << signedText (octaves * s * 12.0f + getPitchOffset(), 2) << " Semi";

    if (const auto hertz = getFrequencyRange(); hertz > 0.0f)
    {
        const auto sign = s > 0.0f ? 1.0f : s < 0.0f ? -1.0f : 0.0f;
        // Reaches 0 at the centre and the full range at the edges, with finer steps near the
        // centre: for 1000 Hz, an |s| of 0.5 gives 1000 * (6.325 - 1) / 39, about 136.5 Hz. The
        // sign is applied separately, so both halves mirror each other.
        const auto shift = hertz * sign * (std::pow (40.0f, std::abs (s)) - 1.0f) / 39.0f + getFrequencyOffset();
        text << "\n" << signedText (shift, 1) << " Hz";
    }
}

#include "common/PluginEntry.h"
