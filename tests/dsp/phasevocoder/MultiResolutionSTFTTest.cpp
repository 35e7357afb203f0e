/*
 * Pins down the scaling, windowing and channel handling of the forward and inverse transforms at
 * several frame sizes. Most tests fill a frame with a cosine of known bin and amplitude, run
 * forward() and computeMagnitudes(), and compare the result with the known response of a Hann
 * window. The fixture holds two-channel buffers for a frame of 1024 samples and runs the transform
 * under the allocation guard; the last test makes its own buffers for each size.
 */
#include "dsp/phasevocoder/MultiResolutionSTFT.h"
#include "dsp/spectral/SpectralFunctions.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace fd = velqo::dsp::fd;
using fd::MultiResolutionSTFT;

// The frequency is given in cycles per buffer, so it equals the bin number when the buffer is one
// frame. Whole numbers fit the frame exactly and have no mean; 20.25 falls between two bins.
void fillSine (juce::AudioBuffer<float>& buffer, double bin, float amplitude, double phase = 0.0)
{
    const auto size = buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < size; ++n)
            buffer.setSample (channel, n, amplitude * static_cast<float> (std::cos (juce::MathConstants<double>::twoPi * bin * n / size + phase)));
}

TEST (MultiResolutionSTFTLevels, SizesAndLevelsMapBothWays)
{
    EXPECT_EQ (MultiResolutionSTFT::levelForSize (1024), 2);
    EXPECT_EQ (MultiResolutionSTFT::sizeForLevel (2), 1024);

    for (int level = 0; level < MultiResolutionSTFT::numLevels; ++level)
    {
        EXPECT_EQ (MultiResolutionSTFT::sizeForLevel (level), 256 << level);
        EXPECT_EQ (MultiResolutionSTFT::levelForSize (256 << level), level);
    }
}

TEST (MultiResolutionSTFTWindows, EveryLevelHasAPeriodicHannWindow)
{
    MultiResolutionSTFT stft;

    for (int level = 0; level < MultiResolutionSTFT::numLevels; ++level)
    {
        const auto size = MultiResolutionSTFT::sizeForLevel (level);
        const auto* const window = stft.getWindow (level);
        EXPECT_FLOAT_EQ (window[0], 0.0f);
        EXPECT_NEAR (window[size / 2], 1.0f, 1.0e-6f);
        // The quarter points tell a periodic window from a symmetric one: with 256 points the
        // symmetric form gives about 0.503 at index 64, far outside the tolerance.
        EXPECT_NEAR (window[size / 4], 0.5f, 1.0e-6f);
        EXPECT_NEAR (window[3 * size / 4], 0.5f, 1.0e-6f);
    }
}

class MultiResolutionSTFTFrames : public ::testing::Test
{
protected:
    MultiResolutionSTFT stft;
    juce::AudioBuffer<float> time { 2, 1024 };
    juce::AudioBuffer<float> spectrum { 2, 1024 };
    // One magnitude per bin, half as many values as the spectrum has floats.
    juce::AudioBuffer<float> magnitudes { 2, 512 };

    void forward()
    {
        velqo::test::withoutAllocations ([&] {
            stft.forward (juce::dsp::AudioBlock<float> (time), juce::dsp::AudioBlock<float> (spectrum), 1024);
            fd::computeMagnitudes (juce::dsp::AudioBlock<float> (spectrum), juce::dsp::AudioBlock<float> (magnitudes));
        });
    }
};

TEST_F (MultiResolutionSTFTFrames, FullScaleSineAtABinShowsMagnitudeOneAndHalfAtItsNeighbours)
{
    fillSine (time, 10.0, 1.0f, 0.4);
    forward();

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* const m = magnitudes.getReadPointer (channel);
        // A periodic Hann window turns a cosine centred on a bin into exactly three lines in the
        // ratio 0.5 : 1 : 0.5, whatever its phase, so all other bins must vanish.
        EXPECT_NEAR (m[10], 1.0f, 1.0e-5f);
        EXPECT_NEAR (m[9], 0.5f, 1.0e-5f);
        EXPECT_NEAR (m[11], 0.5f, 1.0e-5f);

        for (int k = 0; k < 512; ++k)
            if (k < 9 || k > 11)
            {
                ASSERT_LT (std::abs (m[k]), 1.0e-5f) << "bin " << k;
            }
    }
}

TEST_F (MultiResolutionSTFTFrames, AConstantFrameGivesAnEmptySpectrum)
{
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (time.getWritePointer (channel), 0.5f, 1024);

    forward();

    // Zeroing bin 0 alone would not pass: the Hann window spreads a constant into bin 1 too, where
    // 0.5 would show as magnitude 0.5.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 1024; ++i)
            ASSERT_LT (std::abs (spectrum.getSample (channel, i)), 1.0e-6f) << "element " << i;
}

TEST_F (MultiResolutionSTFTFrames, InverseOfForwardIsTheFrameWindowedTwice)
{
    fillSine (time, 37.0, 0.7f, 1.3);
    // Copied before forward(), which gets a writable block of time and applies the window to it.
    juce::AudioBuffer<float> original (time);
    forward();

    juce::AudioBuffer<float> back (2, 1024);
    velqo::test::withoutAllocations ([&] {
        stft.inverse (juce::dsp::AudioBlock<const float> (spectrum), juce::dsp::AudioBlock<float> (back), 1024);
    });

    const auto* const window = stft.getWindow (MultiResolutionSTFT::levelForSize (1024));

    // One window factor comes from forward() and one from inverse(): at n = 256 the window is 0.5,
    // so a quarter of the sample comes back.
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < 1024; ++n)
            ASSERT_NEAR (back.getSample (channel, n), original.getSample (channel, n) * window[n] * window[n], 1.0e-5f) << "sample " << n;
}

TEST_F (MultiResolutionSTFTFrames, OnlyTheConfiguredChannelsAreTransformed)
{
    stft.setNumChannels (1, 2);
    // Phase 0 makes sample 0 equal to 1. The window is 0 there, so a windowed channel would read 0
    // in the last check.
    fillSine (time, 10.0, 1.0f);
    spectrum.clear();
    // A marker value: bin 10 of the sine would leave almost nothing at element 20 or elsewhere far
    // from its peak, so a transform of this channel could not keep the 3.
    juce::FloatVectorOperations::fill (spectrum.getWritePointer (1), 3.0f, 1024);
    forward();

    EXPECT_NEAR (magnitudes.getSample (0, 10), 1.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (spectrum.getSample (1, 20), 3.0f); // channel 1 left alone
    EXPECT_FLOAT_EQ (time.getSample (1, 0), 1.0f);      // neither windowed
}

TEST (MultiResolutionSTFTSizes, EverySizeScalesTheSameWay)
{
    MultiResolutionSTFT stft;

    for (int level = 0; level < MultiResolutionSTFT::numLevels; ++level)
    {
        const auto size = MultiResolutionSTFT::sizeForLevel (level);
        juce::AudioBuffer<float> time (1, size);
        juce::AudioBuffer<float> spectrum (1, size);
        juce::AudioBuffer<float> magnitudes (1, size / 2);
        // The same 20.25 cycles at every size, so the expected 0.5 * 0.9603 = 0.480 stays the same
        // and a scale that depends on the size would show.
        fillSine (time, 20.25, 0.5f);

        velqo::test::withoutAllocations ([&] {
            stft.forward (juce::dsp::AudioBlock<float> (time), juce::dsp::AudioBlock<float> (spectrum), size);
            fd::computeMagnitudes (juce::dsp::AudioBlock<float> (spectrum), juce::dsp::AudioBlock<float> (magnitudes));
        });

        // A quarter bin off the centre the Hann response is 0.9603.
        EXPECT_NEAR (magnitudes.getSample (0, 20), 0.5f * 0.9603f, 2.0e-3f) << "size " << size;
    }
}
} // namespace
