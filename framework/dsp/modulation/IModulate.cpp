#include "dsp/modulation/IModulate.h"

#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "dsp/modulation/ModulationCurves.h"
#include "dsp/modulation/StoredNumber.h"

namespace velqo::dsp::modulation
{
namespace
{
    juce::Value valueOfChild (const juce::ValueTree& modulatorTree, const juce::Identifier& type)
    {
        // A missing child gives a value on an invalid tree: it reads void and
        // never changes.
        return velqo::utilities::getPropertyAsValue (velqo::utilities::getChild (modulatorTree, type), velqo::value, nullptr);
    }

    // Stores a setting read from the tree; a value that is not a number (a
    // damaged state) is not taken and the setting keeps what it had.
    void storeIfNumber (std::atomic<float>& setting, const juce::var& storedValue)
    {
        if (const auto number = readStoredNumber (storedValue))
            setting.store (static_cast<float> (*number));
    }
} // namespace

IModulate::IModulate (juce::ValueTree modulatorTree)
    : amountAttachment (valueOfChild (modulatorTree, velqo::amount)),
      skewAttachment (valueOfChild (modulatorTree, velqo::skewAmount)),
      unipolarAttachment (velqo::utilities::getChild (modulatorTree, velqo::unipolar))
{
    for (auto& output : outputs)
        output.store (unwrittenOutput);

    storeIfNumber (amount, amountAttachment.getValue());
    storeIfNumber (skewAmount, skewAttachment.getValue());
    unipolar.store (unipolarAttachment.getValue());

    amountAttachment.callback = [this] (const juce::var& newValue) { storeIfNumber (amount, newValue); };
    skewAttachment.callback = [this] (const juce::var& newValue) { storeIfNumber (skewAmount, newValue); };
    unipolarAttachment.callback = [this] (bool on) { unipolar.store (on); };
}

IModulate::~IModulate()
{
    // Members go in reverse order: unipolar, skew, then amount attachment.
}

std::pair<float, float> IModulate::getOutputRange() const
{
    return { 0.0f, 1.0f };
}

int IModulate::getNumOutputs() const
{
    return 1;
}

void IModulate::reset()
{
}

float IModulate::getOutput (int index, bool mapIfUnipolar) const noexcept
{
    if (index < 0 || index >= numPublishedValues)
        return unwrittenOutput;

    const auto published = outputs[static_cast<size_t> (index)].load();
    return mapIfUnipolar && isUnipolar() ? mapToUnipolar (published) : published;
}

float IModulate::getSkewedAmount() const noexcept
{
    return applySkew (getAmount(), getSkewAmount(), false);
}

void IModulate::setOutput (int index, float value) noexcept
{
    if (index >= 0 && index < numPublishedValues)
        outputs[static_cast<size_t> (index)].store (value);
}
} // namespace velqo::dsp::modulation
