#pragma once

#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace velqo::products
{
/** One signal's short-time frame for Ferrusk, always two channels: the time
    frame, its packed spectrum, a second spectrum for monitoring and the
    magnitudes of its bins.

    A one-channel signal fills channel 0 and copies it into channel 1, so the
    filter and the mono-output average always find two channels whatever the
    buses are. prepare runs in the host's prepare; the rest on the audio
    thread, allocation-free. */
class SpectralFrame
{
public:
    static constexpr int numChannels = 2;

    /** The set-up must outlive the frame. */
    explicit SpectralFrame (const dsp::fd::SpectralProcessingSetup& setupToUse) noexcept : setup (setupToUse) {}

    /** Sizes every row for the set-up's limits, then reset. [host's prepare call] */
    void prepare();

    /** Sets the lengths for the current set-up and clears. [audio thread] */
    void reset() noexcept;

    /** fftSize samples per channel. */
    juce::dsp::AudioBlock<float> getTime() noexcept { return rows (time, frameLength); }
    /** The packed spectrum: element 0 DC, 1 Nyquist, then re and im of bins 1 .. N/2 - 1. */
    juce::dsp::AudioBlock<float> getSpectrum() noexcept { return rows (spectrum, frameLength); }
    juce::dsp::AudioBlock<float> getMonitorSpectrum() noexcept { return rows (monitorSpectrum, frameLength); }
    /** fftSize / 2 values per channel. */
    juce::dsp::AudioBlock<float> getMagnitudes() noexcept { return rows (magnitudes, binCount); }

    /** Channel 0 of the spectrum into channel 1, for a one-channel signal. [audio thread] */
    void duplicateFirstChannel() noexcept;

    int getFrameLength() const noexcept { return frameLength; }
    int getNumBins() const noexcept { return binCount; }

private:
    static juce::dsp::AudioBlock<float> rows (juce::AudioBuffer<float>& buffer, int length) noexcept
    {
        return juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, static_cast<size_t> (length));
    }

    const dsp::fd::SpectralProcessingSetup& setup;
    juce::AudioBuffer<float> time, spectrum, monitorSpectrum, magnitudes;
    int frameLength = 0;
    int binCount = 0;
};
} // namespace velqo::products
