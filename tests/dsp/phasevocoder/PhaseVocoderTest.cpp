/*
 * Checks the storage that the phase vocoder's analysis and synthesis share: row lengths, constant
 * rows, peak slots and peak counts. The fixture's manager owns the current set-up and the store
 * reads it by reference, so a change of set-up takes effect in the store once reset has run.
 * expectLayout recomputes the expected lengths and constants from that set-up and serves both
 * after prepare and after later changes. The calls that must be fit for the audio thread run
 * inside withoutAllocations.
 */
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
namespace fd = velqo::dsp::fd;

class PhaseVocoderFrameStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager has to be prepared first, because prepare on the store takes its lengths
        // from the set-up.
        manager.prepare (48000.0, 512, 1, false);
        store.prepare();
    }

    /** Every row's length and constants for the current set-up. */
    void expectLayout()
    {
        // Read afresh on each call, so the same checks follow the manager through changes: frame
        // 512 gives 256 bins, frame 2048 gives 1024.
        const auto& setup = manager.getSetup();
        const auto frameSize = static_cast<size_t> (setup.frameSize);
        const auto fftSize = static_cast<size_t> (setup.fftSize);
        const auto frameBins = static_cast<size_t> (setup.frameBins);
        const auto fftBins = static_cast<size_t> (setup.fftBins);

        EXPECT_EQ (store.getFrame().getNumSamples(), frameSize);
        EXPECT_EQ (store.getFrameSpectrum().getNumSamples(), frameSize);
        EXPECT_EQ (store.getModelSpectrum().getNumSamples(), frameSize);
        EXPECT_EQ (store.getMagnitudes().getNumSamples(), frameBins);
        EXPECT_EQ (store.getResidual().getNumSamples(), frameBins);
        EXPECT_EQ (store.getFftFrame().getNumSamples(), fftSize);
        EXPECT_EQ (store.getFftSpectrum().getNumSamples(), fftSize);
        EXPECT_EQ (store.getFftFrequencies().getNumSamples(), fftBins);
        // The peak table has 4096 slots whatever the frame size, so it is compared with a fixed
        // number and not with the set-up.
        EXPECT_EQ (store.getPeakAmplitudes().getNumSamples(), 4096u);
        EXPECT_EQ (store.getNumPeakSlots(), 4096);
        EXPECT_EQ (store.getFrame().getNumChannels(), 2u);

        const auto twoPi = juce::MathConstants<double>::twoPi;
        const auto hop = static_cast<double> (setup.hopSize);

        // An ASSERT that fails in here leaves this helper but not the test that called it. The hop
        // products get the wider tolerance because they are larger: near bin 256 of 512 with hop
        // 128 they reach about 402, where neighbouring floats lie about 3e-5 apart. Bin indices
        // are whole numbers that a float holds exactly, so they are compared for equality.
        for (size_t k = 0; k < frameBins; ++k)
        {
            const auto omega = twoPi * static_cast<double> (k) / static_cast<double> (setup.frameSize);
            ASSERT_NEAR (store.getFrameOmega().getSample (0, static_cast<int> (k)), omega, 1.0e-5);
            ASSERT_NEAR (store.getFrameOmegaHop().getSample (0, static_cast<int> (k)), omega * hop, 1.0e-3);
            ASSERT_EQ (store.getFrameBinIndex().getSample (0, static_cast<int> (k)), static_cast<float> (k));
        }

        for (size_t k = 0; k < fftBins; ++k)
        {
            const auto omega = twoPi * static_cast<double> (k) / static_cast<double> (setup.fftSize);
            ASSERT_NEAR (store.getFftOmega().getSample (0, static_cast<int> (k)), omega, 1.0e-5);
            ASSERT_NEAR (store.getFftOmegaHop().getSample (0, static_cast<int> (k)), omega * hop, 1.0e-3);
            ASSERT_EQ (store.getFftBinIndex().getSample (0, static_cast<int> (k)), static_cast<float> (k));
        }
    }

    // Must be declared before the store, whose initialiser takes a reference to this manager's
    // set-up.
    fd::SpectralProcessingManager manager;
    fd::PhaseVocoder store { manager.getSetup() };
};

TEST_F (PhaseVocoderFrameStore, PrepareSetsEveryLengthAndConstantForTheSetup)
{
    ASSERT_EQ (manager.getSetup().frameSize, 512);
    ASSERT_EQ (manager.getSetup().fftSize, 2048);
    expectLayout();
}

TEST_F (PhaseVocoderFrameStore, ASetupChangeResetsWithoutAllocatingOrMovingRows)
{
    // Channel 1 is the telling one: its pointer would also move if a shorter row pulled the second
    // channel closer to the first.
    auto* const frame = store.getFrame().getChannelPointer (1);
    auto* const peaks = store.getPeakAmplitudes().getChannelPointer (1);
    store.getPeakAmplitudes().fill (1.0f);
    // A count and amplitudes are planted here so that the zeros expected after the first change
    // prove that reset clears both.
    store.setTotalPeakCount (1, 7);

    for (const auto& change : { std::pair { 48000.0, 2 }, std::pair { 96000.0, 2 }, std::pair { 44100.0, 0 } })
    {
        // The set-up changes first and reset follows, since reset applies the lengths of whatever
        // set-up is current.
        velqo::test::withoutAllocations ([&] {
            manager.setupByResolution (change.first, change.second, false);
            store.reset();
        });

        SCOPED_TRACE (manager.getSetup().fftSize);
        expectLayout();
        EXPECT_EQ (store.getFrame().getChannelPointer (1), frame);
        EXPECT_EQ (store.getPeakAmplitudes().getChannelPointer (1), peaks);
        EXPECT_EQ (store.getPeakAmplitudes().getSample (1, 100), 0.0f);
        EXPECT_EQ (store.getTotalPeakCount (1), 0);
    }

    // The largest frame of all: size mode at 8192.
    velqo::test::withoutAllocations ([&] {
        manager.setupBySize (96000.0, 8192, 8);
        store.reset();
    });
    expectLayout();
}

// Unlike a reset after a set-up change, clear leaves the lengths alone. The last elements, bin 255
// and slot 4095, are read to show that the zeroing reaches the end of each row.
TEST_F (PhaseVocoderFrameStore, ClearZeroesRowsAndCountsButKeepsLengths)
{
    store.getMagnitudes().fill (2.0f);
    store.getPeakFrequencies().fill (0.5f);
    store.setFftPeakCount (0, 3);

    velqo::test::withoutAllocations ([&] { store.clear(); });

    EXPECT_EQ (store.getMagnitudes().getNumSamples(), 256u);
    EXPECT_EQ (store.getMagnitudes().getSample (1, 255), 0.0f);
    EXPECT_EQ (store.getPeakFrequencies().getSample (0, 4095), 0.0f);
    EXPECT_EQ (store.getFftPeakCount (0), 0);
}

// Channel 0 gets a different value in each row, so a mixed-up copy would show. The magnitudes are
// filled with 9 as a counter-check: channel 1 must keep the zero it has had since prepare.
TEST_F (PhaseVocoderFrameStore, DuplicatingTheFirstChannelCopiesTheDescription)
{
    store.getPeakAmplitudes().getSingleChannelBlock (0).fill (0.25f);
    store.getPeakFrequencies().getSingleChannelBlock (0).fill (0.5f);
    store.getPeakPhases().getSingleChannelBlock (0).fill (1.5f);
    store.getResidual().getSingleChannelBlock (0).fill (0.125f);
    store.getMagnitudes().getSingleChannelBlock (0).fill (9.0f);
    store.setTotalPeakCount (0, 5);
    store.setFftPeakCount (0, 2);

    velqo::test::withoutAllocations ([&] { store.duplicateFirstChannel(); });

    EXPECT_EQ (store.getPeakAmplitudes().getSample (1, 4095), 0.25f);
    EXPECT_EQ (store.getPeakFrequencies().getSample (1, 0), 0.5f);
    EXPECT_EQ (store.getPeakPhases().getSample (1, 17), 1.5f);
    EXPECT_EQ (store.getResidual().getSample (1, 255), 0.125f);
    EXPECT_EQ (store.getMagnitudes().getSample (1, 0), 0.0f); // not part of the description
    EXPECT_EQ (store.getTotalPeakCount (1), 5);
    EXPECT_EQ (store.getFftPeakCount (1), 2);
}

// Valid channels are 0 and 1. An index just past either end must neither write nor read out of
// bounds: the setter does nothing and the getter answers 0.
TEST_F (PhaseVocoderFrameStore, CountsOutsideTheChannelsAreIgnored)
{
    store.setTotalPeakCount (2, 4);
    store.setFftPeakCount (-1, 4);
    EXPECT_EQ (store.getTotalPeakCount (2), 0);
    EXPECT_EQ (store.getFftPeakCount (-1), 0);
}
} // namespace
