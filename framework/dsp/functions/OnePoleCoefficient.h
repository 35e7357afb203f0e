#pragma once

#include "dsp/functions/ShapingFunctions.h"
#include "dsp/functions/UtilitiesNamespace.h"

namespace velqo::dsp::utilities::functions
{
/** The gain a of a one-pole low-pass y += a (x - y) whose -3 dB point lies
    at `x` times the Nyquist frequency: c - 1 + sqrt (c^2 - 4c + 3) with
    c = cos (pi x). 0 at x = 0 (closed) and 1 at x = 1 (fully open, the filter
    passes everything). Inputs outside 0..1 are clamped. [any thread] */
float onePoleCoefficient (float x) noexcept;

/** onePoleCoefficient sampled in tableSize points over [0, 1], built when
    the library is loaded and read-only afterwards. */
extern const juce::dsp::LookupTableTransform<float> onePoleCoefficientTable;

/** onePoleCoefficientTable by linear interpolation, without range checks:
    x must lie in 0..1. [audio thread] */
inline float lookupOnePoleCoefficient (float x) noexcept
{
    return onePoleCoefficientTable.processSampleUnchecked (x);
}
} // namespace velqo::dsp::utilities::functions
