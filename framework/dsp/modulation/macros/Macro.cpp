/*
 * Turns a stored knob position into a modulation signal. On the message thread, changes of the
 * three state keys or of a bound host parameter are converted and stored in atomics. On the audio
 * thread, process() loads these, moves currentValue towards the knob at a limited rate and
 * publishes the skewed result. The host path also writes its value back into the state key.
 */
#include "dsp/modulation/macros/Macro.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationCurves.h"
#include "dsp/modulation/macros/MacroElements.h"

namespace velqo::dsp::modulation
{
namespace
{
    juce::Value valueOfChild (const juce::ValueTree& modulatorTree, const juce::Identifier& type)
    {
        // A missing child gives a value on an invalid tree: it reads void and
        // never changes, so the setting keeps its default.
        return velqo::utilities::getPropertyAsValue (velqo::utilities::getChild (modulatorTree, type), velqo::value, nullptr);
    }

    // The rate falls linearly with the amount: 0.5 gives 4.0 - 3.99 * 0.5 = 2.005 per second, so a
    // full sweep from -1 to 1 takes about one second.
    constexpr double fastestRatePerSecond = 4.0;
    constexpr double rateRangePerSecond = 3.99;
} // namespace

Macro::Macro (juce::ValueTree& modulatorTree)
    : IModulate (modulatorTree),
      macroHolder (findOrCreateSignedElement (modulatorTree, velqo::macroValue), nullptr),
      macroValueAttachment (macroHolder.getValueObject()),
      skewAttachment (valueOfChild (modulatorTree, velqo::skewMacro)),
      smoothAttachment (valueOfChild (modulatorTree, velqo::smoothMacro))
{
    // An unreadable stored value leaves the holder at its default; start from that.
    macroValue.store (signedPlainValue (macroHolder, macroHolder.getCurrentValue()));
    setMacroValueFromStored (macroValueAttachment.getValue());
    setSkewFromStored (skewAttachment.getValue());
    setSmoothingFromStored (smoothAttachment.getValue());

    // Set after the initial reads above, which are done by hand, so that the callbacks only have
    // to deal with later changes.
    macroValueAttachment.callback = [this] (const juce::var& stored) { setMacroValueFromStored (stored); };
    skewAttachment.callback = [this] (const juce::var& stored) { setSkewFromStored (stored); };
    smoothAttachment.callback = [this] (const juce::var& stored) { setSmoothingFromStored (stored); };
}

Macro::~Macro() = default;

void Macro::attachToNAP (velqo::utilities::NormalisedAudioParameter& parameter)
{
    hostAttachment.reset();
    hostAttachment.emplace (parameter.getValueObject());
    hostAttachment->callback = [this] (const juce::var& newValue) { hostValueChanged (newValue); };
}

void Macro::process (const velqo::utilities::TransportState& transport, const AnalysisFrame&)
{
    const auto target = macroValue.load();
    const auto numSamples = transport.getPreviousBlockSize();
    const auto smoothing = smoothAmount.load();
    const auto sampleRate = transport.getSampleRate();

    if (smoothing <= 0.0f)
    {
        // Keeping currentValue on the knob here means that smoothing, when it is turned on later,
        // starts from the present position and not from an old one.
        currentValue = target;
        lastTarget = target;
    }
    else if (numSamples > 0 && sampleRate > 0.0)
    {
        // Worked example: amount 0.5 at 48000 Hz gives 2.005 / 48000 per sample, so a block of 512
        // samples may move the value by about 0.021. The rate stays positive for amounts up to 1,
        // which keeps the two limits below in order.
        stepPerSample = static_cast<float> (getMaximumRatePerSecond (smoothing) / sampleRate);
        lastTarget = target;

        const auto maximumStep = static_cast<float> (numSamples) * stepPerSample;
        currentValue += juce::jlimit (-maximumStep, maximumStep, target - currentValue);
    }

    setOutput (firstOutput, applySkew (currentValue, skewMacro.load(), isUnipolar()));
}

double Macro::getMaximumRatePerSecond (float smoothingAmount) noexcept
{
    return fastestRatePerSecond - rateRangePerSecond * static_cast<double> (smoothingAmount);
}

void Macro::setMacroValueFromStored (const juce::var& storedValue)
{
    if (const auto plain = readSignedPlainValue (macroHolder, storedValue))
        macroValue.store (*plain);
}

void Macro::setSkewFromStored (const juce::var& storedValue)
{
    if (const auto skew = readFraction (storedValue))
        skewMacro.store (*skew);
}

void Macro::setSmoothingFromStored (const juce::var& storedValue)
{
    // The knob curve is applied here, once per change, so process() loads an amount that is ready
    // to use.
    if (const auto setting = readFraction (storedValue))
        smoothAmount.store (knobCurve (*setting));
}

void Macro::hostValueChanged (const juce::var& newValue)
{
    const auto normalised = readFraction (newValue);

    if (!normalised.has_value())
        return;

    // Stored directly as well as through the holder, so the new target does not wait for the state
    // key's callback. For v = 0.25 the target is -1 + 2 * 0.25 = -0.5.
    macroValue.store (signedPlainValue (macroHolder, *normalised));
    macroHolder.setNormalisedValue (*normalised);
}
} // namespace velqo::dsp::modulation
