#include "PluginProcessor.h"

#include "common/ProductIdentity.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "core/upgrade/LiveSettingsInPatch.h"
#include "core/upgrade/StateUpgrade.h"
#include "dsp/curves/CurveOperations.h"
#include "common/parameters/CommonParameters.h"
#include "common/parameters/CurveBoardState.h"
#include "common/parameters/ParameterLocks.h"


namespace
{
using namespace velqo;

const juce::Identifier pitchOffsetStepping { "pitchOffsetStepping" };

void addProductSettings (juce::ValueTree& parameters)
{
    for (const auto& key : { velqo::curveStepEnabled, velqo::curveGridA, velqo::curveGridB, velqo::curveGridC, pitchOffsetStepping })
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
    curves->getSampler().setBlockProcessor ([] (juce::dsp::AudioBlock<float>& block) {
        block.multiplyBy (2.0f);
        block.subtract (1.0f);
    }, true);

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

    setLatency (chain.getSetup().fftSize);
}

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

    chain.getManager().requestResolution (readResolution(), false);

    curves->update<Parameters> (getParameterManager());

    const auto pitchIndex = static_cast<size_t> (juce::jlimit (0, 3, getChoice (PitchRange)));
    const auto frequencyIndex = static_cast<size_t> (juce::jlimit (0, 3, getChoice (FrequencyRange)));
    pitchRange.store (pitchRanges[pitchIndex]);
    frequencyRange.store (frequencyRanges[frequencyIndex]);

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

#include "common/PluginEntry.h"
