/*
 * Turns four curves into one output per update. Edits arrive through one exchange per curve and
 * are pulled into currentCurves, which the solo and the blend then read through curveOrDefault, so
 * that an empty curve is replaced for reading but stays empty in its slot.
 */
#include "dsp/curves/CurveBank.h"

#include "dsp/curves/CurveOperations.h"

namespace velqo::dsp
{
namespace
{
// Modulation can leave the pad's range, so the sum is clamped: 0.9 with an offset of 0.3 gives 1.
float padPosition (const velqo::utilities::NormalisedAudioParameter* parameter) noexcept
{
    if (parameter == nullptr)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, parameter->getCurrentValue() + parameter->getModulationOffset());
}
} // namespace

CurveBank::CurveBank (std::array<velqo::utilities::NormalisedAudioParameter*, numCurves> solos,
                      velqo::utilities::NormalisedAudioParameter* x,
                      velqo::utilities::NormalisedAudioParameter* y,
                      const Curve& defaultCurveToUse)
    : soloParameters (solos),
      padX (x),
      padY (y),
      defaultCurve (defaultCurveToUse),
      inputs { Exchange { defaultCurveToUse }, Exchange { defaultCurveToUse },
               Exchange { defaultCurveToUse }, Exchange { defaultCurveToUse } },
      displayCurve (defaultCurveToUse),
      displaySpread (Curve {}),
      currentCurves { defaultCurveToUse, defaultCurveToUse, defaultCurveToUse, defaultCurveToUse }
{
}

std::size_t CurveBank::getSoloIndex() const noexcept
{
    // The lowest index wins: with B and D soloed this returns 1.
    for (std::size_t i = 0; i < numCurves; ++i)
        if (soloParameters[i] != nullptr && soloParameters[i]->getCurrentValue() != 0.0f)
            return i;

    return numCurves;
}

const CurveBank::Curve& CurveBank::curveOrDefault (std::size_t index) const noexcept
{
    // The result refers into the bank, so its content changes when the slot is next pulled or
    // replaced.
    return currentCurves[index].empty() ? defaultCurve : currentCurves[index];
}

void CurveBank::update (Curve& output) noexcept
{
    // Every input is taken, soloed or not, so that a solo shows the latest
    // edit and leaving it blends the curves as they are now.
    for (std::size_t i = 0; i < numCurves; ++i)
        inputs[i].tryPull (currentCurves[i]);

    const auto solo = getSoloIndex();

    if (solo < numCurves)
        output = curveOrDefault (solo);
    else
        output = utilities::mixCurves (curveOrDefault (0), curveOrDefault (1), curveOrDefault (2), curveOrDefault (3),
                                       padPosition (padX), padPosition (padY), stepMode);

    // Catches an empty blend; the soloed curve has already had its fallback.
    if (output.empty())
        output = defaultCurve;
}

void CurveBank::push (std::size_t index, const Curve& curve) noexcept
{
    // An index out of range is ignored.
    if (index < numCurves)
        inputs[index].push (curve);
}

void CurveBank::replaceCurrentCurve (std::size_t index, const Curve& curve) noexcept
{
    // Holds only until the next curve pushed for this index is pulled, which overwrites it.
    if (index < numCurves)
        currentCurves[index] = curve;
}

void CurveBank::publishAll (const std::array<Curve, numCurves>& curves) noexcept
{
    for (std::size_t i = 0; i < numCurves; ++i)
        inputs[i].push (curves[i]);
}
} // namespace velqo::dsp
