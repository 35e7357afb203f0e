/*
 * Tests how partials and residual from the store are turned into a packed frame spectrum. The
 * first fixture writes peaks by hand and checks phase continuation from frame to frame, the drawn
 * shape of a partial, the limits of the frequency range, the gains and the random residual phases.
 * The second feeds real analyses to two synthesisers and compares synthesize with its separate
 * steps. The synthesiser remembers the previous frame's partials, so the order and number of
 * synthesize calls matter in each test.
 */
#include "dsp/functions/ShapingFunctions.h"
#include "dsp/phasevocoder/MultiResolutionSTFT.h"
#include "dsp/phasevocoder/SinusoidalSynthesis.h"
#include "dsp/phasevocoder/SpectralAnalysis.h"
#include "dsp/spectral/SpectralFunctions.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;

constexpr auto pi = juce::MathConstants<float>::pi;

/** 48 kHz, resolution 1: frame 512 (256 bins), hop 128, 4096 peak slots. */
class SinusoidalSynthesisFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.prepare (48000.0, 512, 1, false);
        store.prepare();
        synthesis.prepare();
        // A fixed seed makes the random residual phases repeat from run to run.
        synthesis.setRandomSeed (1);
    }

    // Bypasses the analysis. Frequency is a fraction of Nyquist, so bin b of 256 is b / 256. The
    // slot is not derived from it: callers pick it, usually as the nearest integer to 4095 times
    // the frequency. An amplitude of 0 marks a slot as empty.
    void setPeak (int channel, int slot, float amplitude, float frequency, float phase)
    {
        store.getPeakAmplitudes().setSample (channel, slot, amplitude);
        store.getPeakFrequencies().setSample (channel, slot, frequency);
        store.getPeakPhases().setSample (channel, slot, phase);
    }

    void synthesize()
    {
        velqo::test::withoutAllocations ([&] { synthesis.synthesize (store); });
    }

    // The spectrum is packed: bin k has its real part at element 2k and its imaginary part at 2k +
    // 1, except that element 1 holds the Nyquist value.
    float spectrumAt (int channel, int element) { return store.getFrameSpectrum().getSample (channel, element); }

    fd::SpectralProcessingManager manager;
    fd::PhaseVocoder store { manager.getSetup() };
    fd::SinusoidalSynthesis synthesis { manager.getSetup() };
};

// Synthesis has to overwrite the frame spectrum even when there is nothing to draw. In the chain
// it still holds the input's transform at this point, which would otherwise leak into the output.
TEST_F (SinusoidalSynthesisFrame, AnEmptyDescriptionRendersSilence)
{
    store.getFrameSpectrum().fill (1.0f); // stale content
    synthesize();

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (spectrumAt (channel, i), 0.0f) << "element " << i;
}

TEST_F (SinusoidalSynthesisFrame, ANewPartialTakesItsAnalysisPhaseAndThenAdvancesOneHopAtItsFrequency)
{
    // Bin 20.3 belongs to slot 325, as 4095 x 20.3 / 256 = 324.7.
    const auto f = 20.3f / 256.0f;
    setPeak (0, 325, 0.5f, f, 1.0f);
    synthesize();

    // With no partial in the previous frame the analysis phase is taken as it is, and it is stored
    // as the history for the next call.
    EXPECT_FLOAT_EQ (store.getPeakPhases().getSample (0, 325), 1.0f);
    EXPECT_FLOAT_EQ (synthesis.getPreviousPhases (0)[325], 1.0f);
    EXPECT_FLOAT_EQ (synthesis.getPreviousAmplitudes (0)[325], 0.5f);

    // Same slot in the next frame: the analysis phase is ignored.
    setPeak (0, 325, 0.5f, f, -2.0f);
    synthesize();

    // One hop of 128 samples advances the phase by 10.15 pi. Added to 1.0 and wrapped this is
    // about 1.47. The peak phases hold the wrapped value, while the synthesis phases hold the
    // unwrapped sum of about 32.9, hence the wider tolerance there.
    EXPECT_NEAR (store.getPeakPhases().getSample (0, 325), fd::wrapPhase (1.0f + pi * f * 128.0f), 1.0e-4f);
    EXPECT_NEAR (store.getPeakSynthesisPhases().getSample (0, 325), 1.0f + pi * f * 128.0f, 1.0e-3f);
}

TEST_F (SinusoidalSynthesisFrame, APartialContinuesFromANeighbouringSlotAcrossACentreBinChange)
{
    // From just below bin 20.5 (centre 20) to just above (centre 21): one more pi.
    const auto before = 20.49f / 256.0f;
    const auto after = 20.51f / 256.0f;
    // This gives slot 328, and the earlier partial is put in 327 on purpose, so continuing it
    // requires a look at the neighbouring slot.
    const auto slot = fd::nearestBin (4095.0f * after);
    setPeak (0, slot - 1, 0.5f, before, 0.5f);
    synthesize();

    // Clearing the amplitudes is enough to empty the table. The synthesiser keeps its own copy of
    // the last frame, so the partial can still be continued.
    store.getPeakAmplitudes().clear();
    setPeak (0, slot, 0.5f, after, 0.0f);
    synthesize();

    // The advance is 10.255 pi. The further pi belongs to the step from centre bin 20 to 21,
    // because the windowed sinusoid changes sign from one bin to the next.
    EXPECT_NEAR (store.getPeakSynthesisPhases().getSample (0, slot), 0.5f + pi * after * 128.0f + pi, 1.0e-3f);
}

TEST_F (SinusoidalSynthesisFrame, WithPartialsOnBothSidesTheNearerInFrequencyContinues)
{
    const auto slot = 1000;
    // Both neighbours are one slot away, so slot distance cannot decide. In units of slots the new
    // partial at 1000.3 is 0.9 from the left one and 0.6 from the right one.
    setPeak (0, slot - 1, 0.5f, 999.4f / 4095.0f, 0.25f);
    setPeak (0, slot + 1, 0.5f, 1000.9f / 4095.0f, -0.75f);
    synthesize();

    store.getPeakAmplitudes().clear();
    const auto f = 1000.3f / 4095.0f; // nearer the right one
    setPeak (0, slot, 0.5f, f, 3.0f);
    synthesize();

    const auto binsFloat = 256.0f;
    // Both centre bins come out as 63 (62.53 and 62.57), so the correction is zero here. The left
    // partial at 62.48 has centre 62; continuing it would give another start phase and one more
    // pi.
    const auto c = fd::centreBin (f * binsFloat, 256);
    const auto cp = fd::centreBin (1000.9f / 4095.0f * binsFloat, 256);
    EXPECT_NEAR (store.getPeakSynthesisPhases().getSample (0, slot),
                 -0.75f + pi * f * 128.0f + static_cast<float> (c - cp) * pi, 1.0e-3f);
}

TEST_F (SinusoidalSynthesisFrame, APartialIsDrawnLikeTheWindowedSinusoid)
{
    // Against the forward transform of a full-scale cosine with phase 0.7, on and between bins.
    fd::MultiResolutionSTFT stft;
    juce::AudioBuffer<float> time (1, 512);
    juce::AudioBuffer<float> expected (1, 512);

    // One frequency on a bin, one a little off, and one exactly midway between two bins, where the
    // offset from the centre is largest.
    for (const auto bin : { 20.0, 20.3, 57.5 })
    {
        for (int n = 0; n < 512; ++n)
            time.setSample (0, n, static_cast<float> (std::cos (juce::MathConstants<double>::twoPi * bin * n / 512.0 + 0.7)));

        stft.forward (juce::dsp::AudioBlock<float> (time), juce::dsp::AudioBlock<float> (expected), 512);

        // Forgets the previous partial, so that each frequency starts as a new one and takes the
        // phase set below.
        synthesis.reset();
        store.getPeakAmplitudes().clear();
        const auto f = static_cast<float> (bin / 256.0);
        const auto c = fd::centreBin (f * 256.0f, 256);
        // The analysis phase at the centre bin, measured exactly.
        const auto phase = std::atan2 (expected.getSample (0, 2 * c + 1), expected.getSample (0, 2 * c));
        // The centre bin shows the amplitude already reduced by the window's kernel at its offset,
        // and the synthesis applies that kernel again. Dividing by it recovers the partial's own
        // amplitude; at bin 57.5 the divisor is about 0.8488.
        const auto amplitude = std::hypot (expected.getSample (0, 2 * c), expected.getSample (0, 2 * c + 1))
                               / velqo::dsp::utilities::functions::hannKernel (static_cast<float> (c) - f * 256.0f);
        setPeak (0, fd::nearestBin (4095.0f * f), amplitude, f, phase);
        store.getResidual().clear();

        synthesize();

        // Five bins around the centre cover the main lobe, which reaches two bins to each side of
        // the partial.
        for (int j = c - 2; j <= c + 2; ++j)
        {
            SCOPED_TRACE ("bin " + std::to_string (bin) + ", element bin " + std::to_string (j));

            // The kernel is a magnitude: past the main lobe (two bins) the drawn
            // bins keep the main lobe's sign alternation, so only their size is compared.
            if (std::abs (static_cast<float> (j) - f * 256.0f) < 2.0f)
            {
                EXPECT_NEAR (spectrumAt (0, 2 * j), expected.getSample (0, 2 * j), 0.01f);
                EXPECT_NEAR (spectrumAt (0, 2 * j + 1), expected.getSample (0, 2 * j + 1), 0.01f);
            }
            else
            {
                EXPECT_NEAR (std::hypot (spectrumAt (0, 2 * j), spectrumAt (0, 2 * j + 1)),
                             std::hypot (expected.getSample (0, 2 * j), expected.getSample (0, 2 * j + 1)), 0.01f);
            }
        }
    }
}

// A frequency of 1 maps to bin 256, one past the last bin of the frame, so centre bin and drawing
// range have to be limited. Without that, both the drawing and the lookup of constants would run
// past their rows.
TEST_F (SinusoidalSynthesisFrame, APartialAtNyquistIsDrawnInsideTheFrame)
{
    setPeak (0, 4095, 0.5f, 1.0f, 1.0f);
    synthesize();
    setPeak (0, 4095, 0.5f, 1.0f, 1.0f);
    synthesize(); // continued: its centre bin reads the last constants

    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (spectrumAt (0, i)));

    EXPECT_EQ (spectrumAt (0, 1), 0.0f); // packed Nyquist element
    // The kernel one bin out is 0.5, and 0.5 x 0.5 = 0.25.
    EXPECT_NEAR (std::hypot (spectrumAt (0, 510), spectrumAt (0, 511)), 0.25f, 1.0e-3f); // bin 255, one bin from the partial
    EXPECT_EQ (spectrumAt (0, 2 * 252), 0.0f);
    EXPECT_TRUE (std::isfinite (store.getPeakPhases().getSample (0, 4095)));
}

// The frequencies 0, 1.5 and -0.1 lie outside the range that is drawn, which is above 0 up to and
// including 1. One of them sits in channel 1, so both channels are checked for the skip.
TEST_F (SinusoidalSynthesisFrame, PartialsAtZeroOrBeyondNyquistAreSkipped)
{
    setPeak (0, 0, 1.0f, 0.0f, 0.0f);
    setPeak (0, 4000, 1.0f, 1.5f, 0.0f);
    setPeak (1, 10, 1.0f, -0.1f, 0.0f);
    synthesize();

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (spectrumAt (channel, i), 0.0f);
}

TEST_F (SinusoidalSynthesisFrame, TheResidualIsAddedFrom20HzWithItsMagnitudes)
{
    // Bins are 93.75 Hz apart, so the first one at or above 20 Hz is bin 1 and the residual at bin
    // 0 must not be drawn.
    const auto first = manager.getSetup().frameBin20;
    ASSERT_EQ (first, 1);
    store.getResidual().fill (0.1f);
    synthesize();

    EXPECT_EQ (spectrumAt (0, 0), 0.0f);

    // Random phases add up by power over the four overlapping frames: twice the magnitude.
    ASSERT_EQ (synthesis.getIncoherentGain(), 2.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int k = first; k < 256; ++k)
            ASSERT_NEAR (std::hypot (spectrumAt (channel, 2 * k), spectrumAt (channel, 2 * k + 1)), 0.2f, 1.0e-6f) << "bin " << k;

    // Both channels share one set of random phases.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (spectrumAt (0, i), spectrumAt (1, i));
}

TEST_F (SinusoidalSynthesisFrame, GainsScalePartialsAndResidual)
{
    // The partial goes to channel 0 and the residual to channel 1, so each gain is measured
    // without the other.
    synthesis.setPeakGain (0.5f);
    synthesis.setResidualGain (2.0f);
    setPeak (0, fd::nearestBin (4095.0f * 20.0f / 256.0f), 1.0f, 20.0f / 256.0f, 0.0f);
    store.getResidual().getSingleChannelBlock (1).fill (0.1f);
    synthesize();

    // The partial sits exactly on bin 20 with phase 0. Its real part is 1.0 x 0.5 there, and at
    // bin 19 the kernel halves it and the sign flips, giving -0.25.
    EXPECT_NEAR (spectrumAt (0, 40), 0.5f, 1.0e-6f);
    EXPECT_NEAR (spectrumAt (0, 38), -0.25f, 1.0e-6f);
    // Magnitude 0.1 times residual gain 2 times incoherent gain 2 is 0.4.
    EXPECT_NEAR (std::hypot (spectrumAt (1, 80), spectrumAt (1, 81)), 0.2f * synthesis.getIncoherentGain(), 1.0e-6f);
}

TEST_F (SinusoidalSynthesisFrame, TheSameSeedGivesTheSameResidualPhases)
{
    fd::SinusoidalSynthesis other (manager.getSetup());
    other.prepare();

    store.getResidual().fill (0.1f);
    synthesis.setRandomSeed (42);
    synthesize();
    // Copied out at once, because the other synthesiser writes into the same store's frame
    // spectrum next.
    std::vector<float> first (store.getFrameSpectrum().getChannelPointer (0), store.getFrameSpectrum().getChannelPointer (0) + 512);

    // Filled again so that both calls start from the same residual, whatever the first one left in
    // the row.
    store.getResidual().fill (0.1f);
    other.setRandomSeed (42);
    velqo::test::withoutAllocations ([&] { other.synthesize (store); });
    std::vector<float> second (store.getFrameSpectrum().getChannelPointer (0), store.getFrameSpectrum().getChannelPointer (0) + 512);

    // There are no partials in the table, so equal spectra mean equal random phases.
    EXPECT_EQ (first, second);

    // The generator runs on: the next frame gets other phases.
    store.getResidual().fill (0.1f);
    synthesize();
    EXPECT_NE (std::vector<float> (store.getFrameSpectrum().getChannelPointer (0), store.getFrameSpectrum().getChannelPointer (0) + 512), first);
}

//==============================================================================
/** Two frame stores fed the same spectra and analysed alike, one synthesised
    by synthesize, the other step by step: the two must agree bit for bit. */
class SynthesisSteps : public ::testing::TestWithParam<int>
{
protected:
    // The two sides must be set up alike down to the seed, or their residual phases would differ.
    // The gain is not 1, so a step that left it out would show.
    void SetUp() override
    {
        manager.prepare (48000.0, 512, GetParam(), false);

        for (auto* store : { &fused, &stepped })
            store->prepare();

        for (auto* analysis : { &fusedAnalysis, &steppedAnalysis })
            analysis->prepare (2);

        for (auto* synthesis : { &fusedSynthesis, &steppedSynthesis })
        {
            synthesis->prepare();
            synthesis->setRandomSeed (5);
            synthesis->setPeakGain (0.75f);
        }
    }

    /** A noisy spectrum with a few strong partials that drift from frame to frame. */
    void fillSpectrum (juce::dsp::AudioBlock<float> spectrum, int frame)
    {
        for (size_t channel = 0; channel < spectrum.getNumChannels(); ++channel)
        {
            auto* const packed = spectrum.getChannelPointer (channel);
            const auto length = static_cast<int> (spectrum.getNumSamples());

            for (int i = 0; i < length; ++i)
                packed[i] = 0.01f * (random.nextFloat() - 0.5f);

            for (int partial = 1; partial <= 6; ++partial)
            {
                // In a spectrum of 512 elements the partials start at bins 32, 64 up to 192. They
                // move up one bin per frame for two frames and then jump back, so continuation,
                // birth and end of partials all come up.
                const auto bin = juce::jmin (length / 2 - 1, partial * length / 16 + (frame % 3));
                const auto phase = 0.7f * static_cast<float> (frame * partial + static_cast<int> (channel));
                packed[2 * bin] += 0.5f * std::cos (phase);
                packed[2 * bin + 1] += 0.5f * std::sin (phase);
            }
        }
    }

    fd::SpectralProcessingManager manager;
    // Seeded, so the spectra are the same in each run.
    juce::Random random { 3 };
    fd::PhaseVocoder fused { manager.getSetup() }, stepped { manager.getSetup() };
    fd::SpectralAnalysis fusedAnalysis { manager.getSetup() }, steppedAnalysis { manager.getSetup() };
    fd::SinusoidalSynthesis fusedSynthesis { manager.getSetup() }, steppedSynthesis { manager.getSetup() };
};

TEST_P (SynthesisSteps, SynthesizeIsItsThreeStepsInTurn)
{
    const auto& setup = manager.getSetup();

    for (int frame = 0; frame < 12; ++frame)
    {
        fillSpectrum (fused.getFftSpectrum(), frame);
        fillSpectrum (fused.getFrameSpectrum(), frame);
        // Copied and not filled a second time, since another call would draw new random values.
        stepped.getFftSpectrum().copyFrom (fused.getFftSpectrum());
        stepped.getFrameSpectrum().copyFrom (fused.getFrameSpectrum());

        for (const auto& [store, analysis] : { std::pair { &fused, &fusedAnalysis }, std::pair { &stepped, &steppedAnalysis } })
        {
            // A new analysis frame comes with every second pass only. The odd passes cover
            // synthesis with partials kept from an earlier analysis frame.
            if (frame % 2 == 0)
                analysis->analyseFftFrame (*store);

            analysis->analyseFrame (*store);

            // Silenced partials stay listed: they must be skipped alike.
            int count = 0;
            // getPartialSlots returns the listed slots and writes their number to count.
            const auto* const slots = store->getPartialSlots (1, count);
            // Every third partial of channel 1 is silenced without being taken off the list;
            // channel 0 stays whole for comparison.
            for (int i = 0; i < count; i += 3)
                store->getPartialAmplitudes (1)[slots[i]] = 0.0f;
        }

        velqo::test::withoutAllocations ([&] {
            fusedSynthesis.synthesize (fused);
            // The three steps run in the order that synthesize has to match, all on the same store
            // and with the same random generator.
            steppedSynthesis.propagatePhases (stepped);
            steppedSynthesis.renderPeaks (stepped);
            steppedSynthesis.addResidual (stepped);
        });

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < setup.frameSize; ++i)
                ASSERT_EQ (fused.getFrameSpectrum().getSample (channel, i), stepped.getFrameSpectrum().getSample (channel, i))
                    << "frame " << frame << " channel " << channel << " element " << i;

            // The history is compared as well as the output. A difference in it would otherwise
            // surface one frame later, away from its cause.
            for (int s = 0; s < fused.getNumPeakSlots(); ++s)
            {
                ASSERT_EQ (fused.getPartialAmplitudes (channel)[s], stepped.getPartialAmplitudes (channel)[s]) << "slot " << s;
                ASSERT_EQ (fused.getPeakPhases().getSample (channel, s), stepped.getPeakPhases().getSample (channel, s)) << "slot " << s;
                ASSERT_EQ (fused.getPeakSynthesisPhases().getSample (channel, s), stepped.getPeakSynthesisPhases().getSample (channel, s)) << "slot " << s;
                ASSERT_EQ (fusedSynthesis.getPreviousAmplitudes (channel)[s], steppedSynthesis.getPreviousAmplitudes (channel)[s]) << "slot " << s;
                ASSERT_EQ (fusedSynthesis.getPreviousFrequencies (channel)[s], steppedSynthesis.getPreviousFrequencies (channel)[s]) << "slot " << s;
                ASSERT_EQ (fusedSynthesis.getPreviousPhases (channel)[s], steppedSynthesis.getPreviousPhases (channel)[s]) << "slot " << s;
            }
        }

        // Counted in channel 0, where nothing was silenced. More than the six planted partials
        // must be found, so the comparisons above do not pass on nearly empty tables.
        ASSERT_GT (fused.getTotalPeakCount (0), 6) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P (Resolutions, SynthesisSteps, ::testing::Values (0, 1, 2));
} // namespace
