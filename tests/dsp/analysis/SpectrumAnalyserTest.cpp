/*
 * Feeds known signals to a SpectrumAnalyser and checks the level, the samples and the magnitudes
 * it derives from them. A block goes in through push, after which getLevel answers for the last
 * 1024 samples and analyse returns a frame of two channels: the mono mix in channel 0 and its
 * magnitudes in channel 1. Calls to push and analyse run under the allocation guard, so test data
 * is built outside it or without touching the heap. Each test makes its own analyser, so no state
 * passes between tests.
 */
#include "dsp/analysis/SpectrumAnalyser.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using velqo::dsp::SpectrumAnalyser;

// N in the comments below. Bin numbers count cycles per 1024 samples.
constexpr int analyserSize = 1024;

/** amplitude x cos (2 pi bin n / N): its samples reach the amplitude exactly at n = 0. */
juce::AudioBuffer<float> makeCosine (float amplitude, double bin, int numSamples = analyserSize, int numChannels = 1)
{
    // A new AudioBuffer holds undefined samples, so the loops below write every one of them.
    juce::AudioBuffer<float> block (numChannels, numSamples);

    // The phase divides by analyserSize, not by numSamples, so a bin keeps its frequency in a
    // block of another length. All channels are alike, which leaves the mono mix at the full
    // amplitude.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int n = 0; n < numSamples; ++n)
            block.setSample (channel, n, static_cast<float> (amplitude * std::cos (2.0 * M_PI * bin * n / analyserSize)));

    return block;
}

// The caller builds the block before this runs, so the block's own allocation stays outside the
// guard.
void push (SpectrumAnalyser& analyser, const juce::AudioBuffer<float>& block)
{
    velqo::test::withoutAllocations ([&] { analyser.push (block); });
}

juce::dsp::AudioBlock<float> analyse (SpectrumAnalyser& analyser)
{
    // An AudioBlock only refers to samples and owns none, so the analyser has to outlive the frame
    // returned here.
    juce::dsp::AudioBlock<float> frame;
    velqo::test::withoutAllocations ([&] { frame = analyser.analyse(); });
    return frame;
}

/** The bin 1 .. N/2 - 1 with the largest magnitude. */
int findPeakBin (const juce::dsp::AudioBlock<float>& frame)
{
    // Bin 0 is left out so that a constant offset can't win. The end is exclusive, which makes 511
    // the last bin looked at.
    const auto* const magnitudes = frame.getChannelPointer (1);
    return static_cast<int> (std::max_element (magnitudes + 1, magnitudes + analyserSize / 2) - magnitudes);
}

//==============================================================================
struct LevelCase
{
    // GoogleTest finds this by argument lookup and prints the case's name instead of its raw
    // bytes.
    friend void PrintTo (const LevelCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    // A linear amplitude, where 1 is 0 dB.
    float peak;
    float expectedLevel;
};

class AnalyserLevel : public ::testing::TestWithParam<LevelCase>
{
};

// The level is 1 + dB / 60. A peak of 0.5 is -6.02 dB and gives 0.89966, and 0.01 is -40 dB and
// gives 1/3. The bottom is clamped: 0.0001 is -80 dB and would give -1/3, but reads 0. The top is
// not: 2.0 reads 1.10034.
TEST_P (AnalyserLevel, MapsThePeakFromMinus60To0DecibelsOnto0To1)
{
    const auto& param = GetParam();
    SpectrumAnalyser analyser (analyserSize);

    push (analyser, makeCosine (param.peak, 8.0));

    EXPECT_NEAR (analyser.getLevel(), param.expectedLevel, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Peaks, AnalyserLevel,
                          ::testing::Values (LevelCase { "fullScale", 1.0f, 1.0f },
                                             LevelCase { "half", 0.5f, 0.89966f },
                                             LevelCase { "silence", 0.0f, 0.0f },
                                             LevelCase { "double", 2.0f, 1.10034f },
                                             LevelCase { "minus40dB", 0.01f, 1.0f / 3.0f },
                                             LevelCase { "belowFloor", 0.0001f, 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (AnalyserLevel, OppositeChannelsCancelInTheMonoMix)
{
    SpectrumAnalyser analyser (analyserSize);
    auto block = makeCosine (1.0f, 8.0, analyserSize, 2);
    // The channels now sum to zero at every sample. A level taken from either channel alone would
    // be 1.
    block.applyGain (1, 0, analyserSize, -1.0f);

    push (analyser, block);

    EXPECT_EQ (analyser.getLevel(), 0.0f);
}

TEST (AnalyserLevel, ATransientInA64SampleBlockStaysVisibleFor16Blocks)
{
    SpectrumAnalyser analyser (analyserSize);

    // The spike sits at the same place in both channels, so the mono mix keeps its full height of
    // 1.
    juce::AudioBuffer<float> silent (2, 64), transient (2, 64);
    silent.clear();
    transient.clear();
    transient.setSample (0, 5, 1.0f);
    transient.setSample (1, 5, 1.0f);

    std::vector<float> levels;
    // Room for the 21 readings below, so that push_back doesn't allocate under the guard.
    levels.reserve (40);

    velqo::test::withoutAllocations ([&] {
        // 20 x 64 = 1280 silent samples, more than the analyser holds.
        for (int i = 0; i < 20; ++i)
            analyser.push (silent);

        analyser.push (transient);
        levels.push_back (analyser.getLevel());

        for (int i = 0; i < 20; ++i)
        {
            analyser.push (silent);
            levels.push_back (analyser.getLevel());
        }
    });

    // Reading 0 follows the transient's own block and reading 15 follows 15 silent ones, so 16 x
    // 64 = 1024 samples still include it. The sixteenth silent block pushes it out.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (levels[i], 1.0f) << "block " << i;

    for (size_t i = 16; i < levels.size(); ++i)
        EXPECT_EQ (levels[i], 0.0f) << "block " << i;
}

TEST (AnalyserLevel, AnEmptyBlockResetsLevelAndFrame)
{
    SpectrumAnalyser analyser (analyserSize);
    push (analyser, makeCosine (1.0f, 8.0));
    analyse (analyser);

    // A block counts as empty with no channels or with no samples.
    for (const auto& [channels, samples] : { std::pair { 0, 64 }, std::pair { 2, 0 } })
    {
        // Filled again before each empty block, or the second case would find the level already at
        // 0.
        push (analyser, makeCosine (1.0f, 8.0));
        push (analyser, juce::AudioBuffer<float> (channels, samples));

        EXPECT_EQ (analyser.getLevel(), 0.0f);

        const auto frame = analyse (analyser);
        // A default Range runs from 0 to 0, so this holds only if all samples are zero.
        EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (frame.getChannelPointer (0), analyserSize), juce::Range<float>());
        EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (frame.getChannelPointer (1), analyserSize), juce::Range<float>());
    }
}

//==============================================================================
struct FifoCase
{
    int blockSize;
    int numChannels;

    friend void PrintTo (const FifoCase& c, std::ostream* os) { *os << c.blockSize << " x " << c.numChannels; }
};

class AnalyserFifo : public ::testing::TestWithParam<FifoCase>
{
};

TEST_P (AnalyserFifo, HoldsTheLast1024SamplesOfTheMonoMixOldestFirst)
{
    const auto [blockSize, numChannels] = GetParam();
    SpectrumAnalyser analyser (analyserSize);

    // Channel c carries (c + 1) x a ramp, so the mono mix is (C + 1) / 2 x the ramp.
    constexpr int length = 5000;
    juce::AudioBuffer<float> signal (numChannels, length);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int n = 0; n < length; ++n)
            signal.setSample (channel, n, static_cast<float> (channel + 1) * static_cast<float> (n) / length);

    velqo::test::withoutAllocations ([&] {
        for (int start = 0; start < length; start += blockSize)
        {
            // The last block may be shorter: with 64 the final one has 5000 - 78 x 64 = 8 samples.
            const auto numSamples = std::min (blockSize, length - start);
            // Refers to the signal's own memory from `start` on and copies no samples, so it can
            // be made under the guard.
            const juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), numChannels, start, numSamples);
            analyser.push (block);
        }
    });

    const auto frame = analyse (analyser);
    ASSERT_EQ (frame.getNumChannels(), 2u);
    ASSERT_EQ (frame.getNumSamples(), static_cast<size_t> (analyserSize));

    const auto monoGain = static_cast<float> (numChannels + 1) / 2.0f;
    // Index 0 is sample 5000 - 1024 = 3976 of the ramp and index 1023 is sample 4999, the newest.
    for (int i = 0; i < analyserSize; ++i)
        ASSERT_NEAR (frame.getSample (0, i), monoGain * static_cast<float> (length - analyserSize + i) / length, 1.0e-5)
            << "at " << i;
}

// Block sizes below, at and above 1024, some of which don't divide it, so the write position also
// wraps in the middle of a block.
INSTANTIATE_TEST_SUITE_P (Blocks, AnalyserFifo,
                          ::testing::Values (FifoCase { 64, 1 }, FifoCase { 100, 2 }, FifoCase { 1000, 3 },
                                             FifoCase { 1024, 2 }, FifoCase { 4096, 2 }, FifoCase { 5000, 1 }),
                          [] (const auto& testInfo) {
                              return std::to_string (testInfo.param.blockSize) + "x" + std::to_string (testInfo.param.numChannels);
                          });

//==============================================================================
TEST (AnalyserSpectrum, DcPutsItsEnergyInBinZeroOnly)
{
    SpectrumAnalyser analyser (analyserSize);
    // Bin 0 of a cosine is the constant 0.5. It reads about 0.999, twice its amplitude, as the
    // scale that gives a sine its amplitude applies to bin 0 too.
    push (analyser, makeCosine (0.5f, 0.0));

    const auto frame = analyse (analyser);

    // 0.5 x the window's sum (N - 1) / 2, scaled by 4 / N.
    EXPECT_NEAR (frame.getSample (1, 0), 0.5 * (analyserSize - 1) / 2.0 * 4.0 / analyserSize, 1.0e-4);

    // The window spreads the constant into the bins next to 0, so the check starts at 4.
    for (int bin = 4; bin < analyserSize / 2; ++bin)
        ASSERT_LT (frame.getSample (1, bin), 1.0e-3f) << "bin " << bin;
}

class AnalyserSineAtBin : public ::testing::TestWithParam<int>
{
};

TEST_P (AnalyserSineAtBin, PeaksAtThatBinWithItsAmplitude)
{
    const auto bin = GetParam();
    SpectrumAnalyser analyser (analyserSize);
    push (analyser, makeCosine (0.8f, bin, analyserSize, 2));

    const auto frame = analyse (analyser);

    EXPECT_EQ (findPeakBin (frame), bin);
    // The window's sum makes the exact value 0.8 x 1023 / 1024, about 0.7992, which the tolerance
    // covers.
    EXPECT_NEAR (frame.getSample (1, bin), 0.8f, 0.01f);
}

// Runs up to 511, the last bin that findPeakBin looks at.
INSTANTIATE_TEST_SUITE_P (Bins, AnalyserSineAtBin, ::testing::Values (3, 37, 100, 300, 511));

TEST (AnalyserSpectrum, ANewBlockMakesTheNextAnalysisRecompute)
{
    SpectrumAnalyser analyser (analyserSize);

    push (analyser, makeCosine (1.0f, 37.0));
    EXPECT_EQ (findPeakBin (analyse (analyser)), 37);
    EXPECT_EQ (findPeakBin (analyse (analyser)), 37) << "a second read without a new block";

    // One full block replaces all the samples held, so nothing of bin 37 is left to win.
    push (analyser, makeCosine (1.0f, 200.0));
    EXPECT_EQ (findPeakBin (analyse (analyser)), 200);
}
} // namespace
