#pragma once

namespace velqo::dsp::modulation
{
/** The shaping curves shared by the modulators, the modulation slot and the
    editor's modulator panels. All are pure functions in single precision,
    allocation- and lock-free. [any thread] */

/** The amount skew curve.

    A skew of exactly 0.5 returns the value unchanged. Above 0.5 the curve bends
    up (finer steps at high values), below 0.5 it bends down (finer steps at low
    values); at 0 and 1 the curve's base is 40, and skews equally far from 0.5
    give inverse curves. 0 and 1 stay fixed for every skew.

    Without mapping the curve acts on the magnitude and keeps the sign, so it
    is mirrored about 0. With mapFromBipolar the range -1..1 is bent as one
    0..1 range and mapped back, so -1 and 1 stay fixed.

    A skew that is not a finite number leaves the value unchanged. */
float applySkew (float value, float skew, bool mapFromBipolar) noexcept;

/** The unipolar reading of a bipolar output: -1..1 onto 0..1 (0.5 v + 0.5).
    Readers apply it when they ask for it and the modulator is unipolar; it
    is never stored. */
constexpr float mapToUnipolar (float bipolarValue) noexcept
{
    return 0.5f * bipolarValue + 0.5f;
}

/** The knob curve of base 40, (40^v - 1) / 39: 0 -> 0, 1 -> 1, bent down. It
    maps many 0..1 settings onto their working range (rates, attack and
    release, smoothing). */
float knobCurve (float normalisedValue) noexcept;

/** The inverse of knobCurve: ln (1 + 39 x) / ln 40. */
float inverseKnobCurve (float curvedValue) noexcept;
} // namespace velqo::dsp::modulation
