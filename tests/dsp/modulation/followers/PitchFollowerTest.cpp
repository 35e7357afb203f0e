/*
 * Checks how the pitch follower turns an analysis frame into a position on its logarithmic pitch
 * scale. Sines and harmonic tones go through a real analyser, while hand-made spectra with a few
 * known bins pin down the search range, the salience threshold and the choice between candidates.
 * The fixture holds one follower, so consecutive measurements share its last chosen bin and their
 * order matters; a test that wants no history builds a new fixture. The last test runs a whole
 * block and reads the pitch back from the envelope.
 */
#include "dsp/modulation/followers/PitchFollower.h"

#include "dsp/modulation/followers/FeatureMaths.h"

#include "FollowerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

using namespace velqo::dsp::modulation;
using velqo::test::AnalysedSignal;
using velqo::test::BlockTransport;
using velqo::test::HandMadeFrame;
using velqo::test::makeModulatorTree;
using View = juce::dsp::AudioBlock<const float>;

namespace
{
/** The frequency a pitch feature stands for: 80 Hz at 0, 2 kHz at 1, logarithmic. */
double frequencyOfFeature (float feature)
{
    // The base is 2000 / 80 = 25, so a feature of 0.5 gives 80 x 5 = 400 Hz.
    return 80.0 * std::pow (25.0, static_cast<double> (feature));
}

// Inverse of frequencyOfFeature, without limits: below 80 Hz it turns negative, where the follower
// stops at 0. The frequency must be positive.
float featureOfFrequency (double frequency)
{
    return static_cast<float> (std::log (frequency / 80.0) / std::log (25.0));
}

// One follower with its transport and a reusable frame at a single sample rate. Nothing resets the
// follower between calls, so each measurement starts from the bin chosen by the one before.
class PitchFixture
{
public:
    explicit PitchFixture (double rate) : sampleRate (rate), blocks (rate, 512) {}

    float measure (const View& view)
    {
        // -1 lies outside the scale, so a result that was never written cannot pass for a pitch or
        // for the 0 of no pitch.
        float feature = -1.0f;
        velqo::test::withoutAllocations ([&] { feature = pitch.extractFeature (blocks.transport, view); });
        return feature;
    }

    float measureBins (std::initializer_list<std::pair<int, float>> bins)
    {
        // Clearing removes the bins of the previous call from the frame; the follower's memory of
        // its last bin stays.
        frame.clear().setMagnitudes (bins);
        return measure (frame.view());
    }

    /** The frequency of an exact bin position at this sample rate. */
    double binFrequency (double position) const { return position * sampleRate / 1024.0; }

    const double sampleRate;
    BlockTransport blocks;
    PitchFollower pitch { makeModulatorTree() };
    HandMadeFrame frame;
};

// Signed distance: positive when a is the higher frequency, 12 for an octave.
double semitonesBetween (double a, double b)
{
    return 12.0 * std::log2 (a / b);
}
} // namespace

//==============================================================================
struct SineCase
{
    double sampleRate;
    double frequency;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SineCase.
void PrintTo (const SineCase& c, std::ostream* os)
{
    *os << c.frequency << " Hz at " << c.sampleRate << " Hz";
}

class PitchOfSines : public ::testing::TestWithParam<SineCase>
{
};

TEST_P (PitchOfSines, IsFoundWithinAQuarterOfABin)
{
    const auto& c = GetParam();
    PitchFixture fixture (c.sampleRate);
    AnalysedSignal signal (c.sampleRate);

    // A few blocks of a continuing sine: the tracker stays on it.
    for (int block = 0; block < 4; ++block)
    {
        // Starting at block * 1024 continues the phase where the previous block ended. From the
        // second block on the follower also has a last bin to stay near.
        const auto feature = fixture.measure (signal.sine (c.frequency, 0.5, block * 1024));
        const auto found = frequencyOfFeature (feature);
        const auto binWidth = c.sampleRate / 1024.0;

        // A quarter of a bin is 11.7 Hz at 48 kHz and 10.8 Hz at 44.1 kHz, so the estimate has to
        // interpolate between bins.
        EXPECT_NEAR (found, c.frequency, 0.25 * binWidth) << "block " << block;
        EXPECT_GT (fixture.pitch.getLastChosenBin(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Sines, PitchOfSines,
                          ::testing::Values (SineCase { 48000.0, 200.0 }, SineCase { 48000.0, 220.0 }, SineCase { 48000.0, 440.0 },
                                             SineCase { 48000.0, 880.0 }, SineCase { 48000.0, 1500.0 }, SineCase { 48000.0, 1950.0 },
                                             SineCase { 44100.0, 250.0 }, SineCase { 44100.0, 330.0 }, SineCase { 44100.0, 1000.0 },
                                             SineCase { 44100.0, 1900.0 }));

// The three sines lie at bin positions 2.35, 2.77 and 3.41, hence the wider tolerance of 23.4 Hz.
// The parameterised suite is registered as Sines/PitchOfSines, which leaves the plain name free
// for this test.
TEST (PitchOfSines, BelowFourBinsTheFrameIsTooShortForMoreThanHalfABin)
{
    // 1024 points give bins of 47 Hz: near the bottom of the range the main
    // lobe covers the second and third harmonic bins of the bin below.
    for (const auto frequency : { 110.0, 130.0, 160.0 })
    {
        // A new follower for each frequency, so that the last bin of one sine cannot influence the
        // next.
        PitchFixture fixture (48000.0);
        AnalysedSignal signal (48000.0);
        const auto found = frequencyOfFeature (fixture.measure (signal.sine (frequency, 0.5)));
        EXPECT_NEAR (found, frequency, 0.5 * 48000.0 / 1024.0) << frequency << " Hz";
    }
}

TEST (PitchOfTones, AHarmonicToneIsFoundAtItsFundamental)
{
    PitchFixture fixture (48000.0);
    AnalysedSignal signal (48000.0);
    const auto f0 = 330.0;
    const auto tone = [&] (double t) {
        const auto phase = juce::MathConstants<double>::twoPi * f0 * t;
        return static_cast<float> (0.3 * std::sin (phase) + 0.25 * std::sin (2.0 * phase) + 0.2 * std::sin (3.0 * phase));
    };

    const auto found = frequencyOfFeature (fixture.measure (signal.analyse (tone)));
    // Half a semitone around 330 Hz is about 320.6 to 339.7 Hz, which excludes the harmonics at
    // 660 and 990 Hz.
    EXPECT_LT (std::abs (semitonesBetween (found, f0)), 0.5);
}

TEST (PitchOfTones, SilenceAndNoSampleRateHaveNoPitch)
{
    PitchFixture fixture (48000.0);
    AnalysedSignal signal (48000.0);
    EXPECT_EQ (fixture.measure (signal.silence()), 0.0f);
    EXPECT_EQ (fixture.pitch.getLastChosenBin(), 0);

    // This transport never gets a prepare call, so it has no sample rate to turn bins into
    // frequencies. The view holds a clear sine, so the 0 does not come from silence.
    velqo::utilities::TransportState unprepared;
    PitchFollower pitch (makeModulatorTree());
    const auto view = signal.sine (440.0);
    EXPECT_EQ (pitch.extractFeature (unprepared, view), 0.0f);
}

//==============================================================================
TEST (PitchScale, RunsLogarithmicallyFrom80HzTo2kHz)
{
    PitchFixture fixture (48000.0);

    // An isolated bin: no neighbours, so no interpolation offset.
    EXPECT_NEAR (fixture.measureBins ({ { 10, 1.0f } }), featureOfFrequency (fixture.binFrequency (10.0)), 1.0e-5f);
    EXPECT_EQ (fixture.pitch.getLastChosenBin(), 10);

    EXPECT_NEAR (featureOfFrequency (220.0), 0.314f, 0.001f);

    // Bin 1 at 48 kHz is 46.9 Hz: below the scale.
    PitchFixture low (48000.0);
    // Feature 0 alone is ambiguous: it means either no pitch or one at or below 80 Hz. The chosen
    // bin tells them apart. A new fixture is used because a jump from bin 10 would drop out.
    EXPECT_EQ (low.measureBins ({ { 1, 1.0f } }), 0.0f);
    EXPECT_EQ (low.pitch.getLastChosenBin(), 1) << "a pitch, but below 80 Hz";

    // Bin 47 at 44.1 kHz is 2024 Hz: above the scale.
    PitchFixture high (44100.0);
    EXPECT_EQ (high.measureBins ({ { 47, 1.0f } }), 1.0f);
}

struct SearchRangeCase
{
    double sampleRate;
    int bin;
    bool found;
};

void PrintTo (const SearchRangeCase& c, std::ostream* os)
{
    *os << "bin " << c.bin << " at " << c.sampleRate << " Hz";
}

class PitchSearchRange : public ::testing::TestWithParam<SearchRangeCase>
{
};

TEST_P (PitchSearchRange, CoversTheBinsFrom80HzTo2kHz)
{
    const auto& c = GetParam();
    PitchFixture fixture (c.sampleRate);
    fixture.measureBins ({ { c.bin, 1.0f } });
    // A bin outside the range leaves the frame without candidates, and the chosen bin then reads
    // 0.
    EXPECT_EQ (fixture.pitch.getLastChosenBin(), c.found ? c.bin : 0);
}

// Bins 1..43 at 48 kHz and 1..47 at 44.1 kHz; the range is kept off bin 0 at high
// rates and below the last bin at low ones.
INSTANTIATE_TEST_SUITE_P (Bins, PitchSearchRange,
                          ::testing::Values (SearchRangeCase { 48000.0, 43, true }, SearchRangeCase { 48000.0, 47, false },
                                             SearchRangeCase { 44100.0, 47, true }, SearchRangeCase { 44100.0, 1, true },
                                             SearchRangeCase { 48000.0, 0, false }, SearchRangeCase { 96000.0, 1, true },
                                             SearchRangeCase { 96000.0, 0, false }, SearchRangeCase { 3000.0, 509, true }));

//==============================================================================
TEST (PitchSalience, MustBeAboveTheThreshold)
{
    // Bin 10 against four times its power elsewhere (bin 200 is no harmonic of a
    // bin in range): salience exactly 0.25.
    PitchFixture fixture (48000.0);
    // The power ratio is 1 / 2² = 0.25, and a salience equal to the threshold is still refused.
    EXPECT_EQ (fixture.measureBins ({ { 10, 1.0f }, { 200, 2.0f } }), 0.0f);
    EXPECT_EQ (fixture.pitch.getLastChosenBin(), 0);

    // Now 1 / 1.99² = 0.2525 passes. The refused frame before it left no last bin, so bin 10 is
    // accepted without a continuity check.
    EXPECT_GT (fixture.measureBins ({ { 10, 1.0f }, { 200, 1.99f } }), 0.0f);
    EXPECT_EQ (fixture.pitch.getLastChosenBin(), 10);
}

TEST (PitchSalience, APureToneIsNotTakenForItsSubharmonic)
{
    // Bins 5 and 10 and bins 3 and 9 hold nothing of their own; they must not
    // claim the tone at their second or third harmonic.
    for (const auto bin : { 10, 9, 12, 30 })
    {
        PitchFixture fixture (48000.0);
        // The half-height neighbours imitate the main lobe of a windowed sine. Being equal, they
        // leave the peak centred on the bin.
        fixture.measureBins ({ { bin - 1, 0.5f }, { bin, 1.0f }, { bin + 1, 0.5f } });
        EXPECT_EQ (fixture.pitch.getLastChosenBin(), bin);
    }
}

TEST (PitchSalience, HarmonicsAddToTheirFundamental)
{
    // Bins 8, 16 and 24 hold a harmonic series; bin 30 alone is louder than bin 8.
    PitchFixture fixture (48000.0);
    // By power alone bin 30 wins with 0.49 against 0.36. Adding bins 16 and 24 with 0.25 each
    // lifts the series to 0.86 in a plain sum.
    fixture.measureBins ({ { 8, 0.6f }, { 16, 0.5f }, { 24, 0.5f }, { 30, 0.7f } });
    EXPECT_EQ (fixture.pitch.getLastChosenBin(), 8);
}

//==============================================================================
struct ContinuityStep
{
    // A vector rather than an initializer_list, because the cases are stored until the tests run
    // and have to own their bins.
    std::vector<std::pair<int, float>> bins;
    int expectedBin; // 0: no pitch
};

struct ContinuityCase
{
    const char* name;
    std::vector<ContinuityStep> steps;
};

void PrintTo (const ContinuityCase& c, std::ostream* os)
{
    *os << c.name;
}

class PitchContinuity : public ::testing::TestWithParam<ContinuityCase>
{
};

// Plays all steps of a sequence through one follower, since each expected bin depends on the step
// before.
TEST_P (PitchContinuity, PrefersCandidatesNearTheLastBin)
{
    PitchFixture fixture (48000.0);
    int step = 0;

    for (const auto& s : GetParam().steps)
    {
        fixture.frame.clear();

        for (const auto& [bin, magnitude] : s.bins)
            fixture.frame.setMagnitude (bin, magnitude);

        const auto feature = fixture.measure (fixture.frame.view());
        EXPECT_EQ (fixture.pitch.getLastChosenBin(), s.expectedBin) << "step " << step;

        if (s.expectedBin == 0)
            EXPECT_EQ (feature, 0.0f) << "step " << step;
        else
            EXPECT_GT (feature, 0.0f) << "step " << step;

        ++step;
    }
}

// Candidates have to pass the salience threshold and, once there is a last bin, lie next to it. In
// the third-candidate case bin 11 has 0.49 / (1 + 0.81) = 0.27 and is taken over two louder ones.
// With magnitude 0.6 it has 0.36 / 1.81 = 0.20 and falls out; bins 25 and 31 are too far from 10,
// so the frame has no pitch. A frame without pitch also clears the last bin, which is why bin 13
// is found on its second try.
INSTANTIATE_TEST_SUITE_P (
    Sequences, PitchContinuity,
    ::testing::Values (
        ContinuityCase { "stepOfOneBinIsFollowed", { { { { 10, 1.0f } }, 10 }, { { { 11, 1.0f } }, 11 }, { { { 12, 1.0f } }, 12 } } },
        ContinuityCase { "jumpOfTwoBinsDropsOutThenRestarts", { { { { 10, 1.0f } }, 10 }, { { { 13, 1.0f } }, 0 }, { { { 13, 1.0f } }, 13 } } },
        ContinuityCase { "secondCandidateNearTheLastBin",
                         { { { { 10, 1.0f } }, 10 }, { { { 25, 1.0f }, { 11, 0.8f } }, 11 } } },
        ContinuityCase { "thirdCandidateNearTheLastBin",
                         { { { { 10, 1.0f } }, 10 }, { { { 25, 1.0f }, { 31, 0.9f }, { 11, 0.7f } }, 11 } } },
        ContinuityCase { "candidatesBelowTheThresholdDoNotCount",
                         { { { { 10, 1.0f } }, 10 }, { { { 25, 1.0f }, { 31, 0.9f }, { 11, 0.6f } }, 0 } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (PitchThroughTheFollower, ASineMovesTheEnvelopeToItsPitch)
{
    const BlockTransport blocks (48000.0, 48000); // a second per block: the envelope jumps
    PitchFollower pitch (makeModulatorTree());
    pitch.setAttack (0.0f);
    pitch.setLearnEnabled (false);
    AnalysedSignal signal (48000.0);

    velqo::test::processWithoutAllocations (pitch, blocks.transport, AnalysisFrame { signal.sine (440.0, 0.5), true });
    // 440 Hz is feature 0.53, published as 2 x 0.53 - 1 = 0.06 and mapped back by envelopeOf. The
    // 12 Hz allowed are about a quarter of a bin.
    EXPECT_NEAR (frequencyOfFeature (velqo::test::envelopeOf (pitch)), 440.0, 12.0);
}
