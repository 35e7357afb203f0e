#pragma once

#include "dsp/curves/Curve.h"

namespace velqo::utilities
{
/** The invert, shift and skew controls applied to a curve, and the extra
    amounts applied on top of them to the spread curve. Set and applied on the
    audio thread, once per block. */
class CurveTransform
{
public:
    CurveTransform() = default;

    /** From the 0..1 host controls: invert as is, shift and skew mapped to -1..1. */
    void setCurveControls (float invert01, float shift01, float skew01) noexcept;

    /** The spread amounts, unchanged: invert 0..1, shift and skew -1..1. */
    void setSpreadControls (float invertAmount, float shiftAmount, float skewAmount) noexcept;

    void setInvertAroundPeak (bool shouldInvertAroundPeak) noexcept { invertAroundPeak = shouldInvertAroundPeak; }
    /** While set, apply leaves curves alone. */
    void setBypass (bool shouldBypass) noexcept { bypass = shouldBypass; }
    /** Shifted step curves keep their end levels instead of wrapping the seam. */
    void setStepMode (bool shouldUseStepMode) noexcept { stepMode = shouldUseStepMode; }
    void setSkewScale (float newSkewScale) noexcept { skewScale = newSkewScale; }

    /** Inverts, shifts and skews the curve in place; the spread curve adds the
        spread amounts to the controls first. [audio thread] */
    void apply (Curve& curve, bool isSpread) const noexcept;

    float getInvert() const noexcept { return invert; }
    float getShift() const noexcept { return shift; }
    float getSkew() const noexcept { return skew; }
    bool isBypassed() const noexcept { return bypass; }
    bool isStepMode() const noexcept { return stepMode; }

private:
    float invert = 0.0f;
    bool invertAroundPeak = true;
    float shift = 0.0f;
    float skew = 0.0f;
    float skewScale = 0.9f;
    float spreadInvert = 0.0f;
    float spreadShift = 0.0f;
    float spreadSkew = 0.0f;
    bool bypass = false;
    bool stepMode = false;
};
} // namespace velqo::utilities
