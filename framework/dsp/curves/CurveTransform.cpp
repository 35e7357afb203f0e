/*
 * Works out the invert, shift and skew amounts for a curve and applies them in that order, each
 * step working on the result of the one before. For the spread curve, extra amounts are added and
 * then brought back into range by folding or wrapping.
 */
#include "dsp/curves/CurveTransform.h"

#include "dsp/curves/CurveOperations.h"

namespace velqo::utilities
{
void CurveTransform::setCurveControls (float invert01, float shift01, float skew01) noexcept
{
    invert = invert01;
    shift = 2.0f * shift01 - 1.0f;
    skew = 2.0f * skew01 - 1.0f;
}

void CurveTransform::setSpreadControls (float invertAmount, float shiftAmount, float skewAmount) noexcept
{
    spreadInvert = invertAmount;
    spreadShift = shiftAmount;
    spreadSkew = skewAmount;
}

void CurveTransform::apply (Curve& curve, bool isSpread) const noexcept
{
    if (bypass)
        return;

    auto invertAmount = invert;

    if (isSpread)
    {
        invertAmount += spreadInvert;

        // Folds back at 1: 0.8 plus 0.5 gives 0.7.
        if (invertAmount > 1.0f)
            invertAmount = 2.0f - invertAmount;
    }

    if (invertAroundPeak)
        invertCurveAroundPeak (curve, invertAmount);
    else
        invertCurve (curve, invertAmount);

    auto shiftAmount = shift;

    if (isSpread)
    {
        shiftAmount += spreadShift * 0.5f;

        // Wraps by 2, a whole number of periods, so the shift itself is unchanged: 1.3 and -0.7
        // both have the fraction 0.3.
        if (shiftAmount > 1.0f)
            shiftAmount -= 2.0f;
        else if (shiftAmount < -1.0f)
            shiftAmount += 2.0f;
    }

    shiftCurve (curve, shiftAmount, stepMode);

    auto skewAmount = skew;

    if (isSpread)
    {
        skewAmount += spreadSkew;

        // Folds at either end: 1.3 becomes 0.7 and -1.3 becomes -0.7.
        if (skewAmount > 1.0f)
            skewAmount = 2.0f - skewAmount;
        else if (skewAmount < -1.0f)
            skewAmount = -2.0f - skewAmount;
    }

    if (skewAmount != 0.0f)
        skewCurve (curve, skewAmount, skewScale);
}
} // namespace velqo::utilities
