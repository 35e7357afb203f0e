/*
 * Tests how packed spectra are turned into peaks, frequencies and a residual. Hand-made spectra
 * pin down single rules first, then whole signals go through PhaseVocoderTestChain to check steady
 * tones, the residual and white noise. A separate fixture compares the analysis frame's rows,
 * which are completed only when read, with a full pass over the bins. Frequencies come from the
 * phase advance since the previous frame, so each test depends on the analysis history left by
 * prepare, reset or earlier frames. In each pass analyseFftFrame runs before analyseFrame.
 */
#include "PhaseVocoderTestChain.h"
#include "PhaseVocoderTestSignals.h"
#include "dsp/functions/ShapingFunctions.h"
#include "dsp/phasevocoder/SpectralAnalysis.h"
#include "dsp/phasevocoder/VectorKernels.h"
#include "dsp/spectral/SpectralFunctions.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;
using velqo::test::PhaseVocoderTestChain;

constexpr auto pi = juce::MathConstants<float>::pi;

//==============================================================================
/** Hand-made spectra at 48 kHz, resolution 1: frame 512 (256 bins, 1 kHz from
    bin 11), analysis frame 2048 (1024 bins, 1 kHz at bin 43), hop 128. */
class SpectralAnalysisSynthetic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.prepare (48000.0, 512, 1, false);
        store.prepare();
        // One input channel: the hand-made spectra and the checks of this fixture use channel 0.
        analysis.prepare (1);
    }

    /** The phase a bin-centred sinusoid has after one hop from phase 0: with it
        the first frame after a reset measures the bin's own frequency. */
    static float alignedPhase (int bin, int size, int hop = 128)
    {
        // Bin 20 of 512 advances by 10 pi in a hop of 128, which wraps to 0; bin 21 of 2048
        // advances by 2.625 pi, which wraps to 0.625 pi. The angle is computed in double so that
        // little is lost before wrapping.
        return fd::wrapPhase (static_cast<float> (juce::MathConstants<double>::twoPi * bin / size * hop));
    }

    // Writes one bin of channel 0 as a real and imaginary pair and leaves the others as they are,
    // so bins from earlier calls remain until the spectrum is cleared.
    static void setBin (juce::dsp::AudioBlock<float> spectrum, int bin, float magnitude, float phase)
    {
        spectrum.setSample (0, 2 * bin, magnitude * std::cos (phase));
        spectrum.setSample (0, 2 * bin + 1, magnitude * std::sin (phase));
    }

    void setFrameBin (int bin, float magnitude) { setBin (store.getFrameSpectrum(), bin, magnitude, alignedPhase (bin, 512)); }

    void analyseFrame()
    {
        velqo::test::withoutAllocations ([&] { analysis.analyseFrame (store); });
    }

    void analyseFftFrame()
    {
        velqo::test::withoutAllocations ([&] { analysis.analyseFftFrame (store); });
    }

    float amplitudeAtFrameBin (int bin) { return store.getPeakAmplitudes().getSample (0, slotOfFrameBin (bin)); }

    // Bin 20 gives 319.9 and so slot 320.
    static int slotOfFrameBin (int bin) { return fd::nearestBin (4095.0f * static_cast<float> (bin) / 256.0f); }

    // Counts the slots themselves and does not rely on the store's peak count, so an entry left
    // over from an earlier pass shows up as a mismatch.
    int numOccupiedSlots()
    {
        int count = 0;
        for (int s = 0; s < 4096; ++s)
            count += store.getPeakAmplitudes().getSample (0, s) > 0.0f ? 1 : 0;

        return count;
    }

    fd::SpectralProcessingManager manager;
    fd::PhaseVocoder store { manager.getSetup() };
    fd::SpectralAnalysis analysis { manager.getSetup() };
};

// The bins around it are zero and the measured frequency falls on the bin's centre, so the window
// correction has nothing to change and the amplitude equals the magnitude.
TEST_F (SpectralAnalysisSynthetic, ABinCentredPeakGetsItsBinsFrequencyAndMagnitude)
{
    setFrameBin (20, 0.75f);
    analyseFrame();

    EXPECT_NEAR (store.getFrequencies().getSample (0, 20), 20.0f / 256.0f, 1.0e-5f);
    EXPECT_NEAR (amplitudeAtFrameBin (20), 0.75f, 1.0e-4f);
    EXPECT_NEAR (store.getPeakFrequencies().getSample (0, slotOfFrameBin (20)), 20.0f / 256.0f, 1.0e-5f);
    EXPECT_EQ (store.getTotalPeakCount (0), 1);
    EXPECT_EQ (numOccupiedSlots(), 1);
}

// A peak must be larger than its neighbours, not equal to them. The pair and the run of three show
// that neither the edge nor the middle of a plateau counts.
TEST_F (SpectralAnalysisSynthetic, NeighboursOfEqualMagnitudeAreNotPeaks)
{
    setFrameBin (20, 0.5f);
    setFrameBin (21, 0.5f);
    setFrameBin (40, 0.5f);
    setFrameBin (41, 0.5f);
    setFrameBin (42, 0.5f);
    analyseFrame();

    EXPECT_EQ (store.getTotalPeakCount (0), 0);
    EXPECT_EQ (numOccupiedSlots(), 0);
}

TEST_F (SpectralAnalysisSynthetic, TheThresholdItselfStillCounts)
{
    setFrameBin (20, fd::SpectralAnalysis::defaultThreshold);
    // One float step below the threshold. Bins 20 and 60 both have an aligned phase of 0, so
    // cosine and sine do not round away that single step.
    setFrameBin (60, std::nextafter (fd::SpectralAnalysis::defaultThreshold, 0.0f));
    analyseFrame();

    ASSERT_EQ (store.getMagnitudes().getSample (0, 20), 1.0e-4f);
    EXPECT_GT (amplitudeAtFrameBin (20), 0.0f);
    EXPECT_EQ (amplitudeAtFrameBin (60), 0.0f);
    EXPECT_EQ (store.getTotalPeakCount (0), 1);
}

TEST_F (SpectralAnalysisSynthetic, APartialWithinHalfABinOfNyquistTakesThePhaseOfTheLastBin)
{
    // Phase 1 against a previous phase of 0 puts the last bin's frequency past
    // Nyquist: it is clamped to 1, whose nearest bin (256) lies outside the frame.
    setBin (store.getFrameSpectrum(), 255, 0.5f, 1.0f);
    // The bin's own advance wraps to -pi / 2, so the measured phase of 1 is 2.57 rad ahead of it.
    // Over a hop of 128 that is about 1.6 bins, which puts the estimate near bin 256.6.
    analyseFrame();

    ASSERT_EQ (store.getFrequencies().getSample (0, 255), 1.0f);
    const auto slot = 4095;
    EXPECT_NEAR (store.getPeakAmplitudes().getSample (0, slot), 0.5f, 1.0e-4f);
    // The tolerance leaves room for the fast arctangent's error of about 0.0102 rad.
    EXPECT_NEAR (store.getPeakPhases().getSample (0, slot), 1.0f, 0.011f);

    // The model is drawn around bin 255 (kernel 0.5 one bin from the
    // partial), all inside the frame: it explains half the bin's magnitude,
    // whose residual is the blend of the two differences, 0.25 x 0.5 + sqrt (0.25 - 0.0625) x 0.5.
    EXPECT_NEAR (store.getResidual().getSample (0, 255), 0.25f * 0.5f + std::sqrt (0.1875f) * 0.5f, 1.0e-3f);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (store.getModelSpectrum().getSample (0, i)));
}

TEST_F (SpectralAnalysisSynthetic, PartialsBelowOneKilohertzComeFromTheAnalysisFrameOnly)
{
    // Bin 21 of the analysis frame (492 Hz) and bin 5 of the synthesis frame (469 Hz), bin 20 (1875 Hz) of both.
    setBin (store.getFftSpectrum(), 21, 0.5f, alignedPhase (21, 2048));
    setBin (store.getFftSpectrum(), 80, 0.5f, alignedPhase (80, 2048));
    setFrameBin (5, 0.5f);
    setFrameBin (20, 0.25f);

    analyseFftFrame();
    // Bin 80 lies above the analysis frame's limit at bin 43, so bin 21 is the one peak that
    // counts.
    EXPECT_EQ (store.getFftPeakCount (0), 1);
    analyseFrame();

    EXPECT_EQ (store.getFftPeakCount (0), 1);
    // The total includes the analysis frame's peak: one from there and one from bin 20 of the
    // synthesis frame, whose bin 5 lies below its first searched bin, 11.
    EXPECT_EQ (store.getTotalPeakCount (0), 2);
    EXPECT_NEAR (store.getPeakAmplitudes().getSample (0, fd::nearestBin (4095.0f * 21.0f / 1024.0f)), 0.5f, 1.0e-4f);
    EXPECT_NEAR (amplitudeAtFrameBin (20), 0.25f, 1.0e-4f);
    EXPECT_EQ (amplitudeAtFrameBin (5), 0.0f);
    EXPECT_EQ (numOccupiedSlots(), 2);
}

TEST_F (SpectralAnalysisSynthetic, WithoutANewAnalysisFrameOnlyTheLatestFramePeaksRemain)
{
    setBin (store.getFftSpectrum(), 21, 0.5f, alignedPhase (21, 2048));
    analyseFftFrame();
    setFrameBin (20, 0.25f);
    setBin (store.getFrameSpectrum(), 40, 1.0e-6f, 0.0f); // below the threshold; only gives bin 40 a phase of 0
    analyseFrame();
    ASSERT_GT (amplitudeAtFrameBin (20), 0.0f);

    // Next pass without an analysis frame (as right after a reset): the partial at bin 20 has gone.
    store.getFrameSpectrum().clear();
    setFrameBin (40, 0.25f);
    // The synthesis frame's own entries are replaced in each pass, while the analysis frame's
    // partial at bin 21 has to survive until a new analysis frame arrives.
    analyseFrame();

    EXPECT_EQ (amplitudeAtFrameBin (20), 0.0f);
    EXPECT_GT (amplitudeAtFrameBin (40), 0.0f);
    EXPECT_NEAR (store.getPeakAmplitudes().getSample (0, fd::nearestBin (4095.0f * 21.0f / 1024.0f)), 0.5f, 1.0e-4f);
    EXPECT_EQ (store.getTotalPeakCount (0), 2);
    EXPECT_EQ (numOccupiedSlots(), 2);
}

TEST_F (SpectralAnalysisSynthetic, BySizeEveryFrameStartsAFreshTableFrom20Hz)
{
    // The set-up changes before the two resets, which depend on it. Size 4096 with overlap 8 has a
    // hop of 512, the value passed to alignedPhase below.
    manager.setupBySize (48000.0, 4096, 8);
    store.reset();
    analysis.reset();

    store.getPeakAmplitudes().fill (1.0f); // whatever an earlier pass left
    // Bin 3 lies at about 35 Hz. By resolution the synthesis frame would leave it to the analysis
    // frame; by size it must find it itself, in slot 6.
    setBin (store.getFrameSpectrum(), 3, 0.5f, alignedPhase (3, 4096, 512));
    analyseFrame();

    EXPECT_EQ (store.getTotalPeakCount (0), 1);
    EXPECT_EQ (numOccupiedSlots(), 1);
    EXPECT_NEAR (store.getPeakFrequencies().getSample (0, fd::nearestBin (4095.0f * 3.0f / 2048.0f)), 3.0f / 2048.0f, 1.0e-6f);
}

// The table is filled with stale amplitudes first, so zero occupied slots shows that the two
// analyses together clear the whole table.
TEST_F (SpectralAnalysisSynthetic, SilenceGivesNoPeaksAndNoResidual)
{
    store.getPeakAmplitudes().fill (1.0f);
    analyseFftFrame();
    analyseFrame();

    EXPECT_EQ (numOccupiedSlots(), 0);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ (store.getResidual().getSample (0, k), 0.0f);
}

//==============================================================================
struct SteadyTone
{
    const char* name;
    double frequency;
    float amplitude;
    // True for the tones below 1 kHz, whose peak must come from the analysis frame.
    bool fromAnalysisFrame;
    // Relative to the amplitude: 0.01 allows an error of 0.005 on a tone of 0.5.
    float amplitudeTolerance;
};

// GoogleTest uses this to print the parameter; without it the raw bytes of the struct would
// appear.
std::ostream& operator<< (std::ostream& stream, const SteadyTone& tone)
{
    return stream << tone.name;
}

class SpectralAnalysisSteadyTone : public ::testing::TestWithParam<SteadyTone>
{
};

// 48 kHz, resolution 1: frame bin 93.75 Hz, analysis bin 23.4375 Hz. Between
// bins the frequency comes from the phase advance; the fast arctangent's
// 0.0102 rad error allows about 1.2 Hz, and the amplitude's window correction
// then moves by up to about 1 % (2.5 % for the analysis frame's narrower bins).
TEST_P (SpectralAnalysisSteadyTone, TheStrongestPeakHasTheTonesFrequencyAndAmplitude)
{
    const auto& tone = GetParam();
    PhaseVocoderTestChain chain;
    chain.prepare (48000.0, 512, 1, 1);

    auto signal = velqo::test::makeTones (48000.0, 24000, { { { tone.frequency, tone.amplitude, 0.5 } }, {} });
    // The second input is silent, so what channel 1 of the store holds at the end can only come
    // from the copy of channel 0.
    signal[1].assign (signal[0].size(), 0.0f);

    velqo::test::withoutAllocations ([&] {
        for (int start = 0; start < 24000; start += 512)
        {
            // The buffer refers to the signal's own memory, so no allocation is needed and the
            // output replaces the input. The last block has 448 samples, as 24000 = 46 x 512 +
            // 448.
            float* pointers[] = { signal[0].data() + start, signal[1].data() + start };
            juce::AudioBuffer<float> block (pointers, 2, std::min (512, 24000 - start));
            chain.process (block);
        }
    });

    // The last frame's description is still in the store.
    auto& store = chain.store;
    // Linear search for the loudest slot; among equals the lowest slot stays.
    int strongest = 0;
    for (int s = 0; s < 4096; ++s)
        if (store.getPeakAmplitudes().getSample (0, s) > store.getPeakAmplitudes().getSample (0, strongest))
            strongest = s;

    const auto expectedFrequency = static_cast<float> (tone.frequency / 24000.0);
    // The slot must match the frequency as well: 1875 Hz is 0.078125 of Nyquist and belongs near
    // slot 319.9.
    EXPECT_NEAR (strongest, 4095.0f * expectedFrequency, 1.0f);
    EXPECT_NEAR (store.getPeakFrequencies().getSample (0, strongest) * 24000.0f, static_cast<float> (tone.frequency), 1.2f);
    EXPECT_NEAR (store.getPeakAmplitudes().getSample (0, strongest), tone.amplitude, tone.amplitude * tone.amplitudeTolerance);

    // Which analysis found it.
    const auto fftPeaks = store.getFftPeakCount (0);
    // The total covers both analyses, so the difference is what the synthesis frame found.
    const auto framePeaks = store.getTotalPeakCount (0) - fftPeaks;
    EXPECT_GE (tone.fromAnalysisFrame ? fftPeaks : framePeaks, 1);

    // Nothing else of weight (the mean removal of a frame that does not hold
    // whole periods leaves a peak of about -40 dB in the lowest bins).
    for (int s = 0; s < 4096; ++s)
        if (s != strongest)
        {
            ASSERT_LT (store.getPeakAmplitudes().getSample (0, s), 0.02f * tone.amplitude) << "slot " << s;
        }

    // Mono input: channel 1 carries the same description.
    EXPECT_EQ (store.getPeakAmplitudes().getSample (1, strongest), store.getPeakAmplitudes().getSample (0, strongest));
}

// At 1875 Hz the tone sits exactly on bin 20, so the drawn model should match the measured
// spectrum and leave next to nothing. The five bins to each side reach well past the main lobe.
TEST (SpectralAnalysisResidual, ABinAlignedToneLeavesNoResidualAroundIt)
{
    PhaseVocoderTestChain chain;
    chain.prepare (48000.0, 512, 2, 1);

    auto signal = velqo::test::makeTones (48000.0, 12288, { { { 1875.0, 1.0f, 0.2 } }, { { 1875.0, 1.0f, 0.2 } } });

    velqo::test::withoutAllocations ([&] {
        for (int start = 0; start < 12288; start += 512)
        {
            float* pointers[] = { signal[0].data() + start, signal[1].data() + start };
            juce::AudioBuffer<float> block (pointers, 2, 512);
            chain.process (block);
        }
    });

    // Bin 20: phase advance omega_20 x hop exactly, frequency 20 / 256.
    EXPECT_NEAR (chain.store.getFrequencies().getSample (0, 20), 20.0f / 256.0f, 2.0e-5f);
    EXPECT_EQ (chain.store.getTotalPeakCount (0), 1);

    for (int k = 15; k <= 25; ++k)
        EXPECT_LT (chain.store.getResidual().getSample (0, k), 1.0e-3f) << "bin " << k;
}

// Tones on a bin allow 0.1 % amplitude error. The others lie a third of a bin off (2000 Hz at
// 21.33, 500 Hz at 21.33 of the analysis frame) or almost midway (5203 Hz at 55.50, 316.4 Hz at
// 13.50), where the window correction is largest.
INSTANTIATE_TEST_SUITE_P (
    Tones,
    SpectralAnalysisSteadyTone,
    ::testing::Values (SteadyTone { "frameBin20FullScale", 1875.0, 1.0f, false, 1.0e-3f },
                       SteadyTone { "analysisBin21FullScale", 492.1875, 1.0f, true, 1.0e-3f },
                       SteadyTone { "betweenFrameBins2kHz", 2000.0, 0.5f, false, 0.01f },
                       SteadyTone { "betweenFrameBinsNearHalf", 5203.0, 0.3f, false, 0.01f },
                       SteadyTone { "betweenAnalysisBins500Hz", 500.0, 0.5f, true, 0.025f },
                       SteadyTone { "betweenAnalysisBinsNearHalf", 316.4, 0.3f, true, 0.025f }));

//==============================================================================
/** The analysis frame's rows above the searched bins are filled only when read;
    whenever and however often they are read, they must be what one pass over
    every bin gives. */
class SpectralAnalysisDeferredRows : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        manager.prepare (48000.0, 512, GetParam(), false);
        store.prepare();
        analysis.prepare (2);

        const auto& setup = manager.getSetup();
        // Allocated here because expectRowsAsAnalysed runs under the allocation guard. The zeros
        // match the phase history of a freshly prepared analysis.
        for (auto* row : { &expectedPrevious[0], &expectedPrevious[1], &magnitudes, &phases, &frequencies })
            row->assign (static_cast<size_t> (setup.fftBins), 0.0f);
    }

    // Noise in the whole spectrum gives the bins above the searched range something to get wrong.
    void fillSpectrum()
    {
        auto spectrum = store.getFftSpectrum();
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < spectrum.getNumSamples(); ++i)
                spectrum.setSample (static_cast<int> (channel), static_cast<int> (i), random.nextFloat() - 0.5f);
    }

    /** One pass over every bin, as the rows must read. */
    void expectRowsAsAnalysed (int frame)
    {
        const auto& setup = manager.getSetup();
        const auto bins = setup.fftBins;

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto spectrum = store.getFftSpectrum().getSingleChannelBlock (static_cast<size_t> (channel));
            // The arrays of one pointer let the mono blocks write straight into the vectors. These
            // hold one channel at a time, so each channel is compared before the next overwrites
            // them.
            float* magnitudeChannel[] = { magnitudes.data() };
            float* phaseChannel[] = { phases.data() };
            fd::computeMagnitudesAndPhases (spectrum, juce::dsp::AudioBlock<float> (magnitudeChannel, 1, magnitudes.size()),
                                            juce::dsp::AudioBlock<float> (phaseChannel, 1, phases.size()));
            // Kept per channel. Nothing else here moves this history on, so the kernel has to
            // leave the current phases in it for the next frame.
            auto& previous = expectedPrevious[static_cast<size_t> (channel)];
            fd::kernels::instantaneousFrequencies (phases.data(), previous.data(), store.getFftOmega().getChannelPointer (0),
                                                   store.getFftOmegaHop().getChannelPointer (0), frequencies.data(),
                                                   static_cast<float> (setup.hopSize), bins);

            // Returns to the loop only after the reference has been computed, as its history must
            // advance on unchecked frames too. On those frames the store's rows are not read, so
            // they stay unfinished.
            if (! check)
                continue;

            for (int k = 0; k < bins; ++k)
            {
                // Reading the rows is what completes them, so these getters are themselves under
                // test. The comparison is exact, not within a tolerance.
                ASSERT_EQ (store.getFftMagnitudes().getSample (channel, k), magnitudes[static_cast<size_t> (k)]) << "frame " << frame << " bin " << k;
                ASSERT_EQ (store.getFftPhases().getSample (channel, k), phases[static_cast<size_t> (k)]) << "frame " << frame << " bin " << k;
                ASSERT_EQ (store.getFftFrequencies().getSample (channel, k), frequencies[static_cast<size_t> (k)]) << "frame " << frame << " bin " << k;
            }
        }
    }

    fd::SpectralProcessingManager manager;
    fd::PhaseVocoder store { manager.getSetup() };
    fd::SpectralAnalysis analysis { manager.getSetup() };
    juce::Random random { 17 };
    std::array<std::vector<float>, 2> expectedPrevious;
    std::vector<float> magnitudes, phases, frequencies;
    // Set per frame by the test; false advances the reference without reading the store's rows.
    bool check = false;
};

TEST_P (SpectralAnalysisDeferredRows, RowsReadLateOrSeldomAreThoseOfAFullPass)
{
    // Frames 0 .. 11: read after frames 0, 1, 4, 5 and 11; the analysis'
    // history is cleared after frame 6 and the store reset after frame 8.
    for (int frame = 0; frame < 12; ++frame)
    {
        fillSpectrum();
        velqo::test::withoutAllocations ([&] { analysis.analyseFftFrame (store); });

        // The gaps are deliberate: frames 2 and 3 go unread before 4, and frames 6 to 10 before
        // 11.
        check = frame == 0 || frame == 1 || frame == 4 || frame == 5 || frame == 11;
        velqo::test::withoutAllocations ([&] { expectRowsAsAnalysed (frame); });

        if (frame == 6)
        {
            // Frame 6 has not been read, so its rows are still open when the history is cleared.
            // The reference history is zeroed along with it.
            analysis.clearPhases();
            for (auto& row : expectedPrevious)
                std::fill (row.begin(), row.end(), 0.0f);
        }

        if (frame == 8)
            store.reset();
    }
}

TEST_P (SpectralAnalysisDeferredRows, AStoreOrAnalysisGoneFirstLeavesNothingBehind)
{
    // Either may be destroyed while the other still has rows to finish.
    fillSpectrum();
    {
        fd::PhaseVocoder other { manager.getSetup() };
        other.prepare();
        other.getFftSpectrum().copyFrom (store.getFftSpectrum());
        // This store is destroyed with its rows unfinished while the analysis lives on, and the
        // analysis must no longer refer to it.
        analysis.analyseFftFrame (other);
    }

    {
        fd::SpectralAnalysis other { manager.getSetup() };
        other.prepare (2);
        // The reverse case: the analysis goes first, leaving the store with rows that still have
        // to read correctly.
        other.analyseFftFrame (store);
    }

    const auto& setup = manager.getSetup();
    // The last bin lies above the searched ones, so a value there shows that the rows were
    // completed although their analysis is gone.
    EXPECT_GT (store.getFftMagnitudes().getSample (0, setup.fftBins - 1), 0.0f);
    analysis.analyseFftFrame (store);
    EXPECT_GT (store.getFftMagnitudes().getSample (1, setup.fftBins - 1), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Resolutions, SpectralAnalysisDeferredRows, ::testing::Values (0, 1, 2));

//==============================================================================
TEST (SpectralAnalysisNoise, PeakAmplitudesStayFiniteAndBoundedOnWhiteNoise)
{
    // Whatever the instantaneous frequency says, the window correction divides
    // by the kernel at most half a bin out (0.8488), never near one of its zeros.
    const auto bound = 1.0f / velqo::dsp::utilities::functions::hannKernel (0.5f);

    for (const auto resolution : { 0, 1, 2 })
    {
        SCOPED_TRACE ("resolution " + std::to_string (resolution));

        PhaseVocoderTestChain chain;
        chain.prepare (48000.0, 512, 2, resolution);

        auto worstRatio = 0.0f;
        auto allFinite = true;
        auto peaksSeen = 0;

        // The hook sees the description of every frame; reading the store after processing would
        // show the last one only. Results are collected in the captured locals and asserted once
        // the loop is done.
        chain.afterAnalysis = [&] (fd::PhaseVocoder& store) {
            for (size_t channel = 0; channel < 2; ++channel)
            {
                auto largest = 0.0f;
                // Peaks may come from either frame, so the largest magnitude is taken over both.
                // Bin 0 is left out.
                for (auto row : { store.getMagnitudes(), store.getFftMagnitudes() })
                    for (int k = 1; k < static_cast<int> (row.getNumSamples()); ++k)
                        largest = std::max (largest, row.getSample (static_cast<int> (channel), k));

                for (int s = 0; s < store.getNumPeakSlots(); ++s)
                {
                    const auto a = store.getPeakAmplitudes().getSample (static_cast<int> (channel), s);
                    // Needed besides the ratio: a NaN fails the comparison with 0 below and would
                    // pass unnoticed.
                    allFinite = allFinite && std::isfinite (a);

                    if (a > 0.0f)
                    {
                        ++peaksSeen;
                        worstRatio = std::max (worstRatio, a / largest);
                    }
                }
            }
        };

        auto signal = velqo::test::makeNoise (2, 24000, 13u);
        velqo::test::withoutAllocations ([&] {
            for (int start = 0; start < 24000; start += 512)
            {
                float* pointers[] = { signal[0].data() + start, signal[1].data() + start };
                juce::AudioBuffer<float> block (pointers, 2, std::min (512, 24000 - start));
                chain.process (block);
            }
        });

        EXPECT_TRUE (allFinite);
        // Makes sure that the bound was tested on many peaks and did not hold for lack of them.
        EXPECT_GT (peaksSeen, 1000);
        EXPECT_LE (worstRatio, bound * 1.0001f);

        // The blocks were processed in place, so these samples are the chain's output.
        for (const auto& channel : signal)
            for (const auto sample : channel)
                ASSERT_TRUE (std::isfinite (sample));
    }
}

//==============================================================================
TEST (SpectralAnalysisOffsetTable, NeighbourRatiosGiveBackTheOffset)
{
    fd::SpectralProcessingManager manager;
    // The table is ready after construction; prepare is not called here.
    fd::SpectralAnalysis analysis (manager.getSetup());

    EXPECT_NEAR (fd::SpectralAnalysis::neighbourRatio (0.0), 1.0, 1.0e-12);
    // At an offset of 0.5 the two neighbouring bins are 1.5 and 0.5 bins from the partial. The
    // Hann kernel there is about 0.1698 and 0.8488, a ratio of 0.2; the opposite offset gives the
    // reciprocal, 5.
    EXPECT_NEAR (fd::SpectralAnalysis::neighbourRatio (0.5), 0.2, 1.0e-9);
    EXPECT_NEAR (fd::SpectralAnalysis::neighbourRatio (-0.5), 5.0, 1.0e-8);

    // The table is the inverse of neighbourRatio, so a round trip must return the offset to within
    // 0.002 of a bin.
    for (const auto offset : { -0.45, -0.3, -0.1, 0.0, 0.05, 0.2, 0.35, 0.48 })
    {
        const auto ratio = static_cast<float> (fd::SpectralAnalysis::neighbourRatio (offset));
        EXPECT_NEAR (analysis.getOffsetTable() (ratio), offset, 2.0e-3) << "offset " << offset;
    }

    // Ratios 0.2 and 5 stand for half a bin to either side, the limits that a peak's offset can
    // reach, and are held to a closer tolerance.
    EXPECT_NEAR (analysis.getOffsetTable() (0.2f), 0.5f, 1.0e-4f);
    EXPECT_NEAR (analysis.getOffsetTable() (5.0f), -0.5f, 1.0e-4f);
}
} // namespace
