/*
 * Turns frames of audio into scaled packed spectra and back, with one transform and one pair of
 * windows for each power-of-two size. The constructor builds them all by level; at run time a
 * frame size is mapped to a level, and that level picks the transform, the window and the length
 * used. Both directions work channel by channel through one shared aligned buffer, so two calls on
 * the same object must not overlap. Blocks shorter than the frame are padded with zeros on the way
 * in and cut on the way out.
 */
#include "dsp/phasevocoder/MultiResolutionSTFT.h"

#include "dsp/phasevocoder/VectorKernels.h"
#include "dsp/spectral/SpectralFunctions.h"

#include <memory>

namespace velqo::dsp::fd
{
namespace
{
using Vector = juce::FloatVectorOperations;

// Halves until 1 is left, which rounds down: 256 and 300 both give 8. Zero and negative values
// give 0.
constexpr int log2Of (int value) noexcept
{
    int result = 0;

    while (value > 1)
    {
        value >>= 1;
        ++result;
    }

    return result;
}
} // namespace

// The storage is 16 floats (64 / 4) longer than the largest frame, so an aligned start with 8192
// floats after it exists wherever the vector's memory lies. The work pointer points into that
// storage, which must therefore not be resized.
MultiResolutionSTFT::MultiResolutionSTFT()
    : workStorage (static_cast<size_t> (maxSize) + workAlignment / sizeof (float), 0.0f)
{
    // The transforms take an aligned buffer as it is; another one they would
    // first copy into their own scratch.
    void* start = workStorage.data();
    // std::align changes both the pointer and the space it is given, hence the local copies.
    auto space = workStorage.size() * sizeof (float);
    work = static_cast<float*> (std::align (workAlignment, static_cast<size_t> (maxSize) * sizeof (float), start, space));

    for (int level = 0; level < numLevels; ++level)
    {
        const auto size = sizeForLevel (level);
        const auto index = static_cast<size_t> (level);
        ffts[index] = std::make_unique<RealFFT> (size);

        // A divisor d > 1 would give a window of size / d, centred, zero elsewhere.
        const auto windowLength = size / windowDivisor;
        auto& window = windows[index];
        window.setSize (1, size);
        window.clear();
        fillHannWindow (juce::dsp::AudioBlock<float> (window).getSubBlock (static_cast<size_t> ((size - windowLength) / 2),
                                                                           static_cast<size_t> (windowLength)),
                        true);

        auto& synthesisWindow = synthesisWindows[index];
        // Copied once the window is filled, so both share one shape and differ by the factor
        // outputScale alone.
        synthesisWindow.makeCopyOf (window);
        synthesisWindow.applyGain (outputScale);
    }

}

void MultiResolutionSTFT::setNumChannels (int numInputs, int numOutputs) noexcept
{
    // A negative count would become a huge number when forward and inverse cast it to size_t; 0
    // makes their channel loops do nothing.
    numInputChannels = juce::jmax (0, numInputs);
    numOutputChannels = juce::jmax (0, numOutputs);
}

int MultiResolutionSTFT::sizeForLevel (int level) noexcept
{
    // Level 0 gives 1 << 8 = 256 and level 5 gives 1 << 13 = 8192; levels outside that range take
    // the nearest end.
    return 1 << (juce::jlimit (0, numLevels - 1, level) + log2Of (minSize));
}

int MultiResolutionSTFT::levelForSize (int size) noexcept
{
    jassert (juce::isPowerOfTwo (size) && size >= minSize && size <= maxSize);
    // Without assertions, a size that is no power of two falls to the level below it: 1000 gives 9
    // - 8 = 1, the level of 512. Sizes under 256 end at level 0, sizes over 8192 at level 5.
    return juce::jlimit (0, numLevels - 1, log2Of (juce::jmax (1, size)) - log2Of (minSize));
}

void MultiResolutionSTFT::forward (juce::dsp::AudioBlock<float> time, juce::dsp::AudioBlock<float> spectrum, int size) noexcept
{
    // The block goes in twice, as the source to read and as the place for the windowed result, so
    // both pointers name the same samples.
    forward (juce::dsp::AudioBlock<const float> (time), spectrum, size, &time);
}

void MultiResolutionSTFT::forward (const juce::dsp::AudioBlock<const float>& time, juce::dsp::AudioBlock<float> spectrum, int size) noexcept
{
    forward (time, spectrum, size, nullptr);
}

void MultiResolutionSTFT::forward (const juce::dsp::AudioBlock<const float>& time, juce::dsp::AudioBlock<float> spectrum, int size,
                                   juce::dsp::AudioBlock<float>* windowedTime) noexcept
{
    const auto level = levelForSize (size);
    // Everything below uses the level's own size rather than the argument, so window, transform
    // and scale agree even for an odd size.
    const auto n = sizeForLevel (level);
    const auto length = static_cast<int> (time.getNumSamples());
    const auto windowed = juce::jmin (length, n);
    const auto copied = juce::jmin (static_cast<int> (spectrum.getNumSamples()), n);
    const auto channels = juce::jmin (static_cast<size_t> (numInputChannels),
                                      juce::jmin (time.getNumChannels(), spectrum.getNumChannels()));

    // The mean is taken over the window's span: all of it unless the window is shortened.
    const auto meanLength = windowDivisor > 1 ? juce::jmin (length, n / windowDivisor) : length;
    const auto meanStart = windowDivisor > 1 ? juce::jmax (0, (length - meanLength) / 2) : 0;

    // A periodic Hann window sums to N / 2 and a real sinusoid puts half its amplitude in the
    // positive bin, so its peak is A x N / 4. With N = 1024 and A = 1 that is 256, and 256 x 4 /
    // 1024 = 1.
    const auto scale = 4.0f / static_cast<float> (n / windowDivisor);
    const auto* const window = windows[static_cast<size_t> (level)].getReadPointer (0);
    auto* const buffer = work;

    for (size_t channel = 0; channel < channels; ++channel)
    {
        const auto* const samples = time.getChannelPointer (channel);
        auto* const writeBack = windowedTime != nullptr ? windowedTime->getChannelPointer (channel) : nullptr;
        // An empty block gets a mean of 0 instead of a division by zero.
        const auto mean = meanLength > 0 ? static_cast<float> (kernels::sumInDouble (samples + meanStart, meanLength) / static_cast<double> (meanLength)) : 0.0f;

        if (channel < lastMeans.size())
            lastMeans[channel] = mean;

        // One pass removes the mean, windows the frame (in place when asked
        // to) and hands the transform its input already scaled by 4 / N: a
        // power of two, so the spectrum is exactly the scaled spectrum of the
        // windowed frame.
        kernels::removeMeanAndWindow (samples, window, mean, scale, buffer, writeBack, windowed);

        if (writeBack != nullptr && windowed < length)
            Vector::add (writeBack + windowed, -mean, length - windowed);

        // The buffer still holds the previous channel or call, so the part the frame does not
        // reach must be zeroed.
        if (windowed < n)
            Vector::clear (buffer + windowed, n - windowed);

        auto* const target = spectrum.getChannelPointer (channel);

        if (copied == n)
        {
            ffts[static_cast<size_t> (level)]->forward (buffer, target);
        }
        else
        {
            // The transform yields n values, too many for a shorter target, so it runs in place in
            // the work buffer and only the part that fits is copied.
            ffts[static_cast<size_t> (level)]->forward (buffer);
            Vector::copy (target, buffer, copied);
        }

        // A sinusoid's energy is split between its positive and negative bins; DC has only one.
        if (copied > 0)
            target[0] *= 0.5f;
    }
}

void MultiResolutionSTFT::inverse (const juce::dsp::AudioBlock<const float>& spectrum, juce::dsp::AudioBlock<float> time, int size) noexcept
{
    const auto level = levelForSize (size);
    const auto n = sizeForLevel (level);
    const auto copiedIn = juce::jmin (static_cast<int> (spectrum.getNumSamples()), n);
    const auto copiedOut = juce::jmin (static_cast<int> (time.getNumSamples()), n);
    const auto channels = juce::jmin (static_cast<size_t> (numOutputChannels),
                                      juce::jmin (time.getNumChannels(), spectrum.getNumChannels()));

    // The window times the output scale (0.25, exact), so one pass finishes the frame.
    const auto* const window = synthesisWindows[static_cast<size_t> (level)].getReadPointer (0);
    auto* const buffer = work;

    for (size_t channel = 0; channel < channels; ++channel)
    {
        if (copiedIn == n)
        {
            ffts[static_cast<size_t> (level)]->inverse (spectrum.getChannelPointer (channel), buffer);
        }
        else
        {
            // Elements the spectrum lacks count as 0. Working on a copy also keeps the caller's
            // spectrum intact.
            Vector::copy (buffer, spectrum.getChannelPointer (channel), copiedIn);
            Vector::clear (buffer + copiedIn, n - copiedIn);
            ffts[static_cast<size_t> (level)]->inverse (buffer);
        }

        // Overwrites the output rather than adding to it, so overlapping frames are left to the
        // caller to sum. Samples past copiedOut keep their old content.
        Vector::multiply (time.getChannelPointer (channel), buffer, window, copiedOut);
    }
}
} // namespace velqo::dsp::fd
