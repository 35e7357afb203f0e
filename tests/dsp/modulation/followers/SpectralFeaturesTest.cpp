/*
 * Measures the spectral, level and zero-crossing features and compares them with values worked out
 * by hand. Followers are created by name from a table, so one parameterised test can cover several
 * kinds. Generated signals pass through a real analyser where the behaviour on sound matters, and
 * hand-made magnitudes are used where an exact result is expected. A new follower is built for
 * each measurement by name; tests that compare consecutive blocks keep one follower and depend on
 * the order of calls. The last test runs every kind through the whole follower.
 */
#include "dsp/modulation/followers/AmpFollower.h"
#include "dsp/modulation/followers/FeatureMaths.h"
#include "dsp/modulation/followers/PitchFollower.h"
#include "dsp/modulation/followers/SpectralFeatures.h"
#include "dsp/modulation/followers/ZeroCrossing.h"

#include "FollowerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace velqo::dsp::modulation;
using velqo::test::AnalysedSignal;
using velqo::test::BlockTransport;
using velqo::test::HandMadeFrame;
using velqo::test::makeModulatorTree;
using velqo::utilities::TransportState;
using View = juce::dsp::AudioBlock<const float>;

namespace
{
using Factory = std::function<std::unique_ptr<Follower> (juce::ValueTree)>;

// Wraps the constructor of one follower type as a Factory. The template parameter is that type;
// the struct Kind below is a row of the table and unrelated to it.
template <typename Kind>
Factory make()
{
    return [] (juce::ValueTree tree) { return std::make_unique<Kind> (std::move (tree)); };
}

struct Kind
{
    const char* name;
    Factory factory;
};

// All twelve, in the slot's order.
const Kind allKinds[] = {
    { "AmpFollower", make<AmpFollower>() },
    { "PitchFollower", make<PitchFollower>() },
    { "SpectralBrightness", make<SpectralBrightness>() },
    { "SpectralCentroid", make<SpectralCentroid>() },
    { "SpectralFlatness", make<SpectralFlatness>() },
    { "SpectralFlux", make<SpectralFlux>() },
    { "SpectralIrregularity", make<SpectralIrregularity>() },
    { "SpectralKurtosis", make<SpectralKurtosis>() },
    { "SpectralRolloff", make<SpectralRolloff>() },
    { "SpectralSkewness", make<SpectralSkewness>() },
    { "SpectralSpread", make<SpectralSpread>() },
    { "ZeroCrossing", make<ZeroCrossing>() },
};

// Looks a row up by its exact name. A misspelt name in a test case throws and fails the test
// instead of measuring some other kind. The reference stays valid, since the table lives as long
// as the program.
const Kind& kind (const std::string& name)
{
    for (const auto& k : allKinds)
        if (name == k.name)
            return k;

    throw std::invalid_argument (name);
}

/** One measurement under the allocation guard. */
float measure (Follower& follower, const TransportState& transport, const View& view)
{
    // Outside the expected values, so a result that was never written shows up as a failure.
    float feature = -1.0f;
    velqo::test::withoutAllocations ([&] { feature = follower.extractFeature (transport, view); });
    return feature;
}

// Builds a new follower for every call, so nothing carries over from one measurement to the next.
// A feature that compares with the previous block needs the overload above and a follower kept by
// the caller.
float measure (const std::string& name, double sampleRate, const View& view)
{
    const BlockTransport blocks (sampleRate, 512);
    const auto follower = kind (name).factory (makeModulatorTree());
    return measure (*follower, blocks.transport, view);
}

/** The frequency a feature on the 50 Hz .. 20 kHz logarithmic scale stands for. */
double frequencyOfMappedFeature (float feature)
{
    // The base is 20000 / 50 = 400, so feature 0.5 stands for 50 x 20 = 1000 Hz.
    return 50.0 * std::pow (400.0, static_cast<double> (feature));
}
} // namespace

//==============================================================================
struct SilenceCase
{
    const char* name;
    float expected;
};

void PrintTo (const SilenceCase& c, std::ostream* os)
{
    *os << c.name << " -> " << c.expected;
}

class FeaturesOfSilence : public ::testing::TestWithParam<SilenceCase>
{
};

// Silence would divide by zero in features that weigh bins by magnitude, so each kind has a fixed
// answer. The flatness is 1 because all bins count as the same small floor value and are perfectly
// flat. The kurtosis of 0.5 is an excess of 0 on its (excess + 3) / 6 scale.
TEST_P (FeaturesOfSilence, GiveTheirDefinedValues)
{
    const auto& c = GetParam();
    AnalysedSignal signal (48000.0);
    const BlockTransport blocks (48000.0, 512);
    const auto follower = kind (c.name).factory (makeModulatorTree());

    // Twice: the flux compares with the block before.
    measure (*follower, blocks.transport, signal.silence());
    const auto feature = measure (*follower, blocks.transport, signal.silence());

    // The flatness sums 512 logarithms in single precision.
    EXPECT_NEAR (feature, c.expected, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (AllKinds, FeaturesOfSilence,
                          ::testing::Values (SilenceCase { "AmpFollower", 0.0f }, SilenceCase { "PitchFollower", 0.0f },
                                             SilenceCase { "SpectralBrightness", 0.0f }, SilenceCase { "SpectralCentroid", 0.0f },
                                             SilenceCase { "SpectralFlatness", 1.0f }, SilenceCase { "SpectralFlux", 0.0f },
                                             SilenceCase { "ZeroCrossing", 1.0f }, SilenceCase { "SpectralIrregularity", 0.0f },
                                             SilenceCase { "SpectralKurtosis", 0.5f }, SilenceCase { "SpectralRolloff", 0.0f },
                                             SilenceCase { "SpectralSkewness", 0.0f }, SilenceCase { "SpectralSpread", 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (FeatureMaths, TheFrequencyScaleRunsFrom50HzTo20kHz)
{
    constexpr float nyquist = 24000.0f;
    // Shows where the ends of the scale lie as fractions of Nyquist, the unit in which
    // mapFrequencyFraction takes its input.
    EXPECT_NEAR (50.0f / nyquist, 0.00208f, 1.0e-5f);
    EXPECT_NEAR (20000.0f / nyquist, 0.833f, 1.0e-3f);

    // Fraction 0 has no logarithm and 40 Hz lies under the scale; both have to give exactly 0.
    EXPECT_EQ (features::mapFrequencyFraction (0.0f, nyquist), 0.0f);
    EXPECT_EQ (features::mapFrequencyFraction (40.0f / nyquist, nyquist), 0.0f);
    // log (1000 / 50) / log (400) = 0.5, because 20 is the square root of 400.
    EXPECT_NEAR (features::mapFrequencyFraction (1000.0f / nyquist, nyquist), 0.5f, 1.0e-5f);
    EXPECT_NEAR (features::mapFrequencyFraction (20000.0f / nyquist, nyquist), 1.0f, 1.0e-5f);
    // Fraction 1 is 24 kHz here, above the scale's end, and is held at 1.
    EXPECT_EQ (features::mapFrequencyFraction (1.0f, nyquist), 1.0f);
    EXPECT_EQ (features::mapFrequencyFraction (0.5f, 0.0f), 0.0f) << "no sample rate";

    // The same scale with plain limits: log (2) / log (4) = 0.5 in the middle, and values outside
    // 1 to 4 are held at the ends.
    EXPECT_EQ (features::normaliseLog (0.5f, 1.0f, 4.0f), 0.0f);
    EXPECT_NEAR (features::normaliseLog (2.0f, 1.0f, 4.0f), 0.5f, 1.0e-6f);
    EXPECT_EQ (features::normaliseLog (5.0f, 1.0f, 4.0f), 1.0f);
}

//==============================================================================
struct ToneCase
{
    double sampleRate;
    double frequency;
};

void PrintTo (const ToneCase& c, std::ostream* os)
{
    *os << c.frequency << " Hz at " << c.sampleRate << " Hz";
}

class SineCentroid : public ::testing::TestWithParam<ToneCase>
{
};

// A single sine has its spectral weight around its own bin, so the centroid has to come out at the
// sine's frequency.
TEST_P (SineCentroid, LiesAtTheSineFrequency)
{
    const auto& c = GetParam();
    AnalysedSignal signal (c.sampleRate);
    const auto feature = measure ("SpectralCentroid", c.sampleRate, signal.sine (c.frequency, 0.5));

    // The bin fractions run over 511 steps for 512 bins: the centroid reads 1/511 high.
    EXPECT_NEAR (frequencyOfMappedFeature (feature), c.frequency * 512.0 / 511.0, c.frequency * 0.02);
}

class SineZeroCrossing : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P (SineZeroCrossing, CountsTwoCrossingsPerPeriod)
{
    const auto& c = GetParam();
    AnalysedSignal signal (c.sampleRate);
    // Starting at sample 3 avoids a block that opens on the exact zero of the sine, where the sign
    // is undecided.
    const auto feature = measure ("ZeroCrossing", c.sampleRate, signal.sine (c.frequency, 0.5, 3));

    // rate = crossings / 1024; the block holds 2 x 1024 x f / sampleRate crossings, give or take one.
    const auto nyquist = c.sampleRate / 2.0;
    // Undoes the mapping to get the count back. 1 kHz at 48 kHz makes 42.67 crossings, so a whole
    // count of 42 or 43 is right; the 0.01 above one crossing absorbs rounding.
    const auto crossings = frequencyOfMappedFeature (feature) / nyquist * 1024.0;
    EXPECT_NEAR (crossings, 2.0 * 1024.0 * c.frequency / c.sampleRate, 1.01);
}

// Shared by the centroid and the zero-crossing suites, whose features use the same frequency
// scale.
const auto toneCases = ::testing::Values (ToneCase { 48000.0, 200.0 }, ToneCase { 48000.0, 1000.0 }, ToneCase { 48000.0, 3100.0 },
                                          ToneCase { 48000.0, 9000.0 }, ToneCase { 44100.0, 440.0 }, ToneCase { 44100.0, 5000.0 },
                                          ToneCase { 96000.0, 1500.0 });

INSTANTIATE_TEST_SUITE_P (Tones, SineCentroid, toneCases);
INSTANTIATE_TEST_SUITE_P (Tones, SineZeroCrossing, toneCases);

TEST (SineZeroCrossing, OfA1kHzSineIsHalfWayUpTheScale)
{
    AnalysedSignal signal (48000.0);
    // A tolerance of 0.01 on this scale is about 6 % in frequency, more than the 2.3 % that one
    // crossing of 42.67 makes.
    EXPECT_NEAR (measure ("ZeroCrossing", 48000.0, signal.sine (1000.0)), 0.5f, 0.01f);
}

//==============================================================================
struct ContrastCase
{
    const char* name;
    float noiseAbove; // the noise's feature is above this
    float toneBelow;  // the tone's feature is below this
};

void PrintTo (const ContrastCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoiseAgainstTone : public ::testing::TestWithParam<ContrastCase>
{
};

// The noise comes from a fixed seed, so the outcome is the same on every run.
TEST_P (NoiseAgainstTone, TellsThemApart)
{
    const auto& c = GetParam();
    AnalysedSignal signal (48000.0);
    const auto tone = measure (c.name, 48000.0, signal.sine (300.0, 0.5));
    const auto noise = measure (c.name, 48000.0, signal.noise (0.5f));

    EXPECT_GT (noise, c.noiseAbove);
    EXPECT_LT (tone, c.toneBelow);
}

// The limits follow from the scale. A 300 Hz tone maps to log (6) / log (400) = 0.30, under 0.35.
// Evenly spread noise has its centroid near 12 kHz, which maps to 0.91, and reaches 85 % of its
// weight near 20.4 kHz, past the end of the scale. About 95 % of its weight lies above 1200 Hz, so
// its brightness passes 0.9.
INSTANTIATE_TEST_SUITE_P (Features, NoiseAgainstTone,
                          ::testing::Values (ContrastCase { "SpectralFlatness", 0.6f, 0.1f },
                                             ContrastCase { "SpectralBrightness", 0.9f, 0.01f },
                                             ContrastCase { "SpectralCentroid", 0.85f, 0.35f },
                                             ContrastCase { "SpectralSpread", 0.75f, 0.3f },
                                             ContrastCase { "SpectralRolloff", 0.95f, 0.35f },
                                             ContrastCase { "ZeroCrossing", 0.9f, 0.35f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (NoiseAgainstTone, ATonesSpectrumIsPeakedANoisesIsNot)
{
    AnalysedSignal signal (48000.0);
    const auto tone = measure ("SpectralKurtosis", 48000.0, signal.sine (3000.0, 0.5));
    const auto noise = measure ("SpectralKurtosis", 48000.0, signal.noise (0.5f));

    // A flat spectrum over the bin fractions has an excess kurtosis of -1.2.
    EXPECT_NEAR (noise, (-1.2f + 3.0f) / 6.0f, 0.05f);
    // 0.9 on this scale means an excess kurtosis above 2.4, against -1.2 for the noise.
    EXPECT_GT (tone, 0.9f);
}

//==============================================================================
struct AmplitudeCase
{
    const char* name;
    std::function<float (double)> signal;
    float expected;
    float tolerance;
};

void PrintTo (const AmplitudeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Amplitude : public ::testing::TestWithParam<AmplitudeCase>
{
};

// The feature is the RMS level in decibels, with -60 dB at 0 and 0 dB at 1.
TEST_P (Amplitude, IsTheRmsLevelFromMinus60dB)
{
    const auto& c = GetParam();
    AnalysedSignal signal (48000.0);
    EXPECT_NEAR (measure ("AmpFollower", 48000.0, signal.analyse (c.signal)), c.expected, c.tolerance);
}

const auto sineOf = [] (double amplitude) {
    // 750 Hz completes exactly 16 periods in 1024 samples at 48 kHz, so the RMS is the amplitude
    // divided by the square root of 2, with no error from a cut period.
    return [amplitude] (double seconds) { return static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * 750.0 * seconds)); };
};

// The sine names give the peak level, and the RMS of a sine is 3.01 dB lower: amplitude 0.5 is
// -9.03 dB, or (60 - 9.03) / 60 = 0.8495. The bottom is held at 0, which -83 dB must hit exactly.
// The top is not held: a constant 2.0 is +6.02 dB and gives 1.1.
INSTANTIATE_TEST_SUITE_P (
    Levels, Amplitude,
    ::testing::Values (AmplitudeCase { "fullScaleSquare", [] (double seconds) { return std::fmod (seconds * 500.0, 1.0) < 0.5 ? 1.0f : -1.0f; }, 1.0f, 1.0e-6f },
                       AmplitudeCase { "sineAtMinus6dB", sineOf (0.5), 0.8495f, 0.001f },
                       AmplitudeCase { "sineAtMinus40dB", sineOf (0.01), (60.0f - 43.01f) / 60.0f, 0.001f },
                       AmplitudeCase { "belowTheFloor", sineOf (0.0001), 0.0f, 0.0f },
                       AmplitudeCase { "louderThanFullScale", [] (double) { return 2.0f; }, 20.0f * std::log10 (2.0f) / 60.0f + 1.0f, 1.0e-5f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct SpectrumCase
{
    const char* name;
    const char* kind;
    double sampleRate;
    // Bins that are not listed stay 0. The vector owns its values, because the cases are stored
    // until the tests run.
    std::vector<std::pair<int, float>> magnitudes;
    float expected;
};

void PrintTo (const SpectrumCase& c, std::ostream* os)
{
    *os << c.name;
}

class KnownSpectra : public ::testing::TestWithParam<SpectrumCase>
{
};

TEST_P (KnownSpectra, GiveTheirFeature)
{
    const auto& c = GetParam();
    HandMadeFrame frame;

    for (const auto& [bin, magnitude] : c.magnitudes)
        frame.setMagnitude (bin, magnitude);

    // The small tolerance is possible because the magnitudes are exact: no window or transform is
    // involved.
    EXPECT_NEAR (measure (c.kind, c.sampleRate, frame.view()), c.expected, 1.0e-5f);
}

namespace
{
// Both ends are included, so 0 to 511 fills all 512 bins and 100 to 199 makes 100.
std::vector<std::pair<int, float>> flatBins (int from, int to, float magnitude)
{
    std::vector<std::pair<int, float>> bins;

    for (int k = from; k <= to; ++k)
        bins.push_back ({ k, magnitude });

    return bins;
}

// Ones in the odd bins and zeros in the even ones, the strongest change possible between
// neighbours.
std::vector<std::pair<int, float>> alternatingBins()
{
    std::vector<std::pair<int, float>> bins;

    for (int k = 1; k < 512; k += 2)
        bins.push_back ({ k, 1.0f });

    return bins;
}

// Expected feature for a position given as a fraction of the spectrum, bin / 511. It uses the
// production mapping, which the FeatureMaths test checks separately.
float fractionFeature (float fraction, double sampleRate)
{
    const auto nyquist = static_cast<float> (sampleRate / 2.0);
    return features::mapFrequencyFraction (fraction, nyquist);
}
} // namespace

// Worked examples: two equal bins have an excess kurtosis of -2, so (-2 + 3) / 6 = 1/6. Weights of
// 0.9 and 0.1 have a skewness of 0.8 / 0.3, which is divided by 60, and an excess kurtosis of 5.1,
// which is held at 1. The flat band of 100 bins changes only at its two edges, hence 2 / 100
// irregularity. In the one-bin flatness the 511 empty bins count as 0.0001. In bins 101 to 200 the
// 85 % is reached at bin 185, so the rolloff reports 184.
INSTANTIATE_TEST_SUITE_P (
    Spectra, KnownSpectra,
    ::testing::Values (
        // Brightness: from the first bin at or above 1200 Hz (26 at 48 kHz, 28 at 44.1 kHz).
        SpectrumCase { "brightnessHalfAt48k", "SpectralBrightness", 48000.0, { { 25, 1.0f }, { 26, 1.0f } }, 0.5f },
        SpectrumCase { "brightnessAllHighAt48k", "SpectralBrightness", 48000.0, { { 26, 0.3f } }, 1.0f },
        SpectrumCase { "brightnessAllLowAt48k", "SpectralBrightness", 48000.0, { { 25, 0.3f } }, 0.0f },
        SpectrumCase { "brightnessHalfAt44k", "SpectralBrightness", 44100.0, { { 27, 1.0f }, { 28, 1.0f } }, 0.5f },
        // The analyser keeps the DC term signed; it still weighs as a magnitude.
        SpectrumCase { "brightnessWithNegativeDC", "SpectralBrightness", 48000.0, { { 0, -1.0f }, { 26, 1.0f } }, 0.5f },
        SpectrumCase { "flatnessOfAFlatSpectrum", "SpectralFlatness", 48000.0, flatBins (0, 511, 0.5f), 1.0f },
        SpectrumCase { "flatnessOfOneBin", "SpectralFlatness", 48000.0, { { 100, 1.0f } },
                       std::exp ((511.0f * std::log (0.0001f)) / 512.0f) / ((511.0f * 0.0001f + 1.0f) / 512.0f) },
        SpectrumCase { "irregularityOfAFlatSpectrum", "SpectralIrregularity", 48000.0, flatBins (0, 511, 0.5f), 0.0f },
        SpectrumCase { "irregularityOfAFlatBand", "SpectralIrregularity", 48000.0, flatBins (100, 199, 1.0f), 0.02f },
        SpectrumCase { "irregularityOfAlternatingBins", "SpectralIrregularity", 48000.0, alternatingBins(), 1.0f },
        SpectrumCase { "irregularityIgnoresDC", "SpectralIrregularity", 48000.0, { { 0, 1.0f } }, 0.0f },
        SpectrumCase { "kurtosisOfOneBin", "SpectralKurtosis", 48000.0, { { 100, 1.0f } }, 0.5f },
        SpectrumCase { "kurtosisOfTwoEqualBins", "SpectralKurtosis", 48000.0, { { 100, 1.0f }, { 300, 1.0f } }, 1.0f / 6.0f },
        SpectrumCase { "kurtosisOfALopsidedPair", "SpectralKurtosis", 48000.0, { { 10, 0.9f }, { 500, 0.1f } }, 1.0f },
        SpectrumCase { "skewnessOfALopsidedPair", "SpectralSkewness", 48000.0, { { 10, 0.9f }, { 500, 0.1f } }, (0.8f / 0.3f) / 60.0f },
        SpectrumCase { "skewnessToTheLeftIsZero", "SpectralSkewness", 48000.0, { { 10, 0.1f }, { 500, 0.9f } }, 0.0f },
        SpectrumCase { "skewnessOfTwoEqualBins", "SpectralSkewness", 48000.0, { { 100, 1.0f }, { 300, 1.0f } }, 0.0f },
        SpectrumCase { "spreadOfTwoEqualBins", "SpectralSpread", 48000.0, { { 100, 1.0f }, { 300, 1.0f } }, fractionFeature (100.0f / 511.0f, 48000.0) },
        SpectrumCase { "spreadOfOneBin", "SpectralSpread", 48000.0, { { 100, 1.0f } }, 0.0f },
        SpectrumCase { "centroidOfTwoEqualBins", "SpectralCentroid", 48000.0, { { 100, 1.0f }, { 300, 1.0f } }, fractionFeature (200.0f / 511.0f, 48000.0) },
        SpectrumCase { "centroidOfNegativeDCAlone", "SpectralCentroid", 48000.0, { { 0, -1.0f } }, 0.0f },
        // Rolloff reports the bin below the one that reaches 85 %, searching from bin 1.
        SpectrumCase { "rolloffOfOneBin", "SpectralRolloff", 48000.0, { { 100, 1.0f } }, fractionFeature (99.0f / 511.0f, 48000.0) },
        SpectrumCase { "rolloffWhenBin0Holds85Percent", "SpectralRolloff", 48000.0, { { 0, 0.9f }, { 300, 0.1f } }, 0.0f },
        SpectrumCase { "rolloffOfAFlatBand", "SpectralRolloff", 44100.0, flatBins (101, 200, 1.0f), fractionFeature (184.0f / 511.0f, 44100.0) }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (SpectralFluxFeature, ComparesWithThePreviousBlock)
{
    const BlockTransport blocks (48000.0, 512);
    SpectralFlux flux (makeModulatorTree());
    HandMadeFrame quiet;
    HandMadeFrame loud;
    HandMadeFrame silent;
    quiet.setMagnitudes ({ { 10, 0.15f }, { 20, 0.1f } });
    loud.setMagnitudes ({ { 10, 3.0f }, { 20, 1.0f } });

    // Against zeros the total change is 0.15 + 0.1 = 0.25, which reads as 0.5.
    EXPECT_NEAR (measure (flux, blocks.transport, quiet.view()), 0.5f, 1.0e-6f) << "the first block compares with zeros";
    EXPECT_EQ (measure (flux, blocks.transport, quiet.view()), 0.0f) << "an unchanged spectrum";
    // The same change of 0.25 downwards: falling magnitudes count as much as rising ones.
    EXPECT_EQ (measure (flux, blocks.transport, silent.view()), 0.5f);
    EXPECT_EQ (measure (flux, blocks.transport, loud.view()), 1.0f) << "at most 1";
    EXPECT_NEAR (measure (flux, blocks.transport, quiet.view()), 1.0f, 1.0e-6f);

    // From a real analyser: a steady tone hardly changes, a new noise block does.
    AnalysedSignal signal (48000.0);
    // This result is dropped. The call only replaces the hand-made reference with a block of the
    // tone.
    measure (flux, blocks.transport, signal.sine (1000.0, 0.001));
    // Start 1024 continues the tone. Its phase in the block differs, but its magnitudes hardly do.
    EXPECT_LT (measure (flux, blocks.transport, signal.sine (1000.0, 0.001, 1024)), 0.02f);
    measure (flux, blocks.transport, signal.noise (0.05f, 1));
    // Two seeds give noise of equal level but different bins, so the change comes from the
    // spectrum and not from loudness.
    EXPECT_GT (measure (flux, blocks.transport, signal.noise (0.05f, 2)), 0.2f);
}

//==============================================================================
class EveryKind : public ::testing::TestWithParam<Kind>
{
};

// Runs each kind on changing input, then checks what a block without a valid frame does.
TEST_P (EveryKind, RunsThroughTheFollowerWithoutAllocating)
{
    const auto follower = GetParam().factory (makeModulatorTree());
    AnalysedSignal signal (44100.0);
    const BlockTransport blocks (44100.0, 256);
    HandMadeFrame inactive;

    EXPECT_FALSE (follower->runsWithoutAnalysisFrame());

    for (int block = 0; block < 50; ++block)
    {
        // Even blocks are sines from 220 to 1100 Hz, odd ones noise with the block number as seed.
        // The signal is generated before the guarded call, so its own allocations do not count.
        const auto view = block % 2 == 0 ? signal.sine (220.0 * (1 + block % 5), 0.3, block * 256) : signal.noise (0.2f, block);
        velqo::test::processWithoutAllocations (*follower, blocks.transport, AnalysisFrame { view, true });

        for (const auto output : { IModulate::firstOutput, IModulate::smoothedFeatureOutput, IModulate::preOutputRangeOutput })
        {
            const auto value = follower->getOutput (output);
            // Comparisons with NaN are false, so a NaN output fails here as well.
            EXPECT_TRUE (value >= -1.0f && value <= 1.0f) << value;
        }
    }

    velqo::test::processWithoutAllocations (*follower, blocks.transport, AnalysisFrame { inactive.view(), false });
    // With the frame marked as not available, the output falls to the bottom of its range within
    // this one block and does not hold the last feature.
    EXPECT_EQ (follower->getOutput (IModulate::firstOutput), -1.0f);
}

INSTANTIATE_TEST_SUITE_P (AllKinds, EveryKind, ::testing::ValuesIn (allKinds), [] (const auto& testInfo) { return std::string (testInfo.param.name); });
