#pragma once

#include "core/parameters/NormalisedAudioParameter.h"
#include "dsp/curves/Curve.h"
#include "dsp/curves/LockFreeExchange.h"

#include <array>
#include <cstddef>

namespace velqo::dsp
{
/** Four editable curves (A to D) blended by an XY pad, with a solo switch per
    curve. The editor pushes edited curves into the inputs; once per block the
    audio side takes the latest of each and produces the pad's blend, or the
    soloed curve as it is. The transformed results go back to the editor
    through the two display exchanges. */
class CurveBank
{
public:
    using Curve = velqo::utilities::Curve;
    using Exchange = velqo::utilities::LockFreeExchange<Curve>;

    static constexpr std::size_t numCurves = 4;

    /** The parameters must outlive the bank; a null one reads as 0. Every
        curve starts as the default curve, the display curve too, while the
        display spread starts empty. */
    CurveBank (std::array<velqo::utilities::NormalisedAudioParameter*, numCurves> soloParameters,
               velqo::utilities::NormalisedAudioParameter* padX,
               velqo::utilities::NormalisedAudioParameter* padY,
               const Curve& defaultCurve);

    /** Takes the latest edited curves, then writes into `output` the first
        soloed curve (solo value not 0) or, without a solo, the blend at the
        pad's modulated position. A curve that is empty (a stored text that
        could not be read) counts as the default curve. [audio thread] */
    void update (Curve& output) noexcept;

    /** In step mode the blend changes value only at vertical jumps. [audio thread] */
    void setStepMode (bool shouldUseStepMode) noexcept { stepMode = shouldUseStepMode; }
    bool isStepMode() const noexcept { return stepMode; }

    /** Hands an edited curve to the audio side. [message thread] */
    void push (std::size_t index, const Curve& curve) noexcept;
    /** Hands all four curves to the audio side. [message thread] */
    void publishAll (const std::array<Curve, numCurves>& curves) noexcept;

    /** Replaces the audio side's copy of a curve, for a change the audio side
        makes itself; the inputs keep one writer, the message thread. [audio thread] */
    void replaceCurrentCurve (std::size_t index, const Curve& curve) noexcept;

    /** Editor to audio, one per curve A to D. */
    Exchange& getInput (std::size_t index) noexcept { return inputs[index]; }
    /** Audio to editor: the transformed curve and spread to draw. */
    Exchange& getDisplayCurve() noexcept { return displayCurve; }
    Exchange& getDisplaySpread() noexcept { return displaySpread; }

    const Curve& getDefaultCurve() const noexcept { return defaultCurve; }
    /** The audio side's copy of a curve as last taken. [audio thread] */
    const Curve& getCurrentCurve (std::size_t index) const noexcept { return currentCurves[index]; }

    /** The index of the first soloed curve, numCurves when none is. [audio thread] */
    std::size_t getSoloIndex() const noexcept;

private:
    const Curve& curveOrDefault (std::size_t index) const noexcept;

    std::array<velqo::utilities::NormalisedAudioParameter*, numCurves> soloParameters;
    velqo::utilities::NormalisedAudioParameter* padX;
    velqo::utilities::NormalisedAudioParameter* padY;
    Curve defaultCurve;
    std::array<Exchange, numCurves> inputs;
    Exchange displayCurve;
    Exchange displaySpread;
    std::array<Curve, numCurves> currentCurves;
    bool stepMode = false;
};
} // namespace velqo::dsp
