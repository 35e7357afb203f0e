#pragma once

namespace velqo::dsp::fd
{
/** The sound pressure level in dB of the ISO 226:2003 equal-loudness contour
    of `phon` at `frequencyHz`.

    The contour's parameters are interpolated linearly between the standard's
    frequencies; below 20 Hz the 20 Hz values apply and above 12.5 kHz the
    12.5 kHz values, so any frequency (0 Hz, beyond 10 MHz, negative or NaN
    included) gives a finite level.

    The formula has no real solution far under the threshold of hearing, so
    the loudness is limited to minimumPhon .. maximumPhon (NaN counts as
    minimumPhon). Pure and allocation-free. [any thread] */
float phonToSoundPressureLevel (float phon, float frequencyHz) noexcept;

/** The loudness range phonToSoundPressureLevel accepts; values outside are limited to it. */
constexpr float minimumPhon = 0.0f;
constexpr float maximumPhon = 1000.0f;

/** The contour the spectral loudness corrections follow. */
constexpr float referencePhon = 70.0f;

/** The referencePhon contour relative to referencePhon dB at `position`, a
    frequency as 0..1 of `nyquist`: flat below 120 Hz, faded to 0 dB from
    12.5 to 16 kHz and 0 above. [any thread] */
float contourRelativeToReference (float position, double nyquist) noexcept;
} // namespace velqo::dsp::fd
