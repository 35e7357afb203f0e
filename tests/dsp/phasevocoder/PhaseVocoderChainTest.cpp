#include "PhaseVocoderTestChain.h"
#include "PhaseVocoderTestSignals.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using velqo::test::Channels;
using velqo::test::PhaseVocoderTestChain;
using velqo::test::Tone;

/** Runs `signal` (two channels) through the chain in place, every block under
    the allocation guard; `beforeBlock (start)` runs on the same thread first. */
template <typename BeforeBlock>
void run (PhaseVocoderTestChain& chain, Channels& signal, int blockSize, BeforeBlock&& beforeBlock)
{
    const auto length = static_cast<int> (signal.front().size());

    velqo::test::withoutAllocations ([&] {
        for (int start = 0; start < length; start += blockSize)
        {
            beforeBlock (start);

            float* pointers[] = { signal[0].data() + start, signal[1].data() + start };
            juce::AudioBuffer<float> block (pointers, 2, std::min (blockSize, length - start));
            chain.process (block);
        }
    });
}

void run (PhaseVocoderTestChain& chain, Channels& signal, int blockSize)
{
    run (chain, signal, blockSize, [] (int) {});
}

double rms (const std::vector<float>& x, int from, int to)
{
    auto sum = 0.0;

    for (int n = from; n < to; ++n)
        sum += static_cast<double> (x[static_cast<size_t> (n)]) * static_cast<double> (x[static_cast<size_t> (n)]);

    return std::sqrt (sum / static_cast<double> (to - from));
}

double gainInDecibels (const std::vector<float>& input, const std::vector<float>& output, int from, int to, int latency)
{
    return 20.0 * std::log10 (rms (output, from, to) / rms (input, from - latency, to - latency));
}

/** The delay in centre +- range at which the output correlates best with the input. */
int bestLag (const std::vector<float>& input, const std::vector<float>& output, int from, int to, int centre, int range)
{
    auto best = centre;
    auto bestValue = -1.0e300;

    for (int lag = centre - range; lag <= centre + range; ++lag)
    {
        auto sum = 0.0;

        for (int n = from; n < to; ++n)
            sum += static_cast<double> (output[static_cast<size_t> (n)]) * static_cast<double> (input[static_cast<size_t> (n - lag)]);

        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }

    return best;
}

float largestDeviation (const std::vector<float>& input, const std::vector<float>& output, int from, int to, int latency)
{
    auto worst = 0.0f;

    for (int n = from; n < to; ++n)
        worst = std::max (worst, std::abs (output[static_cast<size_t> (n)] - input[static_cast<size_t> (n - latency)]));

    return worst;
}

// Tones from 1 kHz up (partials of the synthesis frame) and one below (a
// partial of the analysis frame in resolution mode).
const std::vector<std::vector<Tone>> steadyTones {
    { { 1234.5, 0.2f, 0.3 }, { 2345.6, 0.2f, 1.1 }, { 4321.0, 0.2f, 2.0 } },
    { { 700.0, 0.2f, 0.9 }, { 1500.25, 0.25f, 0.7 }, { 3210.7, 0.2f, 2.5 }, { 6007.0, 0.15f, 0.1 } },
};

//==============================================================================
struct ChainCase
{
    double sampleRate;
    int resolution; // by resolution when size is 0
    int size;
    int overlap;
    int blockSize;
    int numInputs;
};

std::ostream& operator<< (std::ostream& stream, const ChainCase& c)
{
    stream << c.sampleRate << " Hz, ";

    if (c.size == 0)
        stream << "resolution " << c.resolution;
    else
        stream << "size " << c.size << " / " << c.overlap;

    return stream << ", block " << c.blockSize << ", " << c.numInputs << " input(s)";
}

class PhaseVocoderChain : public ::testing::TestWithParam<ChainCase>
{
};

// A partial keeps the phase it is given and only advances it, so a partial
// that started during the onset, from a frame still partly silent, can keep
// a fixed phase offset for good. The synthesis is therefore reset once the
// frames hold nothing but the steady input: from then on every partial starts
// from its analysis phase, and the output must follow the input exactly one
// setup latency later.
//
// Tolerances of a sinusoidal-plus-residual resynthesis of steady tones:
// - gain 0.1 dB (1.2 %): each partial is drawn into 5 bins, which hold all but
//   the Hann side lobes (below -31 dB, under 0.1 % of the energy; they come
//   back through the residual with random phases), and the fast arctangent's
//   0.0102 rad error moves a frequency estimate by up to 0.013 bin, which
//   changes the window correction of the amplitude by up to 1 %.
// - sample deviation 4 % of the summed amplitudes: the same amplitude error
//   plus that phase error (1 %) and the residual's noise; one sample of
//   misalignment would already give 40 % or more at these frequencies.
TEST_P (PhaseVocoderChain, UnmodifiedChainHasUnityGainAndTheSetupsLatency)
{
    const auto& c = GetParam();
    PhaseVocoderTestChain chain;

    if (c.size == 0)
        chain.prepare (c.sampleRate, c.blockSize, c.numInputs, c.resolution);
    else
        chain.prepareBySize (c.sampleRate, c.blockSize, c.numInputs, c.size, c.overlap);

    const auto& setup = chain.manager.getSetup();
    const auto latency = chain.getLatency();
    ASSERT_EQ (latency, setup.fftSize);

    const auto steadyFrom = 2 * latency + setup.frameSize;
    const auto resetAt = (steadyFrom + c.blockSize - 1) / c.blockSize * c.blockSize;
    const auto from = resetAt + latency + setup.frameSize + c.blockSize;
    const auto to = from + static_cast<int> (c.sampleRate / 4.0);
    const auto input = velqo::test::makeTones (c.sampleRate, to, steadyTones);
    auto signal = input;

    if (c.numInputs == 1)
        std::fill (signal[1].begin(), signal[1].end(), 0.0f);

    run (chain, signal, c.blockSize, [&] (int start) {
        if (start == resetAt)
            chain.synthesis.reset();
    });

    for (size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto source = c.numInputs == 1 ? 0 : channel;
        const auto& reference = input[source];
        auto amplitude = 0.0f;

        for (const auto& tone : steadyTones[source])
            amplitude += tone.amplitude;

        EXPECT_EQ (bestLag (reference, signal[channel], from, to, latency, 300), latency);
        EXPECT_NEAR (gainInDecibels (reference, signal[channel], from, to, latency), 0.0, 0.1);
        EXPECT_LT (largestDeviation (reference, signal[channel], from, to, latency), 0.04f * amplitude);
    }

    if (c.numInputs == 1)
    {
        EXPECT_EQ (signal[0], signal[1]); // one analysis, one set of random phases, both channels
    }
}

INSTANTIATE_TEST_SUITE_P (
    RatesResolutionsAndSizes,
    PhaseVocoderChain,
    ::testing::Values (ChainCase { 44100.0, 0, 0, 0, 512, 2 },
                       ChainCase { 44100.0, 1, 0, 0, 512, 2 },
                       ChainCase { 44100.0, 2, 0, 0, 512, 2 },
                       ChainCase { 48000.0, 0, 0, 0, 512, 2 },
                       ChainCase { 48000.0, 1, 0, 0, 1, 2 },
                       ChainCase { 48000.0, 1, 0, 0, 333, 2 },
                       ChainCase { 48000.0, 2, 0, 0, 4096, 2 },
                       ChainCase { 96000.0, 0, 0, 0, 512, 2 },
                       ChainCase { 96000.0, 1, 0, 0, 512, 2 },
                       ChainCase { 96000.0, 2, 0, 0, 512, 2 },
                       ChainCase { 48000.0, 1, 0, 0, 512, 1 },
                       ChainCase { 44100.0, 0, 4096, 8, 512, 2 },
                       ChainCase { 96000.0, 0, 8192, 8, 512, 2 },
                       ChainCase { 48000.0, 0, 4096, 16, 256, 2 }));

//==============================================================================
/** `check` for a prepared chain at every rate and resolution. */
template <typename Check>
void forEachRateAndResolution (Check&& check)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto resolution : { 0, 1, 2 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, resolution " + std::to_string (resolution));

            PhaseVocoderTestChain chain;
            chain.prepare (rate, 512, 2, resolution);
            check (chain, rate);
        }
    }
}

TEST (PhaseVocoderChainGain, PartialsOfBothFramesKeepUnityGain)
{
    // Below 1 kHz the partials come from the analysis frame; their level is kept
    // as well (their phase may settle at an offset after the onset).
    const std::vector<std::vector<Tone>> tones {
        { { 110.0, 0.2f, 0.0 }, { 440.0, 0.2f, 0.1 }, { 3000.0, 0.2f, 1.0 } },
        { { 700.0, 0.25f, 0.4 }, { 5123.0, 0.2f, 2.0 } },
    };

    forEachRateAndResolution ([&] (PhaseVocoderTestChain& chain, double rate) {
        const auto latency = chain.getLatency();
        const auto from = 2 * latency + 4096;
        const auto to = from + static_cast<int> (rate / 2.0);
        const auto input = velqo::test::makeTones (rate, to, tones);
        auto signal = input;
        run (chain, signal, 512);

        for (size_t channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (gainInDecibels (input[channel], signal[channel], from, to, latency), 0.0, 0.1) << "channel " << channel;
    });
}

TEST (PhaseVocoderChainSetupChange, ChangeWhileRunningSettlesAtTheNewLatencyWithoutAllocating)
{
    PhaseVocoderTestChain chain;
    chain.prepare (48000.0, 256, 2, 0);
    ASSERT_EQ (chain.getLatency(), 1024);

    // The change fades out, resets every member and fades in over 2 x 100 ms;
    // once the new frames hold only the steady input the synthesis is reset as
    // in the test above, so that onset phases do not count.
    const auto changeAt = 2560;
    const auto resetAt = (changeAt + 2 * 4800 + 2 * 4096 + 2048) / 256 * 256;
    const auto from = resetAt + 4096 + 2048 + 256;
    const auto to = from + 12000;
    const auto input = velqo::test::makeTones (48000.0, to, steadyTones);
    auto signal = input;

    run (chain, signal, 256, [&] (int start) {
        if (start >= changeAt)
            chain.manager.requestResolution (2, false);

        if (start == resetAt)
            chain.synthesis.reset();
    });

    ASSERT_EQ (chain.setupChanges, 1);
    ASSERT_EQ (chain.getLatency(), 4096);

    for (size_t channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (bestLag (input[channel], signal[channel], from, to, 4096, 300), 4096);
        EXPECT_NEAR (gainInDecibels (input[channel], signal[channel], from, to, 4096), 0.0, 0.1);
    }
}

//==============================================================================
/** Close harmonics the short frame cannot resolve, low ones from the long
    frame and noise, run through the chain; the error of each channel against
    the input after the latency, in dB of the input's power. */
void expectTheInputBack (PhaseVocoderTestChain& chain, double rate)
{
    const auto latency = chain.getLatency();
    const auto from = 2 * latency + 4096;
    const auto to = from + static_cast<int> (rate / 4.0);
    std::vector<Tone> harmonics;
    for (int h = 1; h <= 10; ++h)
        harmonics.push_back ({ 110.0 * h, 0.05f, 0.3 * h });
    auto input = velqo::test::makeTones (rate, to, { harmonics, { { 220.0, 0.3f, 0.0 } } });
    const auto noise = velqo::test::makeNoise (2, to, 4u, 0.1f);
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t n = 0; n < input[channel].size(); ++n)
            input[channel][n] += noise[channel][n];

    auto signal = input;
    run (chain, signal, 512);

    for (size_t channel = 0; channel < 2; ++channel)
    {
        double error = 0.0, power = 0.0;
        for (auto n = from; n < to; ++n)
        {
            const auto x = static_cast<double> (input[channel][static_cast<size_t> (n - latency)]);
            const auto y = static_cast<double> (signal[channel][static_cast<size_t> (n)]);
            error += (y - x) * (y - x);
            power += x * x;
        }

        EXPECT_LT (10.0 * std::log10 (error / power), -100.0) << "channel " << channel;
    }
}

TEST (PhaseVocoderChainGain, AnUnchangedDescriptionGivesTheInputBack)
{
    // Partials and residual together are the analysed frame when nothing
    // changed them, whatever the resolution or rate.
    forEachRateAndResolution (expectTheInputBack);
}

TEST (PhaseVocoderChainGain, ADescriptionSaidToBeAsAnalysedAgainGivesTheInputBack)
{
    // An effect that took the residual but handed on what the analysis left
    // (a delay of whole frames) says so, and the frame comes back whole.
    for (const auto resolution : { 0, 1, 2 })
    {
        SCOPED_TRACE ("resolution " + std::to_string (resolution));
        PhaseVocoderTestChain chain;
        chain.afterAnalysis = [] (velqo::dsp::fd::PhaseVocoder& store) {
            store.getResidual();
            store.setAsAnalysed();
        };
        chain.prepare (48000.0, 512, 2, resolution);
        expectTheInputBack (chain, 48000.0);
    }
}

/** What an effect does to the residual: it is no longer the analysed one, so it takes random phases. */
void changeResidual (velqo::dsp::fd::PhaseVocoder& store)
{
    auto residual = store.getResidual();
    residual.multiplyBy (0.5f);
}

TEST (PhaseVocoderChainRandomness, AResidualTakenForWritingGoesOnWithRandomPhasesAtItsLevel)
{
    // Whatever an effect does to the residual (here: nothing but taking it),
    // the frame is no longer as analysed: partials continue their phases and
    // the residual takes random ones, keeping its power.
    const auto input = velqo::test::makeNoise (2, 48000, 12u, 0.3f);

    for (const auto resolution : { 0, 1, 2 })
    {
        SCOPED_TRACE ("resolution " + std::to_string (resolution));

        PhaseVocoderTestChain chain;
        chain.afterAnalysis = [] (velqo::dsp::fd::PhaseVocoder& store) { store.getResidual(); };
        chain.prepare (48000.0, 512, 2, resolution);
        auto signal = input;
        run (chain, signal, 512);

        const auto latency = chain.getLatency();
        const auto from = 2 * latency + 4096;
        for (size_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (gainInDecibels (input[channel], signal[channel], from, 48000, latency), 0.0, 1.5) << "channel " << channel;
            EXPECT_GT (largestDeviation (input[channel], signal[channel], from, 48000, latency), 0.1f) << "channel " << channel;
        }
    }
}

TEST (PhaseVocoderChainRandomness, AFixedSeedRepeatsTheResidualExactly)
{
    // Noise is mostly residual, so with a changed residual its output depends
    // on the random phases.
    const auto input = velqo::test::makeNoise (2, 48000, 21u);

    auto runWithSeed = [&] (juce::int64 seed) {
        PhaseVocoderTestChain chain (seed);
        chain.afterAnalysis = changeResidual;
        chain.prepare (48000.0, 512, 2, 1);
        auto signal = input;
        run (chain, signal, 512);
        return signal;
    };

    const auto first = runWithSeed (7);
    const auto second = runWithSeed (7);
    const auto other = runWithSeed (8);

    EXPECT_EQ (first, second);

    auto difference = 0.0f;
    for (size_t channel = 0; channel < 2; ++channel)
        difference = std::max (difference, largestDeviation (first[channel], other[channel], 0, 48000, 0));

    EXPECT_GT (difference, 1.0e-2f);
}

TEST (PhaseVocoderChainRandomness, EveryResetRepeatsARun)
{
    // A render or bounce after a reset sounds as the one before: the random
    // phases restart from the seed, whether set or the default.
    for (const auto seeded : { false, true })
    {
        SCOPED_TRACE (seeded ? "seed 3" : "default seed");

        PhaseVocoderTestChain chain (seeded ? 3 : velqo::dsp::fd::SinusoidalSynthesis::defaultSeed);
        chain.afterAnalysis = changeResidual;
        chain.prepare (48000.0, 512, 2, 0);

        const auto input = velqo::test::makeNoise (2, 24000, 5u);
        auto first = input;
        run (chain, first, 512);

        chain.prepare (48000.0, 512, 2, 0);
        auto second = input;
        run (chain, second, 512);

        EXPECT_EQ (first, second);
    }
}
} // namespace

//==============================================================================
namespace
{
/** The partials the analysis entered in channel 0 of the last frame, as
    frequencies in Hz, and the residual's power from `fromHz` to `toHz`. */
struct LastFrame
{
    std::vector<double> partials;
    double residualPower = 0.0;
    double power = 0.0;
};

LastFrame analyseOnly (const std::vector<Tone>& tones, int resolution, double fromHz, double toHz)
{
    constexpr double rate = 48000.0;
    PhaseVocoderTestChain chain;
    chain.prepare (rate, 512, 2, resolution);

    LastFrame last;
    last.partials.reserve (4096);
    chain.afterAnalysis = [&] (velqo::dsp::fd::PhaseVocoder& store) {
        last.partials.clear();
        last.residualPower = 0.0;
        last.power = 0.0;
        const auto* amplitudes = store.getPeakAmplitudes().getChannelPointer (0);
        const auto* frequencies = store.getPeakFrequencies().getChannelPointer (0);
        for (int slot = 0; slot < store.getNumPeakSlots(); ++slot)
            if (amplitudes[slot] > 0.01f)
                last.partials.push_back (static_cast<double> (frequencies[slot]) * rate / 2.0);

        const auto binWidth = rate / store.getSetup().frameSize;
        const auto* residual = store.getResidual().getChannelPointer (0);
        const auto* magnitudes = store.getMagnitudes().getChannelPointer (0);
        for (int k = 0; k < store.getSetup().frameBins; ++k)
        {
            if (k * binWidth >= fromHz && k * binWidth <= toHz)
            {
                last.residualPower += static_cast<double> (residual[k]) * residual[k];
                last.power += static_cast<double> (magnitudes[k]) * magnitudes[k];
            }
        }
    };

    auto signal = velqo::test::makeTones (rate, 24000, { tones, tones });
    run (chain, signal, 512);
    return last;
}

bool hasPartialNear (const LastFrame& frame, double hz, double within)
{
    return std::any_of (frame.partials.begin(), frame.partials.end(), [=] (double f) { return std::abs (f - hz) < within; });
}
} // namespace

TEST (PhaseVocoderChainResolution, PartialsTheShortFrameCannotTellApartGoOnThroughTheResidual)
{
    // "Percussive" at 48 kHz: 187.5 Hz per bin of the 256-sample frame. Two
    // tones 220 Hz apart above 1 kHz make one peak there; the 1024-sample
    // analysis frame shows two.
    const auto close = analyseOnly ({ { 1320.0, 0.25f }, { 1540.0, 0.25f } }, 0, 1100.0, 1800.0);
    EXPECT_FALSE (hasPartialNear (close, 1430.0, 200.0)) << "no merged partial";
    // The residual holds the frame's power there, not a fraction of it.
    EXPECT_GT (close.residualPower, 0.9 * close.power);

    // 440 Hz apart the short frame resolves them: two partials, little residual.
    const auto apart = analyseOnly ({ { 1320.0, 0.25f }, { 1760.0, 0.25f } }, 0, 1100.0, 2000.0);
    EXPECT_TRUE (hasPartialNear (apart, 1320.0, 20.0));
    EXPECT_TRUE (hasPartialNear (apart, 1760.0, 20.0));
    EXPECT_LT (apart.residualPower, 0.05 * apart.power);

    // A tone just below the split comes from the analysis frame once, not
    // a second time from the short frame's bin above the split.
    const auto split = analyseOnly ({ { 1000.0, 0.25f } }, 1, 900.0, 1100.0);
    EXPECT_EQ (std::count_if (split.partials.begin(), split.partials.end(), [] (double f) { return std::abs (f - 1000.0) < 50.0; }), 1);
}

TEST (PhaseVocoderChainResolution, NoiseKeepsItsLevelThroughPartialsAndResidual)
{
    // Random phases add up by power over the overlapping frames, which the
    // synthesis makes up for: the level of white noise stays within half a dB
    // above 1 kHz, where its peaks go to the residual, in every resolution.
    for (int resolution = 0; resolution < 3; ++resolution)
    {
        SCOPED_TRACE (testing::Message() << "resolution " << resolution);
        PhaseVocoderTestChain chain;
        chain.prepare (48000.0, 512, 2, resolution);
        auto input = velqo::test::makeNoise (2, 96000, 5u);
        auto signal = input;
        run (chain, signal, 512);
        EXPECT_NEAR (gainInDecibels (input[0], signal[0], 24000, 96000, chain.getLatency()), 0.0, 0.5);
    }
}
