/*
 * Sends noise and a sine through the test chain and compares the result with the input delayed by
 * the analysis size. The chain overwrites its signal, so the comparisons rely on a copy of the
 * input kept beforehand. The cases cover rates, resolutions, explicit sizes, block lengths from 1
 * to 16384, blocks longer than prepared, and a resolution change in mid-stream. Processing runs
 * under the allocation guard, so an allocation on the audio path counts as a failure just as a
 * wrong sample does.
 */
#include "SpectralTestChain.h"
#include "dsp/spectral/SpectralFunctions.h"
#include "dsp/spectral/SubBlocks.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
using velqo::test::SpectralTestChain;
using Channels = std::vector<std::vector<float>>;

Channels makeNoise (int numChannels, int numSamples, unsigned seed)
{
    // A fixed seed makes a failure repeatable. The generator runs on from one channel to the next,
    // so the channels differ and a mix-up between them would show.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);

    Channels channels (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numSamples)));
    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = distribution (generator);

    return channels;
}

juce::AudioBuffer<float> viewOf (Channels& channels, int start, int numSamples)
{
    // There is room for 8 channels at most. The returned buffer refers to the samples in
    // `channels`, so writing to it changes them, while JUCE copies the pointer list and the local
    // array may go out of scope.
    std::array<float*, 8> pointers {};
    for (size_t channel = 0; channel < channels.size(); ++channel)
        pointers[channel] = channels[channel].data() + start;

    return { pointers.data(), static_cast<int> (channels.size()), numSamples };
}

/** Runs `signal` through the chain in place, in blocks of `blockSize`, every
    per-block call under the allocation guard. `split` > 0 feeds each host
    block through forEachSubBlock with that length. */
void runInPlace (SpectralTestChain& chain, Channels& signal, int blockSize, int split = 0)
{
    // The length comes from the first channel, so the signal needs at least one channel and the
    // others must be no shorter.
    const auto length = static_cast<int> (signal.front().size());

    velqo::test::withoutAllocations ([&] {
        for (int start = 0; start < length; start += blockSize)
        {
            // The last block is cut to what is left, so the signal length need not be a multiple
            // of the block size.
            auto block = viewOf (signal, start, std::min (blockSize, length - start));

            if (split > 0)
                velqo::dsp::fd::forEachSubBlock (block, split, [&] (juce::AudioBuffer<float>& part) { chain.process (part); });
            else
                chain.process (block);
        }
    });
}

/** Largest |output[n] - input[n - latency]| (input 0 before it), and the same before the latency. */
struct Deviation
{
    float afterLatency = 0.0f;
    float beforeLatency = 0.0f;
};

Deviation compareDelayed (const Channels& input, const Channels& output, int latency)
{
    Deviation deviation;

    for (size_t channel = 0; channel < input.size(); ++channel)
    {
        for (size_t n = 0; n < input[channel].size(); ++n)
        {
            // With a latency of 2048, output[2048] is held against input[0], and the 2048 samples
            // before it should be silent.
            const auto index = static_cast<int> (n);

            if (index < latency)
                deviation.beforeLatency = std::max (deviation.beforeLatency, std::abs (output[channel][n]));
            else
                deviation.afterLatency = std::max (deviation.afterLatency,
                                                   std::abs (output[channel][n] - input[channel][n - static_cast<size_t> (latency)]));
        }
    }

    return deviation;
}

//==============================================================================
struct RoundTripCase
{
    double sampleRate;
    int resolution;
    int blockSize;
    bool preparedSmallerFirst; // prepared with 512 first, then again for the block size
};

std::ostream& operator<< (std::ostream& stream, const RoundTripCase& c)
{
    return stream << c.sampleRate << " Hz, resolution " << c.resolution << ", block " << c.blockSize
                  << (c.preparedSmallerFirst ? " (after preparing with 512)" : "");
}

class StftRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P (StftRoundTrip, UnmodifiedChainIsUnityGainWithFftSizeLatency)
{
    const auto& c = GetParam();
    SpectralTestChain chain;

    if (c.preparedSmallerFirst)
        chain.prepare (c.sampleRate, 512, 2, c.resolution);

    chain.prepare (c.sampleRate, c.blockSize, 2, c.resolution);

    const auto latency = chain.manager.getSetup().fftSize;
    // At 48 kHz, resolution 1 and blocks of 512 this is 4096 + 8192 + 37 = 12325 samples. The odd
    // 37 leaves a short last block there, and more than one latency of output remains to compare.
    const auto length = 2 * latency + std::max (3 * c.blockSize, 8192) + 37;
    const auto input = makeNoise (2, length, 7u);
    auto signal = input;

    runInPlace (chain, signal, c.blockSize);

    const auto deviation = compareDelayed (input, signal, latency);
    EXPECT_LT (deviation.afterLatency, 2.0e-5f);
    EXPECT_LT (deviation.beforeLatency, 1.0e-6f);
    EXPECT_LT (chain.input.getFrameFill(), chain.manager.getSetup().frameSize); // every whole frame was taken
}

// Three rates, three resolutions and six block settings make 54 cases. Blocks of 511 drift against
// the hop, so frames end at changing places within a block; the 16384 case shows that a second
// preparation enlarges the buffers.
std::vector<RoundTripCase> makeRoundTripCases()
{
    std::vector<RoundTripCase> cases;

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto resolution : { 0, 1, 2 })
        {
            for (const auto block : { 1, 64, 511, 512, 4096 })
                cases.push_back ({ rate, resolution, block, false });

            cases.push_back ({ rate, resolution, 16384, true });
        }

    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesResolutionsAndBlocks, StftRoundTrip, ::testing::ValuesIn (makeRoundTripCases()));

//==============================================================================
struct SizeCase
{
    double sampleRate;
    int size;
    int overlap;
    int blockSize;
};

TEST (StftRoundTripBySize, UnityGainAtEveryOverlapTheProductsUse)
{
    const SizeCase cases[] = {
        { 44100.0, 4096, 8, 512 },
        { 96000.0, 8192, 8, 333 },
        { 48000.0, 4096, 16, 1024 },
        { 48000.0, 8192, 16, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.size) + " / " + std::to_string (c.overlap));

        SpectralTestChain chain;
        chain.prepareBySize (c.sampleRate, c.blockSize, 2, c.size, c.overlap);
        // The squared Hann window has a mean of 3/8, so overlapping frames add up to overlap *
        // 3/8, and the gain is the inverse of that. Overlap 8 sums to 3 and needs 1/3; overlap 16
        // sums to 6 and needs 1/6.
        EXPECT_FLOAT_EQ (chain.output.getGain(), 16.0f / (6.0f * static_cast<float> (c.overlap)));

        const auto input = makeNoise (2, 4 * c.size, 11u);
        auto signal = input;
        runInPlace (chain, signal, c.blockSize);

        EXPECT_LT (compareDelayed (input, signal, c.size).afterLatency, 2.0e-5f);
        EXPECT_EQ (chain.fftFramesMissed, 0); // one frame length: nothing to wait for
    }
}

TEST (StftRoundTripOversizedBlocks, BlocksLongerThanPreparedKeepTheirTimingWhenSplit)
{
    SpectralTestChain chain;
    chain.prepare (48000.0, 512, 2, 1);
    // This secures the premise of the test: if the input FIFO could take 16384 samples at once,
    // splitting would prove nothing.
    ASSERT_LT (chain.input.getMaxBlockSize(), 16384);

    const auto input = makeNoise (2, 5 * 16384, 3u);
    auto signal = input;
    // Splitting at the prepared size of 512 turns each host block into 32 calls of process.
    runInPlace (chain, signal, 16384, chain.manager.getPreparedBlockSize());

    EXPECT_LT (compareDelayed (input, signal, 2048).afterLatency, 2.0e-5f);
}

TEST (StftRoundTripOversizedBlocks, AnUnsplitOversizedBlockNeverOverrunsTheRings)
{
    SpectralTestChain chain;
    chain.prepare (48000.0, 512, 2, 1);

    const auto length = 6 * 16384;
    // The noise stays within 0.5 either way. The overlapping window weights are positive and add
    // up to 1 after the gain, so the output is a weighted mean of input samples and keeps that
    // bound even where input was lost; the small margin below is for rounding.
    auto signal = makeNoise (2, length, 5u);
    bool cursorsConsistent = true;

    velqo::test::withoutAllocations ([&] {
        for (int start = 0; start < length; start += 16384)
        {
            auto block = viewOf (signal, start, 16384);
            chain.process (block);

            // What did not fit is lost, but no cursor ever passes another.
            cursorsConsistent = cursorsConsistent && chain.input.getFrameFill() < chain.manager.getSetup().frameSize;
        }
    });

    EXPECT_TRUE (cursorsConsistent);

    // Whatever was lost, the output is made of the input's samples, never of stale ring contents or garbage.
    for (const auto& channel : signal)
        for (const auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 0.5f + 1.0e-4f);
}

//==============================================================================
TEST (StftAnalysis, BinAlignedSineShowsItsAmplitudeAtItsBin)
{
    // At 48 kHz resolution 1: synthesis frame 512, analysis frame 2048. Bin 20
    // of the frame is bin 80 of the analysis frame.
    SpectralTestChain chain;
    chain.prepare (48000.0, 512, 1, 1);

    const auto& setup = chain.manager.getSetup();
    ASSERT_EQ (setup.frameSize, 512);
    ASSERT_EQ (setup.fftSize, 2048);

    constexpr auto amplitude = 0.5f;
    // 20 * 93.75 = 1875 Hz, and the analysis bins are 23.4375 Hz apart, so the sine sits exactly
    // on bin 80. Off a bin centre its energy would spread and the narrow limits below would not
    // hold.
    const auto frequency = 20.0 * setup.binWidth;

    Channels signal (1, std::vector<float> (8192));
    for (size_t n = 0; n < signal[0].size(); ++n)
        signal[0][n] = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (n) / setup.sampleRate));

    // 8192 samples are four analysis frames, so the last frame read lies wholly inside the sine
    // and not in the silence before it.
    runInPlace (chain, signal, 512);
    ASSERT_GT (chain.fftFramesRead, 0);

    // The chain's last analysis frame holds the spectrum of the newest 2048 input samples.
    juce::AudioBuffer<float> magnitudes (1, setup.fftBins);
    velqo::test::withoutAllocations ([&] {
        velqo::dsp::fd::computeMagnitudes (chain.getFftFrame().getSubBlock (0, static_cast<size_t> (setup.fftSize)).getSubsetChannelBlock (0, 1),
                                           juce::dsp::AudioBlock<float> (magnitudes));
    });

    // A Hann window spreads a bin-centred sine over three bins: the full amplitude in the middle
    // and half of it on each side, here 0.25, 0.5 and 0.25.
    const auto* const m = magnitudes.getReadPointer (0);
    EXPECT_NEAR (m[80], amplitude, 1.0e-4f);
    EXPECT_NEAR (m[79], amplitude * 0.5f, 1.0e-4f);
    EXPECT_NEAR (m[81], amplitude * 0.5f, 1.0e-4f);

    for (int k = 0; k < setup.fftBins; ++k)
    {
        if (k < 79 || k > 81)
        {
            ASSERT_LT (std::abs (m[k]), 1.0e-4f) << "bin " << k;
        }
    }
}

//==============================================================================
TEST (StftResolutionChange, ChangeWhileRunningSettlesAtTheNewLatencyWithoutAllocating)
{
    SpectralTestChain chain;
    chain.prepare (48000.0, 256, 2, 0);

    // 188 blocks make 48128 samples, which leaves more than 31000 to compare once the change has
    // settled.
    const auto length = 256 * 188;
    const auto input = makeNoise (2, length, 9u);
    auto signal = input;

    velqo::test::withoutAllocations ([&] {
        for (int start = 0; start < length; start += 256)
        {
            // The request comes between two blocks, before block 10 is processed, so that block
            // already carries the start of the fade-out.
            if (start == 2560)
                chain.manager.requestResolution (2, false);

            auto block = viewOf (signal, start, 256);
            chain.process (block);
        }
    });

    ASSERT_EQ (chain.setupChanges, 1);
    ASSERT_EQ (chain.manager.getSetup().fftSize, 4096);
    EXPECT_EQ (chain.manager.getFader().getState(), velqo::dsp::utilities::Fader::open);

    // From the end of the fade-in on, the chain passes the input exactly, delayed by the new latency.
    const auto settled = 2560 + 2 * 4800 + 256 + 4096;
    float worst = 0.0f;
    for (size_t channel = 0; channel < 2; ++channel)
        for (int n = settled; n < length; ++n)
            worst = std::max (worst, std::abs (signal[channel][static_cast<size_t> (n)] - input[channel][static_cast<size_t> (n - 4096)]));

    EXPECT_LT (worst, 2.0e-5f);
}
} // namespace
