/*
 * Checks how the manager turns a sample rate plus either a resolution or a size and overlap into
 * one consistent setup, and how it replaces that setup while audio runs. A running change goes
 * through the fader: the request starts a fade-out, the next block after the mute installs the new
 * setup and calls the listener, and a fade-in follows. The fixture feeds a constant 1.0, so an
 * output sample equals the gain applied to it. The last tests drive the fader directly and check
 * its ramps and its position across block boundaries.
 */
#include "dsp/spectral/SpectralProcessingManager.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace
{
using velqo::dsp::fd::SpectralProcessingManager;
using velqo::dsp::utilities::Fader;

//==============================================================================
struct ResolutionCase
{
    double sampleRate;
    int resolution;
    // The three sizes are tied: fftSize is 4 * frameSize and hopSize is frameSize / 4. A new row
    // has to keep both ratios, as the test expects overlaps of 4 and 16 for each row.
    int frameSize;
    int fftSize;
    int hopSize;
};

// GoogleTest prints a failing case's parameter through this operator; without it the message would
// show the raw bytes of the struct.
std::ostream& operator<< (std::ostream& stream, const ResolutionCase& c)
{
    return stream << c.sampleRate << " Hz, resolution " << c.resolution;
}

class ResolutionTable : public ::testing::TestWithParam<ResolutionCase>
{
};

TEST_P (ResolutionTable, SelectsTheSizesForTheRate)
{
    const auto& c = GetParam();
    SpectralProcessingManager manager;
    manager.prepare (c.sampleRate, 512, c.resolution, false);

    const auto& setup = manager.getSetup();
    EXPECT_TRUE (setup.isResolutionMode);
    EXPECT_EQ (setup.resolution, c.resolution);
    EXPECT_EQ (setup.frameSize, c.frameSize);
    EXPECT_EQ (setup.fftSize, c.fftSize);
    EXPECT_EQ (setup.hopSize, c.hopSize);
    // Both frames advance by the same hop, which links the overlaps to the sizes. At 48 kHz and
    // resolution 1 that is 512 / 128 = 4 for the synthesis frame and 2048 / 128 = 16 for the
    // analysis frame.
    EXPECT_EQ (setup.frameOverlap, 4);
    EXPECT_EQ (setup.fftOverlap, 16);
    EXPECT_EQ (setup.fftHopRatio, 16);
    // Half the size, so a frame of 512 has 256 bins here. A real transform of N samples yields N /
    // 2 + 1 bins, one more than this count.
    EXPECT_EQ (setup.frameBins, c.frameSize / 2);
    EXPECT_EQ (setup.fftBins, c.fftSize / 2);
    EXPECT_DOUBLE_EQ (setup.nyquist, c.sampleRate / 2.0);
    EXPECT_FLOAT_EQ (setup.frameRate, static_cast<float> (c.sampleRate / c.hopSize));
}

// The rows pin the edges of the rate bands: 48000 still uses the sizes of 44100, while 48001
// already doubles them. At resolution 2, 192000 gets the same sizes as 96000, since doubling again
// would need an analysis frame of 16384, above maxFrameSize.
INSTANTIATE_TEST_SUITE_P (RatesAndResolutions,
                          ResolutionTable,
                          ::testing::Values (ResolutionCase { 44100.0, 0, 256, 1024, 64 },
                                             ResolutionCase { 44100.0, 1, 512, 2048, 128 },
                                             ResolutionCase { 44100.0, 2, 1024, 4096, 256 },
                                             ResolutionCase { 48000.0, 0, 256, 1024, 64 },
                                             ResolutionCase { 48000.0, 1, 512, 2048, 128 },
                                             ResolutionCase { 48000.0, 2, 1024, 4096, 256 },
                                             ResolutionCase { 48001.0, 1, 1024, 4096, 256 },
                                             ResolutionCase { 88200.0, 0, 512, 2048, 128 },
                                             ResolutionCase { 96000.0, 0, 512, 2048, 128 },
                                             ResolutionCase { 96000.0, 1, 1024, 4096, 256 },
                                             ResolutionCase { 96000.0, 2, 2048, 8192, 512 },
                                             ResolutionCase { 192000.0, 2, 2048, 8192, 512 }));

// The limits, the mode and the overlaps can be read before any preparation, but fftSize and
// hopSize are still 0. Code that divides by the hop therefore has to wait until a setup exists.
TEST (SpectralSetup, DefaultsBeforePreparation)
{
    SpectralProcessingManager manager;
    const auto& setup = manager.getSetup();

    EXPECT_TRUE (setup.isResolutionMode);
    EXPECT_EQ (setup.resolution, 1);
    EXPECT_FALSE (setup.resolutionFlag);
    EXPECT_EQ (setup.minFrameSize, 256);
    EXPECT_EQ (setup.maxFrameSize, 8192);
    EXPECT_EQ (setup.minOverlap, 4);
    EXPECT_EQ (setup.maxOverlap, 16);
    // The bin limits are half the size limits: 256 / 2 = 128 and 8192 / 2 = 4096.
    EXPECT_EQ (setup.minBins, 128);
    EXPECT_EQ (setup.maxFrameBins, 4096);
    EXPECT_EQ (setup.maxFftBins, 4096);
    EXPECT_EQ (setup.fftSize, 0);
    EXPECT_EQ (setup.hopSize, 0);
    EXPECT_EQ (setup.frameOverlap, 4);
    EXPECT_EQ (setup.fftOverlap, 16);
    EXPECT_FALSE (manager.isChangePending());
    EXPECT_TRUE (manager.isResolutionModeRequested());
    EXPECT_EQ (manager.getFader().getState(), Fader::open);
}

TEST (SpectralSetup, DerivedValuesAt48kResolution1)
{
    SpectralProcessingManager manager;
    manager.prepare (48000.0, 512, 1, false);
    const auto& setup = manager.getSetup();

    // The bin width belongs to the synthesis frame: 48000 / 512 = 93.75 Hz. The analysis frame of
    // 2048 is finer, with 23.4375 Hz per bin.
    EXPECT_FLOAT_EQ (setup.binWidth, 93.75f);
    EXPECT_FLOAT_EQ (setup.binWidthNormalised, 93.75f / 24000.0f);
    // 1000 / 93.75 = 10.67 gives bin 11, and 1000 / 23.4375 = 42.67 gives bin 43. 20 Hz lies below
    // the first bin of both frames (0.21 and 0.85) yet yields 1, which keeps these indices off the
    // DC bin.
    EXPECT_EQ (setup.frameBin20, 1);
    EXPECT_EQ (setup.frameBin1k, 11);
    EXPECT_EQ (setup.fftBin20, 1);
    EXPECT_EQ (setup.fftBin1k, 43);
    EXPECT_FLOAT_EQ (setup.hopSeconds, 128.0f / 48000.0f);
    EXPECT_FLOAT_EQ (setup.hopMs, 128000.0f / 48000.0f);
    EXPECT_FLOAT_EQ (setup.frameRate, 375.0f);
    // The extremes come from the limits, not from the current setup. The smallest hop is 256 / 16
    // = 16 samples, hence 48000 / 16 = 3000 frames per second; the largest is 8192 / 4 = 2048
    // samples.
    EXPECT_FLOAT_EQ (setup.maxFrameRate, 3000.0f);
    EXPECT_FLOAT_EQ (setup.minFrameRate, 48000.0f / 2048.0f);
    EXPECT_FLOAT_EQ (setup.frameSeconds, 512.0f / 48000.0f);
    EXPECT_FLOAT_EQ (setup.frameBinsFloat, 256.0f);
    EXPECT_FLOAT_EQ (setup.fftBinsFloat, 1024.0f);
    EXPECT_EQ (setup.minHop, 16);
}

// Here the synthesis and analysis frames have the same length, so their bins and overlaps must
// agree and the hop is 4096 / 8 = 512. In resolution mode the bin indices of the two frames differ
// by about a factor of four.
TEST (SpectralSetup, BySizeUsesOneFrameLength)
{
    SpectralProcessingManager manager;
    manager.prepareBySize (44100.0, 512, 4096, 8);
    const auto& setup = manager.getSetup();

    EXPECT_FALSE (setup.isResolutionMode);
    EXPECT_FALSE (manager.isResolutionModeRequested());
    EXPECT_EQ (setup.hopSize, 512);
    EXPECT_EQ (setup.fftHopRatio, 8);
    EXPECT_EQ (setup.frameSize, 4096);
    EXPECT_EQ (setup.fftSize, 4096);
    EXPECT_EQ (setup.frameOverlap, 8);
    EXPECT_EQ (setup.fftOverlap, 8);
    EXPECT_EQ (setup.frameBins, 2048);
    EXPECT_EQ (setup.fftBins, 2048);
    EXPECT_EQ (setup.frameBin1k, setup.fftBin1k);
}

TEST (SpectralSetup, ValuesOutsideTheLimitsNeverLeaveThem)
{
    SpectralProcessingManager manager;

    // The members' buffers hold maxFrameSize: nothing larger may be set up.
    manager.setupBySize (48000.0, 16384, 8);
    // The size is limited before the hop is derived: 8192 / 8 = 1024, where the requested 16384
    // would have given 2048.
    EXPECT_EQ (manager.getSetup().frameSize, 8192);
    EXPECT_EQ (manager.getSetup().hopSize, 1024);

    manager.setupBySize (48000.0, 4096, 0);
    EXPECT_EQ (manager.getSetup().hopSize, 4096); // a hop of at least one frame

    manager.setupBySize (48000.0, 4096, 64);
    EXPECT_EQ (manager.getSetup().hopSize, 256); // overlap limited to 16

    manager.setupBySize (48000.0, 4096, -3);
    // A negative overlap must not lead to a zero or negative hop, because frames would then never
    // advance through the input.
    EXPECT_GE (manager.getSetup().hopSize, 1);

    // Resolution 3 behaves like 2 and -1 like 0, so an index outside 0 to 2 lands on the nearest
    // valid one.
    manager.setupByResolution (96000.0, 3, false);
    EXPECT_EQ (manager.getSetup().frameSize, 2048);
    EXPECT_EQ (manager.getSetup().fftSize, 8192);

    manager.setupByResolution (44100.0, -1, false);
    EXPECT_EQ (manager.getSetup().frameSize, 256);
}

//==============================================================================
/** A prepared manager whose listener records each change, driven block by
    block on a constant signal so that the fades can be read off the output. */
class ResolutionChange : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int fadeLength = 4800;

    void SetUp() override
    {
        manager.prepare (sampleRate, blockSize, 1, false);
        // Reading the setup inside the callback records whether the new sizes are already in force
        // when the listener runs. SpectralTestChain resets its FIFOs at this point and depends on
        // that order.
        manager.onSetupChanged = [this] {
            ++changes;
            fftSizeSeenByListener = manager.getSetup().fftSize;
        };
        buffer.setSize (2, blockSize);
    }

    /** One block through the manager with the FIFOs' part replaced by an identity. */
    void runBlock()
    {
        // The buffer is refilled for each block because processing works in place; otherwise the
        // gains of successive blocks would multiply.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, blockSize);

        // A pending change is installed inside these calls, so the guard covers the switch and the
        // listener as well as the fades.
        velqo::test::withoutAllocations ([&] {
            manager.process (buffer);
            manager.finishBlock (buffer);
        });
        ++blocks;
    }

    /** Runs blocks until the fader is in `state`, at most `limit` blocks. */
    bool runUntil (Fader::State state, int limit = 100)
    {
        // The state is tested after a block has run, so at least one block passes even if the
        // fader is already in `state`. A whole change takes 20 blocks at these settings, well
        // inside the default limit.
        for (int i = 0; i < limit; ++i)
        {
            runBlock();
            if (manager.getFader().getState() == state)
                return true;
        }

        return false;
    }

    SpectralProcessingManager manager;
    juce::AudioBuffer<float> buffer;
    int changes = 0;
    int fftSizeSeenByListener = 0;
    int blocks = 0;
};

TEST_F (ResolutionChange, FadesOutChangesBetweenBlocksAndFadesIn)
{
    velqo::test::withoutAllocations ([&] { manager.requestResolution (2, false); });

    EXPECT_TRUE (manager.isChangePending());
    EXPECT_EQ (manager.getFader().getState(), Fader::fadingOut);
    EXPECT_EQ (manager.getSetup().resolution, 1); // nothing changes before the fade-out

    // Fade-out: 4800 samples = 9 blocks and 192 samples of the tenth.
    float previousEnd = 1.0f;
    for (int i = 0; i < 9; ++i)
    {
        runBlock();
        EXPECT_EQ (manager.getFader().getState(), Fader::fadingOut);
        EXPECT_LE (buffer.getSample (0, blockSize - 1), previousEnd);
        EXPECT_GT (buffer.getSample (0, blockSize - 1), 0.0f); // no block cleared on the way
        previousEnd = buffer.getSample (0, blockSize - 1);
    }

    runBlock();
    EXPECT_EQ (manager.getFader().getState(), Fader::muted);
    // Reaching `muted` does not switch anything yet. The change waits for the start of the next
    // block, so that one block is handled with one setup from beginning to end.
    EXPECT_EQ (changes, 0);
    EXPECT_GT (buffer.getSample (0, 0), 0.0f);
    EXPECT_NEAR (buffer.getSample (0, 191), 0.0f, 1.0e-7f); // the ramp's last value
    EXPECT_EQ (buffer.getSample (1, blockSize - 1), 0.0f); // the block ends at zero

    // The next block starts with the new set-up, the listener call and the first fade-in step.
    runBlock();
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (fftSizeSeenByListener, 4096);
    EXPECT_EQ (manager.getSetup().resolution, 2);
    EXPECT_FALSE (manager.isChangePending());
    EXPECT_EQ (manager.getFader().getState(), Fader::fadingIn);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    // After 512 of 4800 samples the raised cosine has reached about 0.028. The bound of 0.1 leaves
    // room for that and still rules out a jump to full gain.
    EXPECT_GT (buffer.getSample (0, blockSize - 1), 0.0f);
    EXPECT_LT (buffer.getSample (0, blockSize - 1), 0.1f);

    // The fade-in runs 100 ms as well, then the signal passes unchanged.
    ASSERT_TRUE (runUntil (Fader::open));
    // The switch costs no extra block, because the block that installs the new setup is also the
    // first of the fade-in: 10 + 10 = 20.
    EXPECT_EQ (blocks, 20); // ceil (4800 / 512) blocks each way
    runBlock();
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, blockSize - 1), 1.0f);
    EXPECT_EQ (changes, 1);
}

TEST_F (ResolutionChange, RequestsDuringAFadeAreDroppedAndAcceptedAfterIt)
{
    // A request is accepted in the open state and dropped, not queued, in the other three. The
    // caller has to repeat it after the fade-in, and the target cannot move under a fade that is
    // already running.
    manager.requestResolution (2, false);
    runBlock();

    manager.requestResolution (0, false); // during the fade-out
    EXPECT_EQ (manager.getPendingResolution(), 2);

    ASSERT_TRUE (runUntil (Fader::muted));
    manager.requestResolution (0, false); // while muted
    EXPECT_EQ (manager.getPendingResolution(), 2);

    ASSERT_TRUE (runUntil (Fader::fadingIn));
    EXPECT_EQ (manager.getSetup().resolution, 2);
    manager.requestResolution (0, false); // during the fade-in
    EXPECT_FALSE (manager.isChangePending());
    EXPECT_EQ (manager.getFader().getState(), Fader::fadingIn);

    ASSERT_TRUE (runUntil (Fader::open));
    manager.requestResolution (0, false); // repeated once the fade-in is complete
    EXPECT_TRUE (manager.isChangePending());
    EXPECT_EQ (manager.getPendingResolution(), 0);
    EXPECT_EQ (manager.getFader().getState(), Fader::fadingOut);

    ASSERT_TRUE (runUntil (Fader::open));
    EXPECT_EQ (manager.getSetup().resolution, 0);
    EXPECT_EQ (changes, 2);
}

TEST_F (ResolutionChange, TheResolutionInUseChangesNothing)
{
    // Asking for the setup in use must not start a fade, or a host that repeats a parameter value
    // would mute the signal for nothing.
    manager.requestResolution (1, false);
    EXPECT_FALSE (manager.isChangePending());
    EXPECT_EQ (manager.getFader().getState(), Fader::open);

    // The flag is part of the resolution.
    manager.requestResolution (1, true);
    EXPECT_TRUE (manager.isChangePending());
    // The request has already taken the fader out of `open`, so this wait cannot end before both
    // the fade-out and the fade-in are over.
    ASSERT_TRUE (runUntil (Fader::open));
    EXPECT_TRUE (manager.getSetup().resolutionFlag);
    EXPECT_EQ (changes, 1);
}

// A frame of 512 with overlap 4 has the same hop of 128 as resolution 1 at 48 kHz, but the
// analysis frame drops from 2048 to 512. The mode therefore has to take part in comparing a
// request with the setup in use.
TEST_F (ResolutionChange, ModeSwitchesAreNeverIgnored)
{
    // By size with the numbers of the current resolution: still a change of mode.
    manager.requestSize (512, 4);
    EXPECT_TRUE (manager.isChangePending());
    ASSERT_TRUE (runUntil (Fader::open));
    EXPECT_FALSE (manager.getSetup().isResolutionMode);
    EXPECT_EQ (manager.getSetup().frameSize, 512);

    manager.requestSize (512, 4);
    EXPECT_FALSE (manager.isChangePending());

    // And back by resolution with the same numbers as the set-up by size.
    manager.requestResolution (1, false);
    EXPECT_TRUE (manager.isChangePending());
    ASSERT_TRUE (runUntil (Fader::open));
    EXPECT_TRUE (manager.getSetup().isResolutionMode);
    EXPECT_EQ (changes, 2);
}

TEST_F (ResolutionChange, SizeRequestsOutsideTheLimitsDoNotFadeForever)
{
    // The request has to be compared after limiting. Taken raw, 65536 would never equal the 8192
    // in use, and each repetition would start another fade.
    manager.requestSize (65536, 64);
    ASSERT_TRUE (runUntil (Fader::open));
    EXPECT_EQ (manager.getSetup().frameSize, 8192);

    // The same request again names the set-up in use.
    manager.requestSize (65536, 64);
    EXPECT_FALSE (manager.isChangePending());
}

TEST_F (ResolutionChange, PreparationSupersedesAnInterruptedChange)
{
    manager.requestResolution (2, false);
    runBlock();

    // The host stops and prepares again while the fade-out runs.
    manager.prepare (sampleRate, blockSize, 2, false);

    // The position has to return to 0 together with the state, or the next fade would begin
    // partway along its ramp.
    EXPECT_EQ (manager.getFader().getState(), Fader::open);
    EXPECT_EQ (manager.getFader().getPosition(), 0);
    EXPECT_EQ (manager.getSetup().resolution, 2);
    EXPECT_FALSE (manager.isChangePending()); // else a product would hold its gains at 0

    runBlock();
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (changes, 0); // prepare never calls the listener
}

TEST_F (ResolutionChange, AMissingListenerStillChangesAndFadesIn)
{
    manager.onSetupChanged = nullptr;
    manager.requestResolution (0, false);
    // The empty callback has to be skipped without skipping the change itself: 1024 is the
    // analysis size of resolution 0 at 48 kHz.
    ASSERT_TRUE (runUntil (Fader::fadingIn));
    EXPECT_EQ (manager.getSetup().fftSize, 1024);
    ASSERT_TRUE (runUntil (Fader::open));
}

//==============================================================================
TEST (Fader, RampsAreRaisedCosinesOfTheFadeLength)
{
    Fader fader;
    fader.prepare (48000.0, 512, 100.0);

    ASSERT_EQ (fader.getLength(), 4800);
    EXPECT_EQ (fader.getShape(), Fader::raisedCosine);

    const auto rising = fader.getFadeInRamp();
    const auto falling = fader.getFadeOutRamp();
    ASSERT_EQ (rising.getNumSamples(), 4800u);

    EXPECT_FLOAT_EQ (rising.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (rising.getSample (0, 4799), 1.0f);
    EXPECT_FLOAT_EQ (falling.getSample (0, 0), 1.0f);
    EXPECT_NEAR (falling.getSample (0, 4799), 0.0f, 1.0e-7f);

    // A step of 97 checks 50 points of the curve, from 0 to 4753; the two ends are covered above.
    for (int i = 0; i < 4800; i += 97)
    {
        // Dividing by 4799, the last index, makes the ramp land on its end value instead of
        // stopping one step short of it.
        const auto expected = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * static_cast<float> (i) / 4799.0f);
        EXPECT_NEAR (rising.getSample (0, i), expected, 1.0e-6f);
        EXPECT_NEAR (rising.getSample (0, i) + falling.getSample (0, i), 1.0f, 1.0e-6f);
    }

    // 44.1 kHz: ceil (4410) samples; an odd rate rounds up.
    fader.prepare (44100.0, 64, 100.0);
    EXPECT_EQ (fader.getLength(), 4410);
    // 22050.5 * 0.1 = 2205.05 samples, which becomes 2206, so the fade is never shorter than the
    // requested time.
    fader.prepare (22050.5, 64, 100.0);
    EXPECT_EQ (fader.getLength(), 2206);
}

TEST (Fader, ABlockLongerThanPreparedIsFadedWithoutReadingPastTheRamp)
{
    Fader fader;
    fader.prepare (48000.0, 512, 100.0);

    juce::AudioBuffer<float> block (2, 16384);

    for (const auto state : { Fader::fadingIn, Fader::fadingOut })
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), 1.0f, 16384);

        fader.setState (state);
        // 100 ramp samples remain, 4700 to 4799, while the block has 16384. The ramp therefore
        // ends at index 99, and from index 100 on the final gain has to hold.
        fader.setPosition (4700);

        velqo::test::withoutAllocations ([&] {
            if (state == Fader::fadingIn)
                fader.fadeIn (block);
            else
                fader.fadeOut (block);
        });

        const auto tail = state == Fader::fadingIn ? 1.0f : 0.0f;
        EXPECT_EQ (fader.getState(), state == Fader::fadingIn ? Fader::open : Fader::muted);
        EXPECT_EQ (fader.getPosition(), 0);
        EXPECT_NEAR (block.getSample (0, 0), state == Fader::fadingIn ? fader.getFadeInRamp().getSample (0, 4700) : fader.getFadeOutRamp().getSample (0, 4700), 1.0e-7f);
        EXPECT_EQ (block.getSample (0, 100), tail);
        EXPECT_EQ (block.getSample (1, 16383), tail);
    }
}

TEST (Fader, AFadeSpansBlocksOfAnyLength)
{
    Fader fader;
    fader.prepare (48000.0, 64, 100.0);
    fader.setState (Fader::fadingIn);

    // 4800 samples in uneven blocks: open exactly when the position reaches the length.
    const int lengths[] = { 1, 63, 1000, 3735, 1 };
    // The samples are left unset because the checks look at state and position alone. 4000 is
    // enough for the longest piece, 3735.
    juce::AudioBuffer<float> block (1, 4000);
    int done = 0;

    for (const auto length : lengths)
    {
        // The first four pieces add up to 4799, so the last single sample decides: the fader must
        // still be fading before it and open after it.
        EXPECT_EQ (fader.getState(), Fader::fadingIn);
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 1, 0, length);
        fader.fadeIn (part);
        done += length;
        EXPECT_EQ (fader.getPosition(), done < 4800 ? done : 0);
    }

    EXPECT_EQ (done, 4800);
    EXPECT_EQ (fader.getState(), Fader::open);
}
} // namespace
