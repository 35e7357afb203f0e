#pragma once

#include "dsp/curves/Curve.h"

#include <juce_core/juce_core.h>

namespace velqo::utilities
{
/** Either a curve read from text or the reason it could not be read. */
class CurveResult
{
public:
    static CurveResult ok (const Curve& curve) { return CurveResult (curve, {}); }
    static CurveResult fail (const juce::String& errorMessage) { return CurveResult ({}, errorMessage); }

    bool wasOk() const noexcept { return errorMessage.isEmpty(); }
    bool failed() const noexcept { return errorMessage.isNotEmpty(); }

    /** The curve read; empty when the read failed. */
    const Curve& getCurve() const noexcept { return curve; }
    /** Empty when the read succeeded. */
    const juce::String& getErrorMessage() const noexcept { return errorMessage; }

private:
    CurveResult (const Curve& c, const juce::String& message) : curve (c), errorMessage (message) {}

    Curve curve;
    juce::String errorMessage;
};

/** The curve as a string var holding the compact JSON array x0, y0, x1, y1, ...
    Each float is widened to double and written in the shortest form that
    reads back to the same double, whole numbers keeping ".0"; an empty curve
    gives "[]". [message thread: allocates] */
juce::var curveToVar (const Curve& curve);

/** Reads a curve written by curveToVar. Fails, never throws, when the var is
    not a string, the text is not JSON, not an array of an even number of
    floating-point literals (integer literals are refused), holds more than
    256 points, a value that is not finite as a float, or points whose x
    decreases. [message thread: allocates] */
CurveResult varToCurve (const juce::var& value);
} // namespace velqo::utilities
