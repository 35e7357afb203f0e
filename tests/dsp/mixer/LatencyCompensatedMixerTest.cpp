/*
 * Checks a mixer that delays the dry signal to meet a wet signal that arrives late, then blends
 * the two. Most tests cut seeded noise into blocks and compare what the mixer leaves in the wet
 * channels with a delayed copy or a sample-by-sample blend. For each block pushDry stores the dry
 * samples in a circular line, and mixWet then reads them back and overwrites the wet block. The
 * line, its write position and the current mix carry over between blocks, so the tests vary block
 * splits, wraps, fades, latency changes and calls beyond the prepared sizes.
 */
#include "dsp/mixer/LatencyCompensatedMixer.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
using velqo::dsp::LatencyCompensatedMixer;
using Channels = std::vector<std::vector<float>>;

constexpr double sampleRate = 48000.0;

std::vector<float> makeNoise (int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);

    std::vector<float> values (static_cast<size_t> (numSamples));
    for (auto& value : values)
        value = distribution (generator);

    return values;
}

/** `signal` delayed by `delay` samples, silence before it. */
std::vector<float> delayed (const std::vector<float>& signal, int delay)
{
    std::vector<float> result (signal.size(), 0.0f);
    // A delay of 2 turns 1, 2, 3, 4 into 0, 0, 1, 2. With a delay as long as the signal the loop
    // never runs and the result is silence. The delay must not be negative, since the cast would
    // turn it into a huge index.
    for (size_t i = static_cast<size_t> (delay); i < signal.size(); ++i)
        result[i] = signal[i - static_cast<size_t> (delay)];

    return result;
}

/** A block view over the same span of every channel, as the host's buffers are handed on. */
juce::AudioBuffer<float> viewOf (Channels& channels, int start, int numSamples)
{
    // There is room for eight channels, and the callers use one, two or four. The buffer keeps its
    // own list of pointers but not the samples, so this array may go away on return while
    // `channels` must outlive the view. Writes through the view land in `channels`.
    std::array<float*, 8> pointers {};
    for (size_t channel = 0; channel < channels.size(); ++channel)
        pointers[channel] = channels[channel].data() + start;

    return { pointers.data(), static_cast<int> (channels.size()), numSamples };
}

/** Runs the whole of `dry` through the mixer in blocks (sizes cycled), each
    block's wet signal taken from `wet` and replaced by the mix. The per-block
    calls run under the allocation guard. */
void run (LatencyCompensatedMixer& mixer, Channels dry, Channels& wet, const std::vector<int>& blockSizes)
{
    // `dry` is taken by value because viewOf needs channels it can write to; that copy is made
    // before the guard starts. The first channel sets the length, so the others and the wet
    // channels must be at least as long.
    const auto length = static_cast<int> (dry.front().size());
    size_t blockIndex = 0;

    velqo::test::withoutAllocations ([&] {
        for (int start = 0; start < length;)
        {
            // The last block is cut to what is left. With sizes 37, 1, 64, 5 the blocks start at
            // 0, 37, 38, 102 and 107, and then the cycle repeats. The sizes must be positive for
            // the loop to advance.
            const auto numSamples = std::min (blockSizes[blockIndex++ % blockSizes.size()], length - start);

            // The dry block has to go in first: with a latency of 0, mixWet needs samples from
            // this very block.
            mixer.pushDry (viewOf (dry, start, numSamples));
            auto out = viewOf (wet, start, numSamples);
            mixer.mixWet (out);

            start += numSamples;
        }
    });
}

LatencyCompensatedMixer makeMixer (float mix, int maximumBlockSize, int numInputs, int numOutputs, int wetLatency, int latency)
{
    LatencyCompensatedMixer mixer;
    // The mix is set before prepare, which completes a pending fade, so the mixer starts at this
    // value. Set afterwards, it would be the target of a fade and the first blocks would hold a
    // moving blend.
    mixer.setMix (mix);
    mixer.setLatency (latency);
    // The line is prepared for `wetLatency`, while the delay in use is the `latency` given above.
    // They are separate so that a test can ask for more delay than was prepared.
    mixer.prepare (sampleRate, maximumBlockSize, numInputs, numOutputs, wetLatency);
    return mixer;
}

//==============================================================================
struct DryDelayCase
{
    int latency;
    std::vector<int> blockSizes;

    friend void PrintTo (const DryDelayCase& c, std::ostream* os)
    {
        *os << "latency " << c.latency << ", " << c.blockSizes.size() << " block sizes";
    }
};

class FullyDryOutput : public ::testing::TestWithParam<DryDelayCase>
{
};

TEST_P (FullyDryOutput, IsTheInputDelayedByTheLatency)
{
    const auto& [latency, blockSizes] = GetParam();
    // The longest block in the cycle is the prepared maximum, so no block here goes beyond it.
    const auto maximumBlock = *std::max_element (blockSizes.begin(), blockSizes.end());
    auto mixer = makeMixer (0.0f, maximumBlock, 1, 1, latency, latency);

    const auto input = makeNoise (4000, 1u);
    // The wet noise has its own seed, so any share of it that leaked into the output would break
    // the exact comparison below.
    Channels wet { makeNoise (4000, 2u) };
    run (mixer, { input }, wet, blockSizes);

    EXPECT_EQ (wet[0], delayed (input, latency));
}

// The delay is in turn zero, four blocks long, half a block long, and out of step with uneven
// block sizes, so reads and writes meet the end of the line at different offsets.
INSTANTIATE_TEST_SUITE_P (LatencyAndBlocks, FullyDryOutput,
                          ::testing::Values (DryDelayCase { 0, { 64 } },
                                             DryDelayCase { 256, { 64 } },
                                             DryDelayCase { 256, { 512 } },
                                             DryDelayCase { 100, { 37, 1, 64, 5 } },
                                             DryDelayCase { 1000, { 256, 3 } }));

//==============================================================================
struct AlignmentCase
{
    int latency;
    int blockSize;
    float mix;

    friend void PrintTo (const AlignmentCase& c, std::ostream* os)
    {
        *os << "latency " << c.latency << ", block " << c.blockSize << ", mix " << c.mix;
    }
};

class ImpulseThroughDelayedWetPath : public ::testing::TestWithParam<AlignmentCase>
{
};

TEST_P (ImpulseThroughDelayedWetPath, LinesUpWithTheDryImpulse)
{
    const auto [latency, blockSize, mix] = GetParam();
    auto mixer = makeMixer (mix, blockSize, 1, 1, latency, latency);

    // The longest latency, 513, puts the impulse at sample 523, so it stays well inside the
    // signal.
    std::vector<float> impulse (2048, 0.0f);
    impulse[10] = 1.0f;

    // The wet path is a plain delay of the latency, with a gain so that a misaligned dry share shows.
    Channels wet { delayed (impulse, latency) };
    for (auto& sample : wet[0])
        sample *= 0.5f;

    run (mixer, { impulse }, wet, { blockSize });

    // With a latency of 300 and a mix of 0.25 the peak is 0.75 + 0.125 = 0.875 at sample 310. If
    // the paths were one sample apart, there would be two smaller peaks, and both would fail the
    // comparison.
    const auto expectedPeak = (1.0f - mix) + mix * 0.5f;

    for (size_t i = 0; i < wet[0].size(); ++i)
        EXPECT_FLOAT_EQ (wet[0][i], i == static_cast<size_t> (10 + latency) ? expectedPeak : 0.0f) << "at " << i;
}

INSTANTIATE_TEST_SUITE_P (LatencyBlockMix, ImpulseThroughDelayedWetPath,
                          ::testing::Values (AlignmentCase { 0, 64, 0.5f },
                                             AlignmentCase { 1, 64, 0.5f },
                                             AlignmentCase { 300, 64, 0.25f },
                                             AlignmentCase { 300, 512, 0.75f },
                                             AlignmentCase { 513, 100, 0.5f }));

//==============================================================================
TEST (LatencyCompensatedMixerFade, FromWetToDryTakes9600SamplesAt48kHzWithALinearBlend)
{
    auto mixer = makeMixer (1.0f, 512, 1, 1, 0, 0);
    // After prepare this sets just the target. The current mix is still 1, so the mixer must not
    // report itself as fully dry yet.
    mixer.setMix (0.0f);
    EXPECT_FALSE (mixer.isFullyDry());

    // This is one sample short of the full fade, so the mix must still be just above 0 when the
    // run ends.
    const auto dry = makeNoise (9599, 3u);
    Channels wet { makeNoise (9599, 4u) };
    // The run replaces the wet samples with the mix, so the blend below needs a copy of the
    // originals.
    const auto wetBefore = wet[0];
    run (mixer, { dry }, wet, { 512 });

    EXPECT_GT (mixer.getCurrentMix(), 0.0f);
    EXPECT_FALSE (mixer.isFullyDry());

    // The mix moves before each sample is blended, so the first sample already
    // has 1 - step. Float accumulation lets the later ones drift a little.
    for (size_t i = 0; i < dry.size(); ++i)
    {
        // Each sample moves the mix by 5 / 48000 = 1 / 9600: the first is blended at about 0.9999
        // and the last of this run at 1 / 9600.
        const auto mix = 1.0 - static_cast<double> (i + 1) * 5.0 / sampleRate;
        const auto expected = (1.0 - mix) * dry[i] + mix * wetBefore[i];
        // A fade that began one step early or late would be wrong by at most about 2e-4, which the
        // wider limit would let pass. The tight limit on the first 16 samples is there to show it.
        ASSERT_NEAR (wet[0][i], expected, i < 16 ? 1.0e-6 : 3.0e-4) << "at " << i;
    }

    // Sample 9600 takes the last step. The mix must land exactly on 0 with no rounding residue, so
    // the output is the dry 0.25 without a trace of the wet -0.5.
    std::vector<float> last { 0.25f };
    Channels lastWet { { -0.5f } };
    run (mixer, { last }, lastWet, { 1 });

    EXPECT_EQ (mixer.getCurrentMix(), 0.0f);
    EXPECT_TRUE (mixer.isFullyDry());
    EXPECT_FLOAT_EQ (lastWet[0][0], 0.25f);
}

TEST (LatencyCompensatedMixerFade, PrepareCompletesAPendingFade)
{
    auto mixer = makeMixer (1.0f, 512, 1, 1, 0, 0);
    mixer.setMix (0.3f);
    mixer.prepare (sampleRate, 512, 1, 1, 0);

    // No samples have run since setMix, so the mix can have reached 0.3 only through prepare.
    EXPECT_EQ (mixer.getCurrentMix(), 0.3f);
}

//==============================================================================
struct ChannelCase
{
    friend void PrintTo (const ChannelCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    // Equal start and target values give a steady mix; different ones make the test run during a
    // fade.
    float startMix;
    float targetMix;
};

class MonoInputStereoOutput : public ::testing::TestWithParam<ChannelCase>
{
};

TEST_P (MonoInputStereoOutput, FeedsDryChannelZeroToBothOutputs)
{
    const auto& param = GetParam();
    auto mixer = makeMixer (param.startMix, 64, 1, 2, 0, 0);
    mixer.setMix (param.targetMix);

    // The same wet signal on both outputs: any other dry source on channel 1 shows as a difference.
    const auto dry = makeNoise (256, 5u);
    const auto wetBefore = makeNoise (256, 6u);
    Channels wet { wetBefore, wetBefore };
    run (mixer, { dry }, wet, { 64 });

    EXPECT_EQ (wet[1], wet[0]);

    const auto step = 5.0 / sampleRate;
    for (size_t i = 0; i < dry.size(); ++i)
    {
        const auto travelled = static_cast<double> (i + 1) * step;
        // The limit at the target keeps the steady cases at their value. The fading case never
        // reaches it: after 256 samples the mix is still about 0.973.
        const auto mix = param.startMix > param.targetMix ? std::max<double> (param.targetMix, param.startMix - travelled)
                                                          : std::min<double> (param.targetMix, param.startMix + travelled);
        ASSERT_NEAR (wet[0][i], (1.0 - mix) * dry[i] + mix * wetBefore[i], 1.0e-5) << "at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Mixes, MonoInputStereoOutput,
                          ::testing::Values (ChannelCase { "dry", 0.0f, 0.0f },
                                             ChannelCase { "half", 0.5f, 0.5f },
                                             ChannelCase { "fading", 1.0f, 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (LatencyCompensatedMixerChannels, FullyDryMonoInputGivesTheSameDryOnEveryOutput)
{
    auto mixer = makeMixer (0.0f, 64, 1, 2, 16, 16);

    const auto dry = makeNoise (200, 8u);
    // The two outputs start with different noise, so a channel that kept any of its wet signal
    // would not match the delayed input.
    Channels wet { makeNoise (200, 9u), makeNoise (200, 10u) };
    run (mixer, { dry }, wet, { 64 });

    EXPECT_EQ (wet[0], delayed (dry, 16));
    EXPECT_EQ (wet[1], delayed (dry, 16));
}

//==============================================================================
TEST (LatencyCompensatedMixerLine, AWriteEndingExactlyAtCapacityWrapsToTheStart)
{
    // Capacity 2 x 64 = 128; the blocks end exactly on it three times.
    auto mixer = makeMixer (0.0f, 64, 1, 1, 64, 64);
    // The write positions expected below hold for this capacity alone, so the test stops here if
    // it differs.
    ASSERT_EQ (mixer.getCapacity(), 128);

    const std::vector<int> blockSizes { 50, 14, 64, 64, 64, 30, 34, 64, 17 };
    const auto input = makeNoise (401, 11u);
    Channels dry { input };
    // The constant 0.7 is easy to tell from the 64 samples of silence that must come out first.
    Channels wet { std::vector<float> (input.size(), 0.7f) };

    std::vector<int> positions;
    // Space is reserved in advance so that push_back does not allocate under the guard.
    positions.reserve (blockSizes.size());

    velqo::test::withoutAllocations ([&] {
        int start = 0;

        for (const auto numSamples : blockSizes)
        {
            mixer.pushDry (viewOf (dry, start, numSamples));
            // The position is read between the two calls, so it shows where pushDry left off.
            positions.push_back (mixer.getWritePosition());

            auto out = viewOf (wet, start, numSamples);
            mixer.mixWet (out);
            start += numSamples;
        }
    });

    // The entries are the running total of samples modulo 128. After 50 + 14 + 64 the position
    // must read 0 and not 128, which would be one past the end of the line.
    EXPECT_EQ (positions, (std::vector<int> { 50, 64, 0, 64, 0, 30, 64, 0, 17 }));
    EXPECT_EQ (wet[0], delayed (input, 64));
}

struct SetLatencyCase
{
    friend void PrintTo (const SetLatencyCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    int newLatency;
};

class SetLatencyAfterPlaying : public ::testing::TestWithParam<SetLatencyCase>
{
};

TEST_P (SetLatencyAfterPlaying, KeepsTheLineOnlyForTheSameValue)
{
    const auto newLatency = GetParam().newLatency;
    auto mixer = makeMixer (0.0f, 64, 1, 1, 256, 256);

    const auto first = makeNoise (1024, 12u);
    Channels wet { std::vector<float> (first.size(), 0.0f) };
    run (mixer, { first }, wet, { 64 });

    // The change is made under the guard, so a new delay has to work within the line that prepare
    // made.
    velqo::test::withoutAllocations ([&] { mixer.setLatency (newLatency); });

    const auto second = makeNoise (1024, 13u);
    Channels secondWet { std::vector<float> (second.size(), 0.0f) };
    run (mixer, { second }, secondWet, { 64 });

    std::vector<float> expected (second.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // A negative source is a sample from before the second run. With the latency kept at 256,
        // output 0 reaches back to first[768] and output 255 to first[1023]. With a latency of
        // 128, the first 128 outputs are silent instead.
        const auto source = static_cast<int> (i) - newLatency;

        if (source >= 0)
            expected[i] = second[static_cast<size_t> (source)];
        else if (newLatency == 256)
            expected[i] = first[first.size() - static_cast<size_t> (-source)]; // the line kept the first run's tail
        else
            expected[i] = 0.0f;                                                   // a new delay starts from silence
    }

    EXPECT_EQ (secondWet[0], expected);
}

INSTANTIATE_TEST_SUITE_P (Latencies, SetLatencyAfterPlaying,
                          ::testing::Values (SetLatencyCase { "same", 256 }, SetLatencyCase { "shorter", 128 },
                                             SetLatencyCase { "none", 0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (LatencyCompensatedMixerSilence, ASilentDryBlockOverwritesOlderDrySamples)
{
    auto mixer = makeMixer (0.0f, 64, 1, 1, 0, 0);

    juce::AudioBuffer<float> dry (1, 64), wet (1, 64);

    velqo::test::withoutAllocations ([&] {
        for (int i = 0; i < 64; ++i)
            dry.setSample (0, i, 0.5f);

        mixer.pushDry (dry);
        mixer.mixWet (wet);

        // Dry goes silent for a full line's length; no stale dry may come back.
        dry.clear();
        // Clearing a buffer also sets its silence flag. The push must still put zeros over the 0.5
        // values in the line, since skipping a flagged block would leave them to be heard again.
        mixer.pushDry (dry);
        wet.setNotClear();
        // The wet block is filled with a value other than zero, so silence at the end can come
        // only from mixWet writing the silent dry signal over it.
        juce::FloatVectorOperations::fill (wet.getWritePointer (0), 0.9f, 64);
        mixer.mixWet (wet);
    });

    EXPECT_EQ (wet.getMagnitude (0, 0, 64), 0.0f);
}

struct SilentWetCase
{
    friend void PrintTo (const SilentWetCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    float startMix;
    float targetMix;
};

class SilentWetBlock : public ::testing::TestWithParam<SilentWetCase>
{
};

TEST_P (SilentWetBlock, ReceivesTheDryShareAndLosesItsSilenceFlag)
{
    const auto& param = GetParam();
    auto mixer = makeMixer (param.startMix, 64, 1, 1, 0, 0);
    mixer.setMix (param.targetMix);

    juce::AudioBuffer<float> dry (1, 64), wet (1, 64);
    for (int i = 0; i < 64; ++i)
        dry.setSample (0, i, 1.0f);

    // This zeroes the samples and sets the silence flag. If the flag were still set after dry
    // samples had been mixed in, later buffer operations could treat the block as silent and skip
    // it.
    wet.clear();

    velqo::test::withoutAllocations ([&] {
        mixer.pushDry (dry);
        mixer.mixWet (wet);
    });

    EXPECT_FALSE (wet.hasBeenCleared());
    // With dry at 1 and wet at 0 the output is 1 - mix, and after 64 samples the current mix is
    // the one used for sample 63. In the fading case that leaves 64 / 9600, about 0.0067, which is
    // small but above 0.
    EXPECT_NEAR (wet.getSample (0, 63), 1.0f - mixer.getCurrentMix(), 1.0e-6);
    EXPECT_GT (wet.getSample (0, 63), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Mixes, SilentWetBlock,
                          ::testing::Values (SilentWetCase { "dry", 0.0f, 0.0f }, SilentWetCase { "half", 0.5f, 0.5f },
                                             SilentWetCase { "fading", 1.0f, 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (LatencyCompensatedMixerSilence, FullyWetLeavesTheBlockUntouched)
{
    auto mixer = makeMixer (1.0f, 64, 1, 1, 32, 32);

    const auto dry = makeNoise (256, 14u);
    Channels wet { makeNoise (256, 15u) };
    const auto wetBefore = wet;
    run (mixer, { dry }, wet, { 64 });

    // The comparison is exact: at a steady mix of 1 neither the dry signal nor rounding may alter
    // the block.
    EXPECT_EQ (wet, wetBefore);
}

//==============================================================================
/** Calls outside the caller contract: they must stay inside the line (ASan
    watches the reads and writes) and give a bounded, sensible result. */
struct OutOfContractCase
{
    friend void PrintTo (const OutOfContractCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    // This is what prepare is told; `blockSize` below is what actually runs and may be far longer.
    int maximumBlockSize;
    int wetLatency;
    // This is the delay asked of the mixer. It may be negative or longer than the line.
    int latency;
    int blockSize;
    int numChannels;
    float startMix;
    float targetMix;
};

class OutOfContractCalls : public ::testing::TestWithParam<OutOfContractCase>
{
};

TEST_P (OutOfContractCalls, StayInsideTheLine)
{
    const auto& param = GetParam();
    auto mixer = makeMixer (param.startMix, param.maximumBlockSize, param.numChannels, param.numChannels,
                            param.wetLatency, param.latency);
    mixer.setMix (param.targetMix);

    const auto capacity = mixer.getCapacity();
    // Some cases prepare with no block size and no latency, and the line must have room even then.
    ASSERT_GT (capacity, 0);

    // The sizes used below add up to exactly this length: two blocks, a short one of 7, and a
    // third full block. The short one moves the later writes off multiples of the block size.
    const auto length = 3 * std::max (param.blockSize, 1) + 7;
    const auto input = makeNoise (length, 16u);
    // The channels carry the same input, so one expected signal serves for all of them.
    Channels dry (static_cast<size_t> (param.numChannels), input);
    Channels wet (static_cast<size_t> (param.numChannels), std::vector<float> (input.size(), 0.0f));

    run (mixer, dry, wet, { param.blockSize, param.blockSize, 7 });

    EXPECT_GE (mixer.getWritePosition(), 0);
    EXPECT_LT (mixer.getWritePosition(), capacity);

    // Fully dry: wherever the delay and the block fit in the line, the delayed input comes out;
    // elsewhere only silence (never stale or foreign memory).
    if (param.startMix == 0.0f && param.targetMix == 0.0f)
    {
        // The delay should behave as if limited to the line: -50 acts as 0, and 1000 on a line of
        // 128 acts as 128. A delay equal to the capacity gives silence, because a sample that old
        // has already been overwritten.
        const auto delay = juce::jlimit (0, capacity, param.latency);
        const auto expected = delayed (input, delay);

        for (size_t channel = 0; channel < wet.size(); ++channel)
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_TRUE (wet[channel][i] == expected[i] || wet[channel][i] == 0.0f)
                    << "channel " << channel << " at " << i;

        // The newest samples of every block are always held.
        if (delay < capacity)
            EXPECT_EQ (wet[0].back(), expected.back());
        else
            EXPECT_EQ (wet[0], std::vector<float> (input.size(), 0.0f));
    }
    else
    {
        // With a partly wet mix, dry samples that no longer fit in the line leave no simple signal
        // to compare with, so this checks only that the output holds finite numbers.
        for (const auto& channel : wet)
            for (const auto sample : channel)
                ASSERT_TRUE (std::isfinite (sample));
    }
}

// INT_MAX would overflow if a position were added to it before limiting. The blocks of 1000 are
// longer than the whole line, and the blocks of 100 fit by themselves but not together with their
// delay of 64.
INSTANTIATE_TEST_SUITE_P (Cases, OutOfContractCalls,
                          ::testing::Values (
                              OutOfContractCase { "latencyAboveCapacity", 64, 64, 1000, 64, 2, 0.0f, 0.0f },
                              OutOfContractCase { "latencyEqualToCapacity", 64, 64, 128, 64, 2, 0.0f, 0.0f },
                              OutOfContractCase { "hugeLatency", 64, 64, INT_MAX, 64, 1, 0.5f, 0.5f },
                              OutOfContractCase { "negativeLatency", 64, 64, -50, 64, 1, 0.0f, 0.0f },
                              OutOfContractCase { "blockLongerThanLine", 64, 0, 0, 1000, 2, 0.0f, 0.0f },
                              OutOfContractCase { "blockLongerThanLineDelayed", 64, 64, 64, 1000, 2, 0.0f, 0.0f },
                              OutOfContractCase { "blockAndDelayOverfillLine", 64, 64, 64, 100, 1, 0.0f, 0.0f },
                              OutOfContractCase { "blockLongerThanLineHalf", 64, 64, 64, 1000, 1, 0.5f, 0.5f },
                              OutOfContractCase { "blockLongerThanLineFading", 64, 64, 64, 1000, 2, 1.0f, 0.0f },
                              OutOfContractCase { "preparedEmpty", 0, 0, 0, 64, 1, 0.0f, 0.0f },
                              OutOfContractCase { "preparedEmptyFading", 0, 0, 0, 64, 2, 1.0f, 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (LatencyCompensatedMixerPrepare, NoBlockSizeAndNoLatencyStillPassesShortBlocksDry)
{
    auto mixer = makeMixer (0.0f, 0, 1, 1, 0, 0);

    const auto input = makeNoise (50, 17u);
    Channels wet { std::vector<float> (input.size(), 0.3f) };
    // One-sample blocks are the shortest that carry data, so they fit even the smallest line that
    // prepare can leave.
    run (mixer, { input }, wet, { 1 });

    EXPECT_EQ (wet[0], input);
}

TEST (LatencyCompensatedMixerChannels, BlocksWithOtherChannelCountsThanPreparedStayInBounds)
{
    auto mixer = makeMixer (0.0f, 64, 2, 2, 0, 0);

    const auto input = makeNoise (64, 18u);
    Channels oneChannel { input };
    Channels fourChannels (4, std::vector<float> (input.size(), 0.2f));

    velqo::test::withoutAllocations ([&] {
        // A dry block short of channels leaves silence, not stale samples, for the missing one.
        mixer.pushDry (viewOf (oneChannel, 0, 64));
        auto out = viewOf (fourChannels, 0, 64);
        mixer.mixWet (out);
    });

    EXPECT_EQ (fourChannels[0], input);
    // The mixer was prepared for two inputs, so output 1 takes dry channel 1, which this block
    // lacks. Channel 0 feeds both outputs only when a single input was prepared.
    EXPECT_EQ (fourChannels[1], std::vector<float> (input.size(), 0.0f));
    EXPECT_EQ (fourChannels[2], std::vector<float> (input.size(), 0.2f)) << "beyond the prepared outputs";
}

TEST (LatencyCompensatedMixerPrepare, ZeroSampleBlocksChangeNothing)
{
    auto mixer = makeMixer (1.0f, 64, 1, 1, 10, 10);
    // This leaves a fade pending, so that a wrong step during the empty block would show.
    mixer.setMix (0.0f);

    juce::AudioBuffer<float> empty (1, 0);

    velqo::test::withoutAllocations ([&] {
        mixer.pushDry (empty);
        mixer.mixWet (empty);
    });

    EXPECT_EQ (mixer.getWritePosition(), 0);
    // Even a single step would have brought the mix down to about 0.9999.
    EXPECT_EQ (mixer.getCurrentMix(), 1.0f);
}
} // namespace
