#pragma once

#include "dsp/fft/RealFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace velqo::dsp
{
/** Keeps the last N samples of one signal mixed to mono, gives their display
    level and, on request, their magnitude spectrum.

    The analysis frame has two channels of N samples:
    - channel 0: the last N samples of the mono mix, oldest first;
    - channel 1: sample 0 the DC term and samples 1 .. N/2 - 1 the magnitudes of
      bins 1 .. N/2 - 1 of the Hann-windowed transform scaled by 4 / N (a sine
      of amplitude A reads about A at its bin); the rest is not meaningful.
    Channel 1 matches channel 0 only after analyse. */
class SpectrumAnalyser
{
public:
    /** Prepares an analyser of `numSamples` points (even, at least 2). [message thread] */
    explicit SpectrumAnalyser (int numSamples);

    SpectrumAnalyser (const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator= (const SpectrumAnalyser&) = delete;

    /** Clears the kept samples and the frame; the level becomes 0. [audio thread] */
    void reset() noexcept;

    /** Feeds one block of any number of channels, mixed to mono. An empty block
        resets the analyser. [audio thread] */
    void push (const juce::AudioBuffer<float>& block) noexcept;

    /** The analysis frame, its spectrum computed first if the samples changed
        since the last call. The view stays valid as long as the analyser. [audio thread] */
    juce::dsp::AudioBlock<float> analyse() noexcept;

    /** Peak of the kept samples on a -60 dB .. 0 dB scale mapped to 0 .. 1;
        above 1 for peaks above full scale. [any thread] */
    float getLevel() const noexcept { return level.load (std::memory_order_relaxed); }

    /** The number of points N. */
    int getSize() const noexcept { return size; }

private:
    const int size;
    const float windowGain;
    bool analysed = false;
    std::atomic<float> level { 0.0f };

    juce::AudioBuffer<float> fifo;
    juce::AudioBuffer<float> frame;
    juce::AudioBuffer<float> window;
    fd::RealFFT fft;
};
} // namespace velqo::dsp
