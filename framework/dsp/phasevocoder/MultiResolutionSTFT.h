#pragma once

#include "dsp/fft/RealFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace velqo::dsp::fd
{
/** Windowed real transforms of every power-of-two frame size from 256 to 8192,
    one FFT and one periodic Hann window per size.

    forward removes the frame's mean, applies the window, transforms and scales
    by 4 / N (DC by a further 0.5), so a sinusoid of amplitude A shows a peak of
    magnitude A. inverse transforms back, applies the window again and scales by
    0.25; with the output FIFO's gain an unchanged frame sequence passes at unity.

    Construct on the message thread (the FFT plans are made there); forward and
    inverse are allocation-free. */
class MultiResolutionSTFT
{
public:
    static constexpr int minSize = 256;
    static constexpr int maxSize = 8192;
    static constexpr int numLevels = 6; // log2 (maxSize) - log2 (minSize) + 1

    /** Makes the six transforms, the work buffer and the windows. [message thread] */
    MultiResolutionSTFT();

    MultiResolutionSTFT (const MultiResolutionSTFT&) = delete;
    MultiResolutionSTFT& operator= (const MultiResolutionSTFT&) = delete;

    /** The channel counts forward and inverse transform (2 and 2 until set). [message thread] */
    void setNumChannels (int numInputs, int numOutputs) noexcept;

    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }

    /** 256 x 2^level. */
    static int sizeForLevel (int level) noexcept;

    /** log2 (size) - log2 (256), limited to the levels there are. */
    static int levelForSize (int size) noexcept;

    /** One frame of `size` samples per input channel: `time` loses its mean and
        is windowed in place, `spectrum` gets the scaled packed spectrum.
        [audio thread] */
    void forward (juce::dsp::AudioBlock<float> time, juce::dsp::AudioBlock<float> spectrum, int size) noexcept;

    /** The same spectrum of a frame that is only read (a view of an input
        FIFO, say): `time` stays as it is. [audio thread] */
    void forward (const juce::dsp::AudioBlock<const float>& time, juce::dsp::AudioBlock<float> spectrum, int size) noexcept;

    /** One packed spectrum per output channel back to `size` samples, windowed
        and scaled by 0.25. `spectrum` is left unchanged. [audio thread] */
    void inverse (const juce::dsp::AudioBlock<const float>& spectrum, juce::dsp::AudioBlock<float> time, int size) noexcept;

    /** The analysis and synthesis window of a level. */
    const float* getWindow (int level) const noexcept { return windows[static_cast<size_t> (level)].getReadPointer (0); }

    float getOutputScale() const noexcept { return outputScale; }

    /** The mean the last forward transform took out of a channel's frame
        (channels 0 and 1; 0 before any). */
    float getLastMean (int channel) const noexcept
    {
        return juce::isPositiveAndBelow (channel, static_cast<int> (lastMeans.size())) ? lastMeans[static_cast<size_t> (channel)] : 0.0f;
    }

private:
    static constexpr int windowDivisor = 1;

    void forward (const juce::dsp::AudioBlock<const float>& time, juce::dsp::AudioBlock<float> spectrum, int size,
                  juce::dsp::AudioBlock<float>* windowedTime) noexcept;

    float outputScale = 0.25f;
    int numInputChannels = 2;
    int numOutputChannels = 2;

    std::array<std::unique_ptr<RealFFT>, numLevels> ffts;
    static constexpr size_t workAlignment = 64;
    std::vector<float> workStorage;
    float* work = nullptr;
    std::array<float, 2> lastMeans {};
    std::array<juce::AudioBuffer<float>, numLevels> windows;
    std::array<juce::AudioBuffer<float>, numLevels> synthesisWindows;
};
} // namespace velqo::dsp::fd
