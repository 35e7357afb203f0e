/*
 * Passes the two coordinates of a pad from the state to two modulation outputs: the holders'
 * callbacks convert each stored value and store it in an atomic, which process() loads once per
 * block.
 */
#include "dsp/modulation/macros/Macro2D.h"

#include "core/state/Identifiers.h"
#include "dsp/modulation/macros/MacroElements.h"

namespace velqo::dsp::modulation
{
namespace
{
    float plainValueOf (const velqo::utilities::InternalAudioParameter& holder) noexcept
    {
        return signedPlainValue (holder, holder.getCurrentValue());
    }
} // namespace

Macro2D::Macro2D (juce::ValueTree& modulatorTree)
    : IModulate (modulatorTree),
      xHolder (findOrCreateSignedElement (modulatorTree, velqo::macro2dx), nullptr),
      yHolder (findOrCreateSignedElement (modulatorTree, velqo::macro2dy), nullptr)
{
    // The holders read their elements and skip values that are not numbers.
    x.store (plainValueOf (xHolder));
    y.store (plainValueOf (yHolder));

    // The callback's argument is ignored: plainValueOf() reads the holder again, so the start
    // value and later changes go through the same conversion and limits.
    xHolder.onValueChange = [this] (float) { x.store (plainValueOf (xHolder)); };
    yHolder.onValueChange = [this] (float) { y.store (plainValueOf (yHolder)); };
}

Macro2D::~Macro2D() = default;

void Macro2D::process (const velqo::utilities::TransportState&, const AnalysisFrame&)
{
    setOutput (firstOutput, x.load());
    setOutput (secondOutput, y.load());
}

int Macro2D::getNumOutputs() const
{
    return 2;
}
} // namespace velqo::dsp::modulation
