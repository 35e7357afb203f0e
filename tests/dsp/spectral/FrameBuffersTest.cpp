#include "dsp/spectral/FrameInputBuffer.h"
#include "dsp/spectral/OverlapAddBuffer.h"
#include "dsp/spectral/SpectralProcessingManager.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using velqo::dsp::fd::FrameInputBuffer;
using velqo::dsp::fd::OverlapAddBuffer;
using velqo::dsp::fd::SpectralProcessingManager;

/** A block whose samples count 1, 2, 3 ... from stream position `first` on
    (channel c adds 100000 c), so that any frame tells where it was taken. */
juce::AudioBuffer<float> makeCountingBlock (int numChannels, int numSamples, int first)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (channel, i, static_cast<float> (first + i + 1 + 100000 * channel));

    return block;
}

juce::dsp::AudioBlock<float> blockOf (juce::AudioBuffer<float>& buffer)
{
    return juce::dsp::AudioBlock<float> (buffer);
}

//==============================================================================
/** Input FIFO at 48 kHz, resolution 1: frame 512, FFT 2048, hop 128. */
class InputFifo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.prepare (48000.0, 512, 1, false);
        fifo.resize (512, 2);
        frame.setSize (2, 512);
        fftFrame.setSize (2, 2048);
    }

    struct PassCounts
    {
        int passes = 0;
        int analysed = 0;
        int firstAnalysedPass = -1;
        bool aligned = true;
    };

    /** Pushes one block and reads every frame, analysis frame first, as a product does. */
    PassCounts pushAndReadAll (const juce::AudioBuffer<float>& block)
    {
        PassCounts counts;

        velqo::test::withoutAllocations ([&] {
            fifo.push (block);
            const auto frames = fifo.framesAvailable();

            for (int pass = 0; pass < frames; ++pass)
            {
                const auto analysed = fifo.readFftFrame (blockOf (fftFrame));
                fifo.readFrame (blockOf (frame));

                if (analysed)
                {
                    if (counts.firstAnalysedPass < 0)
                        counts.firstAnalysedPass = pass;

                    ++counts.analysed;

                    // Both frames end on the same input sample, on both channels.
                    counts.aligned = counts.aligned
                                     && fftFrame.getSample (0, 2047) == frame.getSample (0, 511)
                                     && fftFrame.getSample (1, 2047) == frame.getSample (1, 511)
                                     && fftFrame.getSample (0, 1536) == frame.getSample (0, 0);
                }

                ++counts.passes;
            }
        });

        return counts;
    }

    SpectralProcessingManager manager;
    FrameInputBuffer fifo { manager.getSetup() };
    juce::AudioBuffer<float> frame, fftFrame;
};

TEST_F (InputFifo, FirstBlockGivesTheZeroFramesFirstThenAlignedPairs)
{
    EXPECT_EQ (fifo.getFrameFill(), 2048 - 128);

    const auto first = pushAndReadAll (makeCountingBlock (2, 512, 0));
    EXPECT_EQ (first.passes, 16);
    EXPECT_EQ (first.analysed, 4);
    EXPECT_EQ (first.firstAnalysedPass, 12);
    EXPECT_TRUE (first.aligned);
    EXPECT_EQ (frame.getSample (0, 511), 512.0f); // the newest frame ends with the block
    EXPECT_EQ (fifo.framesAvailable(), 0);

    for (int block = 1; block < 6; ++block)
    {
        const auto next = pushAndReadAll (makeCountingBlock (2, 512, 512 * block));
        EXPECT_EQ (next.passes, 4);
        EXPECT_EQ (next.analysed, 4);
        EXPECT_TRUE (next.aligned);
        EXPECT_EQ (frame.getSample (0, 511), static_cast<float> (512 * (block + 1)));
        EXPECT_EQ (fftFrame.getSample (0, 0), static_cast<float> (juce::jmax (0, 512 * (block + 1) - 2047))); // silence before the stream
    }
}

TEST_F (InputFifo, AnalysisFramesStayAlignedWhateverTheBlockSizes)
{
    // A long first block must not pair analysis frames with the zero frames.
    const int sizes[] = { 4096, 1, 64, 511, 8192, 3, 700 };
    int position = 0, analysed = 0, passes = 0;

    fifo.resize (8192, 2);

    for (const auto size : sizes)
        for (int repeat = 0; repeat < 40; ++repeat)
        {
            const auto counts = pushAndReadAll (makeCountingBlock (2, size, position));
            position += size;
            passes += counts.passes;
            analysed += counts.analysed;
            ASSERT_TRUE (counts.aligned) << "block of " << size;
        }

    EXPECT_EQ (passes - analysed, 12); // only the zero frames lack an analysis frame
    // The last frame read ends one hop before the unread samples that are left.
    EXPECT_EQ (frame.getSample (0, 511), static_cast<float> (position - fifo.getFrameFill() - 128 + 512));
}

TEST_F (InputFifo, AnalysisFrameIsOfferedOncePerPassAndFollowsWhenUnread)
{
    fifo.push (makeCountingBlock (2, 4096, 0));

    // A product that never reads analysis frames: the analysis cursor still follows.
    for (int pass = 0; pass < 20; ++pass)
        fifo.readFrame (blockOf (frame));

    ASSERT_GT (fifo.framesAvailable(), 0);
    EXPECT_TRUE (fifo.readFftFrame (blockOf (fftFrame)));
    EXPECT_FALSE (fifo.readFftFrame (blockOf (fftFrame))); // not twice before the synthesis frame
    fifo.readFrame (blockOf (frame));
    EXPECT_EQ (fftFrame.getSample (0, 2047), frame.getSample (0, 511));
}

TEST_F (InputFifo, BlockChannelsMissingFromTheBlockReadAsSilence)
{
    const auto mono = makeCountingBlock (1, 512, 0);
    fifo.push (mono);

    for (int pass = 0; pass < 16; ++pass)
        fifo.readFrame (blockOf (frame));

    EXPECT_EQ (frame.getSample (0, 511), 512.0f);
    EXPECT_EQ (frame.getSample (1, 511), 0.0f);
}

TEST_F (InputFifo, GrowsForALargerPreparationAndNeverShrinks)
{
    EXPECT_EQ (fifo.getCapacity(), 2 * (8192 + 512));
    EXPECT_GE (fifo.getMaxBlockSize(), 8192);

    fifo.resize (16384, 2);
    EXPECT_EQ (fifo.getCapacity(), 2 * (8192 + 16384));
    EXPECT_GE (fifo.getMaxBlockSize(), 16384);

    // Every 16384-sample block is taken whole and read out in full.
    for (int block = 0; block < 4; ++block)
    {
        const auto input = makeCountingBlock (2, 16384, 16384 * block);
        int taken = 0, passes = 0;

        velqo::test::withoutAllocations ([&] {
            taken = fifo.push (input);
            while (fifo.framesAvailable() > 0)
            {
                fifo.readFftFrame (blockOf (fftFrame));
                fifo.readFrame (blockOf (frame));
                ++passes;
            }
        });

        EXPECT_EQ (taken, 16384);
        EXPECT_GE (passes, 16384 / 128);
        EXPECT_EQ (frame.getSample (0, 511), static_cast<float> (16384 * (block + 1)));
    }

    fifo.resize (512, 2);
    EXPECT_EQ (fifo.getCapacity(), 2 * (8192 + 16384));

    fifo.resize (512, 1); // another channel count allocates afresh
    EXPECT_EQ (fifo.getCapacity(), 2 * (8192 + 512));
    EXPECT_EQ (fifo.getNumChannels(), 1);
}

TEST_F (InputFifo, AnOversizedBlockLosesItsEndButNeverWrapsOverUnreadSamples)
{
    const auto capacity = fifo.getCapacity();
    const auto block = makeCountingBlock (2, capacity + 1000, 0);

    int taken = 0;
    velqo::test::withoutAllocations ([&] { taken = fifo.push (block); });

    // 2048 - 128 samples were waiting; the analysis frame needs 1536 more behind the read cursor.
    EXPECT_EQ (taken, capacity - 1 - (2048 - 128) - 1536);
    EXPECT_EQ (fifo.getFrameFill(), 2048 - 128 + taken);

    // The newest complete frame holds the last samples taken, in order.
    const auto frames = fifo.framesAvailable();
    for (int pass = 0; pass < frames; ++pass)
        fifo.readFrame (blockOf (frame));

    EXPECT_EQ (frame.getSample (0, 511) - frame.getSample (0, 0), 511.0f);
    EXPECT_LE (frame.getSample (0, 511), static_cast<float> (taken));
}

TEST_F (InputFifo, ResetForANewSetupOnlyMovesCursors)
{
    fifo.push (makeCountingBlock (2, 512, 0));
    const auto capacity = fifo.getCapacity();

    manager.setupByResolution (48000.0, 2, false); // frame 1024, FFT 4096, hop 256
    velqo::test::withoutAllocations ([&] { fifo.reset(); });

    EXPECT_EQ (fifo.getCapacity(), capacity);
    EXPECT_EQ (fifo.getFrameFill(), 4096 - 256);
    EXPECT_EQ (fifo.framesAvailable(), (256 + 4096 - 256 - 1024) / 256);
}

TEST (InputFifoBeforePreparation, IsInertAndSafe)
{
    SpectralProcessingManager manager;
    FrameInputBuffer fifo { manager.getSetup() };
    juce::AudioBuffer<float> block (2, 64), frame (2, 64);
    block.clear();

    EXPECT_EQ (fifo.push (block), 0);
    EXPECT_EQ (fifo.framesAvailable(), 0);
    EXPECT_FALSE (fifo.readFftFrame (blockOf (frame)));
}

//==============================================================================
class OutputFifo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.prepare (48000.0, 512, 1, false);
        fifo.resize (512, 2);

        ones.setSize (2, 512);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (ones.getWritePointer (channel), 1.0f, 512);
    }

    SpectralProcessingManager manager;
    OverlapAddBuffer fifo { manager.getSetup() };
    juce::AudioBuffer<float> ones;
};

TEST_F (OutputFifo, GainUndoesHannSquaredOverlap)
{
    EXPECT_FLOAT_EQ (fifo.getGain(), 16.0f / 24.0f);

    for (const auto overlap : { 8, 16 })
    {
        manager.setupBySize (48000.0, 4096, overlap);
        fifo.resetWithGain();
        EXPECT_FLOAT_EQ (fifo.getGain(), 16.0f / (6.0f * static_cast<float> (overlap)));
    }
}

TEST_F (OutputFifo, FramesLandFromOneHopOnAndOverlapAdd)
{
    juce::AudioBuffer<float> out (2, 128 + 640);

    velqo::test::withoutAllocations ([&] {
        fifo.addFrame (juce::dsp::AudioBlock<const float> (ones));
        fifo.addFrame (juce::dsp::AudioBlock<const float> (ones));
        EXPECT_EQ (fifo.getAvailable(), 3 * 128);
        fifo.readBlock (out);
    });

    const auto gain = fifo.getGain();
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_EQ (out.getSample (1, 127), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 128), gain);      // first frame alone
    EXPECT_FLOAT_EQ (out.getSample (0, 256), 2.0f * gain); // both frames
    EXPECT_FLOAT_EQ (out.getSample (1, 383), 2.0f * gain);

    // Only what was finished is read; the rest of the block, which held input, is silence.
    EXPECT_EQ (out.getSample (0, 384), 0.0f);
    EXPECT_EQ (out.getSample (1, 767), 0.0f);
    EXPECT_EQ (fifo.getAvailable(), 0);

    // What was read is cleared from the ring: the unfinished tail still holds one frame each.
    fifo.addFrame (juce::dsp::AudioBlock<const float> (ones));
    juce::AudioBuffer<float> next (2, 128);
    fifo.readBlock (next);
    EXPECT_FLOAT_EQ (next.getSample (0, 0), 3.0f * gain);
}

TEST_F (OutputFifo, GrowsForALargerPreparationAndNeverShrinks)
{
    EXPECT_EQ (fifo.getCapacity(), 2 * (8192 + 512));
    fifo.resize (16384, 2);
    EXPECT_EQ (fifo.getCapacity(), 2 * (8192 + 16384));
    EXPECT_GE (fifo.getMaxBlockSize(), 16384);
    fifo.resize (64, 2);
    EXPECT_EQ (fifo.getCapacity(), 2 * (8192 + 16384));
    EXPECT_FLOAT_EQ (fifo.getGain(), 16.0f / 24.0f);
}

TEST_F (OutputFifo, NeverWritesOverSamplesNotYetRead)
{
    // Frames without reads: the write cursor stops short of the read cursor.
    velqo::test::withoutAllocations ([&] {
        for (int i = 0; i < 1000; ++i)
            fifo.addFrame (juce::dsp::AudioBlock<const float> (ones));
    });

    EXPECT_EQ (fifo.getAvailable(), fifo.getCapacity() - 1);

    juce::AudioBuffer<float> out (2, 256);
    fifo.readBlock (out);
    EXPECT_EQ (out.getSample (0, 0), 0.0f); // the first hop was never written
    EXPECT_GT (out.getSample (0, 200), 0.0f);
}
} // namespace
