#include "dsp/modulation/generators/Generator.h"

#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationCurves.h"
#include "dsp/modulation/ModulationState.h"

#include <cmath>

namespace velqo::dsp::modulation
{
Generator::Generator (juce::ValueTree& modulatorTree)
    : IModulate (modulatorTree),
      useBPMAttachment (getSettingElement (modulatorTree, velqo::genUseBPM)),
      frequencyParameter (getSettingElement (modulatorTree, velqo::genFrequency), nullptr),
      bpmTypeAttachment (getSettingElement (modulatorTree, velqo::genBPMType), nullptr),
      bpmDivisionAttachment (getSettingElement (modulatorTree, velqo::genBPMDivision), nullptr),
      syncAttachment (getSettingElement (modulatorTree, velqo::sync))
{
    setUseBPM (useBPMAttachment.getValue());
    setFrequency (rateFromNormalised (frequencyParameter.getCurrentValue()));
    setBPMType (static_cast<int> (bpmTypeAttachment.getValue()));
    setBPMDivision (static_cast<int> (bpmDivisionAttachment.getValue()));
    // Read now as well, so that a generator built on a loaded tree is not
    // locked to the host until its key next changes.
    setSync (syncAttachment.getValue());

    useBPMAttachment.callback = [this] (bool on) { setUseBPM (on); };
    frequencyParameter.onValueChange = [this] (float value) { setFrequency (rateFromNormalised (value)); };
    bpmTypeAttachment.callback = [this] (velqo::utilities::BPMType type) { setBPMType (static_cast<int> (type)); };
    bpmDivisionAttachment.callback = [this] (velqo::utilities::BPMDivision division) { setBPMDivision (static_cast<int> (division)); };
    syncAttachment.callback = [this] (bool on) { setSync (on); };
}

Generator::~Generator() = default;

void Generator::reset()
{
    requestReset();
}

float Generator::rateFromNormalised (float normalisedValue) noexcept
{
    const auto v = std::isfinite (normalisedValue) ? juce::jlimit (0.0f, 1.0f, normalisedValue) : 0.0f;
    return minimumRate + (maximumRate - minimumRate) * knobCurve (v);
}

float Generator::normalisedFromRate (float rateHz) noexcept
{
    if (! std::isfinite (rateHz))
        return 0.0f;

    // Clamped first: below the slowest rate the logarithm has no real value.
    const auto rate = juce::jlimit (minimumRate, maximumRate, rateHz);
    return juce::jlimit (0.0f, 1.0f, inverseKnobCurve ((rate - minimumRate) / (maximumRate - minimumRate)));
}

juce::ValueTree Generator::getSettingElement (const juce::ValueTree& modulatorTree, const juce::Identifier& type)
{
    if (auto element = modulatorTree.getChildWithName (type); element.isValid())
        return element;

    // A damaged state may lack a key: the setting then keeps its default.
    juce::ValueTree defaults (velqo::modulator);
    createModulatorState (0, defaults);
    return defaults.getChildWithName (type).createCopy();
}
} // namespace velqo::dsp::modulation
