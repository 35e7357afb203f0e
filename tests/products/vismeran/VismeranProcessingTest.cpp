/*
 * Drives the Vismeran processor through whole blocks of audio and checks what its audio side ends
 * up with: set-up and latency, curve bank, tempo grid, filter targets, and the level of the
 * output. A typical test stores parameters and curves first, then prepares, then runs blocks,
 * because a preparation applies the settings at once, while a change made between blocks goes
 * through a fade. Results are read from the processor's own objects or from the fixture's buffer,
 * which holds the last block processed. Tests that need a moving transport hand the processor the
 * fixture's play head and take it away again before they end.
 */
#include "VismeranTestSupport.h"

#include "common/tempo/BlurCurveValues.h"
#include "common/tempo/NoteValue.h"
#include "core/parameters/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using velqo::dsp::utilities::Fader;
using velqo::test::VismeranFixture;

class VismeranProcessing : public VismeranFixture
{
protected:
    /** The value curve i of the bank holds at x = 0, as the audio side last took it. */
    float bankValue (size_t curve)
    {
        // The bank changes as blocks are processed, so a test that stores a curve must prepare and
        // run a block before it reads this.
        return processor.getCurves().getBank().getCurrentCurve (curve).front().y;
    }

    // Turns a note index into seconds at the tempo, then into the height on the curve for those
    // seconds. Index 13, a quarter, at 120 BPM gives 0.5 s. The expected values so go through the
    // same conversion as the stored notes.
    float noteValueAt (int noteIndex, double bpm)
    {
        const auto seconds = velqo::utilities::getNoteSeconds (velqo::utilities::getNoteValue (noteIndex), bpm);
        return velqo::blurTimeToCurveValue (seconds, VELQOAudioProcessor::maxBlurTime);
    }

    // Measures the left channel of the block last processed. The buffer must hold at least one
    // sample, since an empty one would divide zero by zero and give NaN.
    double rmsOfBlock() const
    {
        double sum = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += static_cast<double> (buffer.getSample (0, i)) * buffer.getSample (0, i);
        return std::sqrt (sum / buffer.getNumSamples());
    }
};

// One row of the set-up table: the three settings that choose a set-up, then the sizes in samples
// that must come out of them.
struct SetupCase
{
    double sampleRate;
    int algorithm;
    bool lush;
    int frameSize;
    int fftSize;
    int hopSize;
};

class VismeranSetups : public VismeranFixture, public ::testing::WithParamInterface<SetupCase>
{
};

// Regular notes lie three indices apart, and each step of three halves the length: 4 is two bars,
// 7 one bar, 10 a half, 13 a quarter, 16 an eighth. A curve stores a note as its negated index, so
// a quarter is -13.
constexpr int regularQuarter = 13, regularEighth = 16, regularHalf = 10, regularTwoBars = 4;
} // namespace

// The parameters are set before the preparation, so the set-up is chosen directly and no fade has
// to run before the sizes can be read.
TEST_P (VismeranSetups, AlgorithmLushModeAndRateChooseTheSetupAndLatency)
{
    const auto& c = GetParam();
    setPlain (velqo::Algorithm, static_cast<float> (c.algorithm));
    setPlain (velqo::LushMode, c.lush ? 1.0f : 0.0f);
    prepare (c.sampleRate, 512);

    const auto& setup = processor.getChain().getSetup();
    EXPECT_EQ (setup.frameSize, c.frameSize);
    EXPECT_EQ (setup.fftSize, c.fftSize);
    EXPECT_EQ (setup.hopSize, c.hopSize);
    EXPECT_EQ (setup.isResolutionMode, ! c.lush);
    EXPECT_EQ (processor.isLush(), c.lush);
    // The latency follows the FFT size and not the frame size: the first row has frames of 512
    // samples but reports 2048. The wet latency stays at 8192 in each row, whatever the set-up.
    EXPECT_EQ (processor.getLatencySamples(), c.fftSize);
    EXPECT_EQ (processor.getWetLatencySamples(), 8192);
    // The frame length in milliseconds is also taken from the FFT size: 2048 samples at 44.1 kHz
    // give about 46.4 ms.
    EXPECT_NEAR (processor.getFrameLengthMs(), c.fftSize * 1000.0 / c.sampleRate, 1.0e-3);
    EXPECT_NEAR (processor.getHopLengthMs(), c.hopSize * 1000.0 / c.sampleRate, 1.0e-3);

    // Twenty blocks of 512 are 10240 samples, more than the longest FFT of 8192, so even that
    // set-up has worked on a full frame of noise.
    for (int block = 0; block < 20; ++block)
        EXPECT_TRUE (std::isfinite (processNoise())) << "block " << block;
}

// Without Lush the FFT is four times the frame and the hop a quarter of it; with Lush the frame
// fills the FFT and the hop is an eighth. At 96 kHz the sizes double, as Algorithm 1 shows with
// 512 and 1024. The two Lush rows below 96 kHz have Algorithm 0 and 2 and yet the same sizes.
INSTANTIATE_TEST_SUITE_P (Table, VismeranSetups,
                          ::testing::Values (SetupCase { 44100.0, 1, false, 512, 2048, 128 },
                                             SetupCase { 48000.0, 0, false, 256, 1024, 64 },
                                             SetupCase { 96000.0, 1, false, 1024, 4096, 256 },
                                             SetupCase { 96000.0, 2, false, 2048, 8192, 512 },
                                             SetupCase { 44100.0, 0, true, 4096, 4096, 512 },
                                             SetupCase { 48000.0, 2, true, 4096, 4096, 512 },
                                             SetupCase { 96000.0, 1, true, 8192, 8192, 1024 }));

// Switches Lush on and then off while noise plays. Each change must mute once, rebuild once and
// come back at the old level. The second pass starts from the state the first one leaves, so the
// order of the two matters.
TEST_F (VismeranProcessing, SwitchingLushModeFadesRebuildsAndFadesInEachWay)
{
    setPlain (velqo::DryWet, 1.0f);
    storeFlatCurves (0.25f);
    // A block of 480 samples at 48 kHz is 10 ms, so the 60 blocks watched after a change cover 0.6
    // s.
    prepare (48000.0, 480);
    // The level of the blurred noise, as an rms over the last 50 of 100 blocks.
    const auto levelOver100Blocks = [this] {
        // The first 50 blocks are run but not counted, which gives the blur time to fill after a
        // start or a rebuild. The blocks are equally long, so the root of their mean square is the
        // rms of the whole stretch.
        double sum = 0.0;
        for (int block = 0; block < 100; ++block)
        {
            processNoise();
            if (block >= 50)
                sum += rmsOfBlock() * rmsOfBlock();
        }
        // Silence comes out as -100 dB, the default floor of gainToDecibels, so a dead signal
        // fails the comparisons below with an ordinary number.
        return juce::Decibels::gainToDecibels (std::sqrt (sum / 50.0));
    };

    const auto normalLevel = levelOver100Blocks();
    ASSERT_GT (normalLevel, -20.0) << "a blurred signal before the change";

    const auto& manager = processor.getChain().getManager();
    const auto& mute = processor.getResolutionMute();

    for (const auto lushOn : { true, false })
    {
        SCOPED_TRACE (lushOn ? "Lush on" : "Lush off");
        setPlain (velqo::LushMode, lushOn ? 1.0f : 0.0f);

        // The counters count edges and not blocks: a mute is a step into the muted state, a
        // rebuild is the step from a pending change to none. The -1 stands for gains that have not
        // come back yet.
        int mutes = 0, rebuilds = 0, unmutedAt = -1;
        auto wasMuted = false, wasPending = false;
        for (int block = 0; block < 60; ++block)
        {
            processNoise();
            const auto muted = manager.getFader().getState() == Fader::muted;
            mutes += muted && ! wasMuted ? 1 : 0;
            rebuilds += wasPending && ! manager.isChangePending() ? 1 : 0;
            wasMuted = muted;
            // Updated after the comparisons, so that the next block compares itself with this one.
            // A change has to be seen pending at the end of a block before its end can count as a
            // rebuild.
            wasPending = manager.isChangePending();

            // Looks at the mute counter only once a rebuild has been counted, since a counter that
            // had already run out before the change would otherwise pass for the return of the
            // gains.
            if (unmutedAt < 0 && rebuilds > 0 && mute.getMuteCounter() >= mute.getMuteLength())
                unmutedAt = block;
        }

        EXPECT_EQ (mutes, 1);
        EXPECT_EQ (rebuilds, 1);
        // Fails for -1, when the gains stay down. Block 0 is ruled out too, because the rebuild
        // needs an earlier block in which the change was pending.
        EXPECT_GT (unmutedAt, 0) << "the gains come back";
        EXPECT_EQ (processor.isLush(), lushOn) << "the random-phase stage follows the set-up";
        EXPECT_EQ (processor.getChain().getSetup().isResolutionMode, ! lushOn);
        EXPECT_EQ (processor.getLatencySamples(), lushOn ? 4096 : 2048);
        // The hop is 512 samples in Lush and 128 without it, divided by 48 samples per
        // millisecond: about 10.67 ms and 2.67 ms.
        EXPECT_NEAR (processor.getHopLengthMs(), lushOn ? 512.0 / 48.0 : 128.0 / 48.0, 1.0e-3);

        EXPECT_NEAR (levelOver100Blocks(), normalLevel, 1.5) << "blurring again, at the level of normal mode";
    }
}

TEST_F (VismeranProcessing, ANewPreparationDropsAPendingChangeAndPlays)
{
    // Each case requests a change, then the host prepares again mid-fade.
    const std::pair<velqo::Parameters, float> changes[] { { velqo::Algorithm, 0.0f }, { velqo::LushMode, 1.0f } };

    for (const auto& [parameter, plain] : changes)
    {
        SCOPED_TRACE (velqo::getParameterID (parameter));
        // Puts both settings back first, since the case before leaves its own parameter changed.
        // DryWet at 0 lets the sine through dry, so its peak shows whether the output is open.
        setPlain (velqo::Algorithm, 1.0f);
        setPlain (velqo::LushMode, 0.0f);
        setPlain (velqo::DryWet, 0.0f);
        prepare (48000.0, 512);
        processSine();

        setPlain (parameter, plain);
        // One block makes the processor take up the request but is too short to finish the fade,
        // so the change is still pending when the host prepares again.
        processSine();
        ASSERT_TRUE (processor.getChain().getManager().isChangePending());

        prepare (48000.0, 512);
        EXPECT_FALSE (processor.getChain().getManager().isChangePending());
        EXPECT_EQ (processor.getChain().getManager().getFader().getState(), Fader::open);
        // Algorithm 0 at 48 kHz uses an FFT of 1024 samples, and Lush one of 4096, as in the table
        // of set-ups.
        EXPECT_EQ (processor.getLatencySamples(), parameter == velqo::LushMode ? 4096 : 1024) << "the preparation applies the setting";

        float loudest = 0.0f;
        // Sixty blocks are 30720 samples, well past the longer latency of 4096, so a peak that
        // stays low is not just the delay.
        for (int block = 0; block < 60; ++block)
            loudest = std::max (loudest, processSine());
        EXPECT_GT (loudest, 0.3f) << "never stuck in silence";
    }
}

TEST_F (VismeranProcessing, AFreshInstanceHoldsItsSettingsAndARegularEighthEverywhere)
{
    const std::pair<juce::Identifier, bool> settings[] { { velqo::curveStepEnabled, true }, { velqo::curveGridRegular, true },
                                                          { velqo::curveGridTriplet, false }, { velqo::curveGridDotted, false },
                                                          { velqo::pitchStepping, false } };
    for (const auto& [key, on] : settings)
    {
        const auto node = processor.getOrCreateStateChild (key);
        ASSERT_TRUE (node.isValid()) << key.toString();
        EXPECT_EQ (static_cast<double> (node.getProperty (velqo::value)), on ? 1.0 : 0.0) << key.toString();
    }

    const auto board = processor.getOrCreateStateChild (velqo::curveBoard);
    // A curve is stored as a flat list of x and y in turn: here two points, at x = 0 and x = 1,
    // both on -16, the regular eighth.
    EXPECT_EQ (board.getProperty (velqo::curveA).toString(), "[0.0,-16.0,1.0,-16.0]");
    EXPECT_EQ (board.getProperty (velqo::displayCurve).toString(), "[0.0,-16.0,1.0,-16.0]");

    prepare (44100.0, 512);
    processSilence();
    EXPECT_TRUE (processor.getCurveStepEnabled());
    EXPECT_TRUE (processor.isGridActive());
    EXPECT_FALSE (processor.isLush());
    EXPECT_EQ (processor.getChain().getSetup().resolution, 1);
    EXPECT_FLOAT_EQ (bankValue (0), noteValueAt (regularEighth, 120.0)) << "0.25 s at the fallback tempo";

    // 120 BPM, regular only, 5 s: 0, the sixty-fourth up to two bars, then the top.
    const auto& values = processor.getAudioGridValues();
    // The eight notes double from 0.03125 s to 4 s: 1/64, 1/32, 1/16, 1/8, 1/4, 1/2, one bar and
    // two bars. Four bars would last 8 s and pass the limit of 5 s. With dry and the top that
    // makes ten values.
    ASSERT_EQ (values.size(), 10u);
    EXPECT_EQ (values.front(), 0.0f);
    EXPECT_FLOAT_EQ (values[1], velqo::blurTimeToCurveValue (0.03125, 5.0f));
    EXPECT_FLOAT_EQ (values[8], velqo::blurTimeToCurveValue (4.0, 5.0f));
    EXPECT_EQ (values.back(), 1.0f);
}

TEST_F (VismeranProcessing, TheFirstGridLeavesOutNotesShorterThanTheRealHop)
{
    // Lush at 96 kHz hops 1024 samples (10.7 ms); at 400 BPM a triplet
    // sixty-fourth lasts 6.25 ms and would give no wet signal.
    setPlain (velqo::LushMode, 1.0f);
    setSetting (velqo::curveGridRegular, 0.0);
    setSetting (velqo::curveGridTriplet, 1.0);
    // This test sets no play head, so the grid takes the fallback tempo.
    processor.getTransportState().setFallbackBPM (400.0);
    prepare (96000.0, 512);

    const auto hopSeconds = 1024.0 / 96000.0;
    velqo::utilities::TempoGrid grid;
    velqo::utilities::CurveGrid expected;
    grid.build (400.0, expected, false, true, false, -1.0, false);
    // Converts the note lengths in place to curve heights, bounded by the 5 s limit and the hop.
    // The triplet sixty-fourth of 6.25 ms drops out, the triplet thirty-second of 12.5 ms stays.
    velqo::makeBlurGridValues (expected, 5.0f, hopSeconds);

    const auto& values = processor.getAudioGridValues();
    EXPECT_EQ (values, expected);
    // Dry, the top and at least one note between them; with fewer values the check on the second
    // one would look at the top.
    ASSERT_GE (values.size(), 3u);
    EXPECT_GE (values[1], velqo::blurTimeToCurveValue (hopSeconds, 5.0f)) << "nothing between dry and one hop";
}

// A stored height has three readings: zero or more is a time in seconds, a negative number above
// -27 is a note index, and -27 or lower is the endless top.
TEST_F (VismeranProcessing, StoredCurveHeightsReadAsTimesNotesOrTheEndlessTop)
{
    struct Case
    {
        float stored;
        float expected;
    };

    // The huge negative values must count as the top before they are turned into an index, as a
    // float outside the range of int has no defined conversion. A quarter at 120 BPM lasts 0.5 s,
    // so -13 and 0.5 arrive at the same height by different ways.
    const Case cases[] {
        { -27.0f, 1.0f },
        { -28.0f, 1.0f },
        { -1.0e6f, 1.0f },
        { -std::numeric_limits<float>::max(), 1.0f },
        { -13.0f, noteValueAt (regularQuarter, 120.0) },
        { 0.5f, velqo::blurTimeToCurveValue (0.5, 5.0f) },
        { 0.0f, 0.0f },
    };

    // The grid would move the values; without it they arrive as stored.
    setSetting (velqo::curveGridRegular, 0.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stored " << c.stored);
        storeFlatCurves (c.stored);
        EXPECT_NO_THROW (prepare (48000.0, 512));
        EXPECT_NO_THROW (processSilence());
        EXPECT_FLOAT_EQ (bankValue (0), c.expected);
        EXPECT_FLOAT_EQ (bankValue (3), c.expected);
    }
}

TEST_F (VismeranProcessing, SettingsStoredAsDecimalTextCountAsNumbers)
{
    // Older presets write "1.0" and "0.0"; as text they differ from "1".
    setSetting (velqo::curveStepEnabled, "1.0");
    setSetting (velqo::curveGridRegular, "0.0");
    setSetting (velqo::curveGridTriplet, "1.0");
    setSetting (velqo::curveGridDotted, "0");
    // The messages of the settings are delivered before the flag is forced off; one that arrived
    // later could switch it on and hide what the preparation does.
    velqo::test::deliverPendingMessages();
    // Forced to the wrong value on purpose: the true expected below must then come from the
    // preparation reading the text "1.0".
    processor.setCurveStepEnabled (false);
    prepare (48000.0, 512);

    EXPECT_TRUE (processor.getCurveStepEnabled());
    EXPECT_TRUE (processor.isGridActive());

    velqo::utilities::TempoGrid grid;
    velqo::utilities::CurveGrid expected;
    grid.build (120.0, expected, false, true, false, -1.0, false);
    // The shortest triplet here, a sixty-fourth at 120 BPM, lasts about 20.8 ms, far above the hop
    // given, so no note is left out for being too short.
    velqo::makeBlurGridValues (expected, 5.0f, 64.0 / 48000.0);
    EXPECT_EQ (processor.getAudioGridValues(), expected) << "triplets only";

    // The stepping setting is still "1.0" after this. The grid counts as active only if at least
    // one of regular, triplet and dotted is on as well.
    for (const auto& key : { velqo::curveGridTriplet })
        setSetting (key, "0.0");
    prepare (48000.0, 512);
    EXPECT_FALSE (processor.isGridActive()) << "every grid switch off";
}

TEST_F (VismeranProcessing, ATempoChangeKeepsEveryPointOnItsNote)
{
    processor.setPlayHead (&playHead);
    playHead.playing = true;

    auto board = processor.getOrCreateStateChild (velqo::curveBoard);
    // Writes a flat curve of two points into the board, in the stored form: a negated note index,
    // or -27 for the top.
    const auto store = [&board] (const juce::Identifier& key, float stored) {
        velqo::utilities::Curve curve;
        curve.push_back ({ 0.0f, stored });
        curve.push_back ({ 1.0f, stored });
        board.setProperty (key, velqo::utilities::curveToVar (curve), nullptr);
    };
    store (velqo::curveA, -static_cast<float> (regularQuarter));
    store (velqo::curveB, -static_cast<float> (regularEighth));
    store (velqo::curveC, -static_cast<float> (regularTwoBars));
    store (velqo::curveD, -27.0f);

    prepare (48000.0, 512);
    for (int block = 0; block < 4; ++block)
        processSilence();
    EXPECT_FLOAT_EQ (bankValue (0), noteValueAt (regularQuarter, 120.0));
    // No change may be reported while the tempo stands still, or the flag in the first step below
    // would prove nothing about the tempo.
    EXPECT_FALSE (processor.consumeGridChanged());

    struct Step
    {
        double bpm;
        float quarter, eighth, twoBars;
    };

    // At 60 BPM two bars (8 s) exceed the limit: the next shorter note that
    // fits, one bar (4 s), takes their place.
    const Step steps[] {
        { 100.0, noteValueAt (regularQuarter, 100.0), noteValueAt (regularEighth, 100.0), noteValueAt (regularTwoBars, 100.0) },
        { 60.0, noteValueAt (regularQuarter, 60.0), noteValueAt (regularEighth, 60.0), velqo::blurTimeToCurveValue (4.0, 5.0f) },
        { 120.0, noteValueAt (regularQuarter, 120.0), noteValueAt (regularEighth, 120.0), noteValueAt (3 * 2 + 1, 120.0) },
    };

    // The steps build on each other. Two bars last 4.8 s at 100 BPM and still fit into 5 s; at 60
    // BPM the point moves to one bar. Back at 120 BPM it stays on one bar, index 7 or 2 s, and
    // does not return to two bars.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (testing::Message() << step.bpm << " BPM");
        playHead.bpm = step.bpm;
        // A single block must be enough for the curves, the grid and the changed flag to follow
        // the new tempo.
        processSilence();

        EXPECT_FLOAT_EQ (bankValue (0), step.quarter);
        EXPECT_FLOAT_EQ (bankValue (1), step.eighth);
        EXPECT_FLOAT_EQ (bankValue (2), step.twoBars);
        EXPECT_EQ (bankValue (3), 1.0f) << "the top stays the top";
        EXPECT_TRUE (processor.consumeGridChanged());

        velqo::utilities::TempoGrid grid;
        velqo::utilities::CurveGrid expected;
        grid.build (step.bpm, expected, true, false, false, 5.0, true);
        velqo::makeBlurGridValues (expected, 5.0f, 128.0 / 48000.0);
        EXPECT_EQ (processor.getAudioGridValues(), expected);
    }

    processor.setPlayHead (nullptr);
}

TEST_F (VismeranProcessing, PlaybackStartingAtZeroMakesEveryBinLatchAgain)
{
    // An endless blur holds whatever its bins latched last.
    setPlain (velqo::DryWet, 1.0f);
    storeFlatCurves (-27.0f);
    processor.setPlayHead (&playHead);
    prepare (48000.0, 512);

    // The silent block with the transport stopped lets the processor see the stop. The lambda then
    // only sets up the play head: the start itself is seen by the next block the test runs.
    const auto startAtZero = [this] {
        playHead.playing = false;
        processSilence();
        playHead.timeInSamples = 0;
        playHead.playing = true;
    };

    for (int block = 0; block < 40; ++block)
        processNoise();
    startAtZero();
    for (int block = 0; block < 40; ++block)
        processNoise();

    // The noise latched at the start is held through the silence.
    double held = 0.0;
    // The level is overwritten block by block, so the check sees the last of 100 silent blocks,
    // about a second after the noise ended.
    for (int block = 0; block < 100; ++block)
    {
        processSilence();
        held = rmsOfBlock();
    }
    EXPECT_GT (held, 1.0e-3) << "held";

    // The same start again, this time with silence at the input, so the bins latch silence in
    // place of the noise.
    startAtZero();
    double after = 1.0;
    for (int block = 0; block < 40; ++block)
    {
        processSilence();
        after = rmsOfBlock();
    }
    // Below -80 dB: the held noise was about -10 dB.
    EXPECT_LT (after, 1.0e-4) << "the start latched the silence";

    processor.setPlayHead (nullptr);
}

// The transport is neither stopped nor moved back after the noise is held, so the loss of that
// noise must come from the bypass and not from a new start at zero.
TEST_F (VismeranProcessing, ABypassResetsTheBlurHistoryOnce)
{
    setPlain (velqo::DryWet, 1.0f);
    storeFlatCurves (-27.0f);
    processor.setPlayHead (&playHead);
    prepare (48000.0, 512);

    for (int block = 0; block < 40; ++block)
        processNoise();
    playHead.playing = true;
    for (int block = 0; block < 40; ++block)
        processNoise();
    for (int block = 0; block < 40; ++block)
        processSilence();
    // Without a held signal here, the low level at the end would prove nothing.
    ASSERT_GT (rmsOfBlock(), 1.0e-3) << "held";

    auto* bypass = processor.getBypassParameter();
    bypass->setValueNotifyingHost (1.0f);
    for (int block = 0; block < 60; ++block)
        processSilence();
    bypass->setValueNotifyingHost (0.0f);

    for (int block = 0; block < 40; ++block)
        processSilence();
    // Below -80 dB: the held noise was about -10 dB.
    EXPECT_LT (rmsOfBlock(), 1.0e-4) << "the bins latched the silence after the bypass";

    processor.setPlayHead (nullptr);
}

TEST_F (VismeranProcessing, ADryCurveSilencesTheWetPath)
{
    setPlain (velqo::DryWet, 1.0f);
    storeFlatCurves (0.0f);
    prepare (48000.0, 512);

    // DryWet at 1 removes the dry signal and a curve at 0 the wet one, so noise at the input must
    // give exact zeros, not just a low level.
    for (int block = 0; block < 60; ++block)
        EXPECT_EQ (processNoise(), 0.0f) << "block " << block;

    const auto& blur = processor.getBlur();
    for (int k = 0; k < blur.getNumBins(); ++k)
        ASSERT_EQ (blur.getDryMask (0)[k], 0.0f) << "bin " << k;
}

TEST_F (VismeranProcessing, TheFilterControlsSetTheSectionTargets)
{
    setPlain (velqo::LowPass, 0.5f);
    setPlain (velqo::HighPass, 0.25f);
    prepare (48000.0, 512);
    processSilence();

    using velqo::dsp::OnePoleFilter;
    // Builds the expected coefficient as the control does: control to cutoff, cutoff to
    // coefficient. The test compares the targets of the sections, which do not depend on how far
    // the smoothing has come.
    const auto low = OnePoleFilter::coefficientForCutoff (OnePoleFilter::cutoffForControl (0.5f, 48000.0), 48000.0);
    const auto high = OnePoleFilter::coefficientForCutoff (OnePoleFilter::cutoffForControl (0.25f, 48000.0), 48000.0);
    for (int channel = 0; channel < 2; ++channel)
        for (int section = 0; section < OnePoleFilter::numSections; ++section)
        {
            EXPECT_EQ (processor.getLowPass (channel).getSection (section).target, low);
            EXPECT_EQ (processor.getHighPass (channel).getSection (section).target, high);
        }

    // The control moves the cutoff by ratio from 20 Hz to half the sample rate. Halfway lies their
    // geometric mean, 20 x sqrt(1200), about 693 Hz.
    EXPECT_NEAR (OnePoleFilter::cutoffForControl (0.5f, 48000.0), 20.0 * std::sqrt (24000.0 / 20.0), 1.0e-9);
    EXPECT_EQ (OnePoleFilter::cutoffForControl (1.0f, 48000.0), 24000.0);
    EXPECT_EQ (OnePoleFilter::cutoffForControl (0.0f, 48000.0), 20.0);
}

// Up to 1/3 the input passes unchanged. Above it, with u = |x| - 1/3, the output is u - u^3 / 3 +
// 1/3, which reaches 1 at x = 4/3 with a slope of zero and stays there. Negative input mirrors
// this.
TEST (VismeranOutputStage, TheSoftClipFollowsItsCubicKnee)
{
    const std::pair<float, float> cases[] {
        { 0.0f, 0.0f },
        { 0.3f, 0.3f },
        { 0.5f, (0.5f - 1.0f / 3.0f) - std::pow (0.5f - 1.0f / 3.0f, 3.0f) / 3.0f + 1.0f / 3.0f },
        { -0.5f, -((0.5f - 1.0f / 3.0f) - std::pow (0.5f - 1.0f / 3.0f, 3.0f) / 3.0f + 1.0f / 3.0f) },
        { 4.0f / 3.0f, 1.0f },
        { 2.0f, 1.0f },
        { -2.0f, -1.0f },
    };

    for (const auto& [in, out] : cases)
        EXPECT_NEAR (VELQOAudioProcessor::clipSoftly (in), out, 1.0e-6f) << "x = " << in;

    // A plain number beside the formula: u = 0.16667 loses 0.00154, and with the 1/3 added back
    // 0.49846 remains.
    EXPECT_NEAR (VELQOAudioProcessor::clipSoftly (0.5f), 0.49846f, 1.0e-5f);
}


TEST_F (VismeranProcessing, PointTextsAndStoredValuesComeFromTheMessageThreadsOwnGrid)
{
    prepare (48000.0, 512);
    processSilence();

    const auto eighth = noteValueAt (regularEighth, 120.0);
    // The text has the value on the part after the first line break; if there were no break, the
    // result would be empty and the comparisons would fail.
    const auto textOf = [this] (float y) {
        juce::String text;
        processor.formatCurvePointTextBlur ({ 0.0f, y }, text);
        return text.fromFirstOccurrenceOf ("\n", false, false);
    };
    EXPECT_EQ (textOf (1.0f), "Infinite");
    EXPECT_EQ (textOf (0.0f), "Dry");
    EXPECT_EQ (textOf (eighth), "Regular Eighth");

    // The way into storage and back: the height of an eighth becomes -16, the top becomes -27, and
    // -16 gives the same height again at the same tempo.
    EXPECT_EQ (processor.curveValueToStored (eighth), -static_cast<float> (regularEighth));
    EXPECT_EQ (processor.curveValueToStored (1.0f), -27.0f);
    EXPECT_FLOAT_EQ (processor.storedToCurveValue (-static_cast<float> (regularEighth)), eighth);
}
