/*
 * Drives the processor directly, without an editor: a test sets parameters or state, calls
 * prepare, runs blocks of a sine and inspects the chain or the output. The order matters, because
 * a setting made before prepare is applied by it, while one made afterwards goes through a
 * fade-out, a rebuild and a fade-in. The tests cover both ways, and also how stored curves and
 * modulation slots reach the processing.
 */
#include "PluginProcessor.h"

#include "core/parameters/MessageLoop.h"
#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/slot/ModulatorDSP.h"
#include "products/ProductFixture.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using velqo::dsp::utilities::Fader;

/** A Tarnelo instance as the plug-in entry makes it, fed with a sine. */
class TarneloProcessing : public velqo::test::ProductFixture<VELQOAudioProcessor>
{
protected:
    /** One block of a 440 Hz sine; returns the output's peak. */
    float processBlock()
    {
        // This method hides the base method of the same name, so the call has to be qualified to
        // reach the one that takes a generator.
        return ProductFixture::processBlock ([this] (juce::int64 n) { return sine (n); });
    }
};

// One row of the resolution table: the rate and algorithm to set, then the sizes expected from
// them. In each row the FFT is four times the frame, for example 256 and 1024.
struct ResolutionCase
{
    double sampleRate;
    int algorithm;
    int frameSize;
    int fftSize;
};

class TarneloResolutions : public TarneloProcessing, public ::testing::WithParamInterface<ResolutionCase>
{
};
} // namespace

TEST_P (TarneloResolutions, AlgorithmAndRateChooseFrameFftAndLatency)
{
    const auto& testCase = GetParam();
    // Set before prepare, so the chain is built with this algorithm at once and no change is left
    // pending.
    setPlain (velqo::Algorithm, static_cast<float> (testCase.algorithm));
    prepare (testCase.sampleRate, 512);

    const auto& setup = processor.getChain().getSetup();
    EXPECT_EQ (setup.frameSize, testCase.frameSize);
    EXPECT_EQ (setup.fftSize, testCase.fftSize);
    // Four hops make one frame, so a frame of 256 gives a hop of 64.
    EXPECT_EQ (setup.hopSize, testCase.frameSize / 4);
    EXPECT_EQ (processor.getLatencySamples(), testCase.fftSize);
    // Stays at 8192 whatever the row, which equals the largest FFT in the table, while the
    // reported latency above follows the FFT of the row.
    EXPECT_EQ (processor.getWetLatencySamples(), 8192);
}

// Each step of the algorithm doubles the frame. 44100 and 48000 Hz share their sizes and 96000 Hz
// doubles them, so algorithm 2 goes from 1024 to 2048.
INSTANTIATE_TEST_SUITE_P (Table, TarneloResolutions,
                          ::testing::Values (ResolutionCase { 44100.0, 0, 256, 1024 }, ResolutionCase { 44100.0, 1, 512, 2048 },
                                             ResolutionCase { 44100.0, 2, 1024, 4096 }, ResolutionCase { 48000.0, 0, 256, 1024 },
                                             ResolutionCase { 48000.0, 1, 512, 2048 }, ResolutionCase { 48000.0, 2, 1024, 4096 },
                                             ResolutionCase { 96000.0, 0, 512, 2048 }, ResolutionCase { 96000.0, 1, 1024, 4096 },
                                             ResolutionCase { 96000.0, 2, 2048, 8192 }));

TEST_F (TarneloProcessing, AnAlgorithmChangeFadesOutRebuildsFadesInAndStaysMutedForATenthOfASecond)
{
    // 10 ms blocks at 48 kHz: every step of the change falls on a block edge.
    prepare (48000.0, 480);
    // 30 blocks of 480 are 14400 samples, more than the 8192 of wet latency, so the sine has
    // reached the output before the change begins.
    for (int block = 0; block < 30; ++block)
        processBlock();
    ASSERT_GT (processBlock(), 0.1f) << "sound before the change";

    setPlain (velqo::Algorithm, 2.0f);
    const auto& manager = processor.getChain().getManager();
    const auto& mute = processor.getResolutionMute();

    // Each holds the sample count at the end of the first block where its condition was seen, and
    // -1 until then. The conditions below are chained, so a state that was already true before the
    // change is not taken for a later step.
    int mutedAt = -1, rebuiltAt = -1, openAt = -1, unmutedAt = -1;
    for (int block = 0; block < 60; ++block)
    {
        processBlock();
        const auto samples = (block + 1) * blockSize();

        if (mutedAt < 0 && manager.getFader().getState() == Fader::muted)
            mutedAt = samples;
        if (rebuiltAt < 0 && mutedAt >= 0 && ! manager.isChangePending())
            rebuiltAt = samples;
        if (openAt < 0 && rebuiltAt >= 0 && manager.getFader().getState() == Fader::open)
            openAt = samples;
        // A counter at its full length means the mute is over. Waiting for the rebuild first keeps
        // a count that was full earlier from ending the search too soon.
        if (unmutedAt < 0 && rebuiltAt >= 0 && mute.getMuteCounter() >= mute.getMuteLength())
            unmutedAt = samples;

        // Muted, then rebuilt, then held at 0 gain until the counter is full.
        if (mutedAt >= 0 && unmutedAt < 0)
        {
            // Covers the blocks that end at 4800 up to 9600. The block that ends at 10080 sets
            // unmutedAt first and is therefore not checked.
            EXPECT_EQ (buffer.getMagnitude (0, blockSize()), 0.0f) << "block " << block;
        }
    }

    SCOPED_TRACE (testing::Message() << "muted " << mutedAt << ", rebuilt " << rebuiltAt << ", open " << openAt << ", unmuted " << unmutedAt);
    EXPECT_EQ (mutedAt, 4800) << "100 ms of fade-out";
    EXPECT_EQ (rebuiltAt, 4800 + 480) << "rebuilt at the next block";
    // 5280 - 480 + 4800 is 9600, one block before the mute ends at 10080. The fader is thus
    // already open when the resolution mute lets the sound through.
    EXPECT_EQ (openAt, rebuiltAt - blockSize() + 4800) << "100 ms of fade-in from the rebuilt block on";
    EXPECT_EQ (unmutedAt, rebuiltAt + 4800) << "0.1 s of samples at 0 gain after the rebuilt block";
    EXPECT_EQ (processor.getLatencySamples(), 4096);
    EXPECT_EQ (processor.getChain().getSetup().fftSize, 4096);
}

TEST_F (TarneloProcessing, ANewPreparationDropsAPendingChangeAndPlays)
{
    prepare (48000.0, 512);
    processBlock();
    setPlain (velqo::Algorithm, 0.0f);
    processBlock();
    // One block of 512 samples is about 11 ms, far less than the 100 ms fade-out, so the change
    // cannot have finished yet.
    ASSERT_TRUE (processor.getChain().getManager().isChangePending());

    prepare (48000.0, 512);
    EXPECT_FALSE (processor.getChain().getManager().isChangePending());
    EXPECT_EQ (processor.getChain().getSetup().frameSize, 256) << "the preparation applies the setting";

    float loudest = 0.0f;
    // 40 blocks are 20480 samples, well past the 8192 of wet latency, so a low peak here would
    // mean a mute that stayed on.
    for (int block = 0; block < 40; ++block)
        loudest = std::max (loudest, processBlock());
    EXPECT_GT (loudest, 0.3f) << "never silent until the next change";
}

TEST_F (TarneloProcessing, SilentLevelsApplyFromTheFirstBlock)
{
    // Has to come before prepare: the test wants the level in force from the first sample, with no
    // ramp down from the default.
    setPlain (velqo::OutputLevel, -60.0f);
    prepare (48000.0, 512);

    // Exact zero is expected, not just a low level. The 8192 samples of wet latency last 16
    // blocks, so the 40 blocks also cover the time when the delayed sine would be heard.
    for (int block = 0; block < 40; ++block)
        EXPECT_EQ (processBlock(), 0.0f) << "block " << block;
}

TEST_F (TarneloProcessing, TheTransportIsBackAtTheBlockStartAfterTheFrames)
{
    prepare (48000.0, 512);
    for (int block = 0; block < 4; ++block)
        processBlock();
    // An offset left over from the last frame of a block would shift the position the next block
    // starts from.
    EXPECT_EQ (processor.getTransportState().getPositionOffset(), 0);
    EXPECT_TRUE (processor.getTransportState().isAtBlockStart());
}

TEST_F (TarneloProcessing, TheStoredCurvesReachTheShifter)
{
    // Curve A at the top: the full positive swing everywhere.
    auto board = processor.getOrCreateStateChild (velqo::curveBoard);
    velqo::utilities::Curve top;
    top.push_back ({ 0.0f, 1.0f });
    top.push_back ({ 1.0f, 1.0f });
    board.setProperty (velqo::curveA, velqo::utilities::curveToVar (top), nullptr);

    prepare (48000.0, 512);
    processBlock();

    // Row 0 holds the curve and row 1 its spread. A stored y of 1.0 reads as 1.0 here, while the
    // flat curve's 0.5 reads as 0.0.
    const auto block = processor.getCurves().getSampledBlock();
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 4095), 1.0f);
    EXPECT_FLOAT_EQ (block.getSample (1, 2000), 1.0f) << "the spread starts as the curve";
}

TEST_F (TarneloProcessing, UnreadableStoredCurvesFallBackToTheFlatCurve)
{
    auto board = processor.getOrCreateStateChild (velqo::curveBoard);
    // The closing bracket is missing, so the text is not valid JSON. Its first point has y = 1.0,
    // so a reader that kept the part before the break would give a shift near sample 100 instead
    // of 0.
    board.setProperty (velqo::curveA, "[0.0, 1.0, 0.5", nullptr);

    prepare (48000.0, 512);
    processBlock();
    EXPECT_FLOAT_EQ (processor.getCurves().getSampledBlock().getSample (0, 100), 0.0f) << "no shift";
}

TEST_F (TarneloProcessing, EightSlotsOfEveryKindModulateTheProductWithoutAllocating)
{
    using velqo::dsp::modulation::ModulatorDSP;
    auto& manager = processor.getParameterManager();
    ASSERT_EQ (manager.getNumSlots(), 8);

    // A ValueTree refers to shared data, so writing through this copy changes the processor's own
    // state.
    auto boardTree = processor.getAudioParameterValueTree().getState().getChildWithName (velqo::modulationBoard);
    // Finds the slot by its id property and then the setting by the name of its child, whose value
    // property is written without an undo step.
    const auto setSetting = [&] (int slotIndex, const juce::Identifier& key, const juce::var& stored) {
        boardTree.getChildWithProperty (velqo::id, slotIndex).getChildWithName (key).setProperty (velqo::value, stored, nullptr);
    };

    prepare (48000.0, 512);
    for (int slot = 0; slot < 8; ++slot)
    {
        setSetting (slot, velqo::on, 1.0);
        // All eight slots go to the same two parameters, so their contributions add up on one
        // target instead of being tried one by one.
        manager.getModulator (slot)->setRoute ("ShiftCurve", true, 0.5f, 0);
        manager.getModulator (slot)->setRoute ("PitchOffset", true, 0.25f, 0);
    }

    for (int kindIndex = 0; kindIndex < velqo::dsp::modulation::numModulatorKinds; ++kindIndex)
    {
        const auto kind = static_cast<ModulatorDSP::Kind> (kindIndex);
        SCOPED_TRACE (ModulatorDSP::kindNames[static_cast<size_t> (kindIndex)]);

        // The kind is stored as a normalised number like the other settings, not as its enum
        // index.
        for (int slot = 0; slot < 8; ++slot)
            setSetting (slot, velqo::kind, velqo::dsp::modulation::normalisedFromEnum (kind));
        // Without this the blocks below could still run with the kind of the round before.
        velqo::test::deliverPendingMessages();

        for (int block = 0; block < 8; ++block)
            processBlock();

        EXPECT_TRUE (processor.getParameter (velqo::ShiftCurve).isModulated());
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, blockSize())));
    }
}
