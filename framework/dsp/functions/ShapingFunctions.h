#pragma once

#include <juce_dsp/juce_dsp.h>

namespace velqo::dsp::utilities::functions
{
/** Points of every function and wave table (plus JUCE's guard point). */
constexpr int tableSize = 4096;

/** The magnitude of the Hann window's transform at `x` bins from its centre,
    normalised to 1 there: 1 at 0, 0.5 at +-1, 0 at every other whole bin,
    |sinc (pi d) + 0.5 sinc (pi (d - 1)) + 0.5 sinc (pi (d + 1))| with
    d = |x| and sinc (y) = sin (y) / y, summed in double precision. [any thread] */
float hannKernel (float x) noexcept;

/** hannKernel sampled in tableSize points over [-3, 3], built when the
    library is loaded and read-only afterwards. */
extern const juce::dsp::LookupTableTransform<float> hannKernelTable;

/** hannKernelTable by linear interpolation, without range checks: |x| must
    not exceed 3. [audio thread] */
inline float lookupHannKernel (float x) noexcept
{
    return hannKernelTable.processSampleUnchecked (x);
}
} // namespace velqo::dsp::utilities::functions
