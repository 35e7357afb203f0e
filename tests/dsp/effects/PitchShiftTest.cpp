#include "../phasevocoder/PhaseVocoderTestChain.h"
#include "../phasevocoder/PhaseVocoderTestSignals.h"
#include "dsp/curves/CurveOperations.h"
#include "dsp/curves/CurveSampler.h"
#include "dsp/effects/EqualLoudness.h"
#include "dsp/effects/PitchShift.h"
#include "dsp/fft/RealFFT.h"
#include "dsp/spectral/BlockOperations.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
namespace fd = velqo::dsp::fd;
using fd::fx::PitchShift;
using velqo::test::Channels;
using velqo::test::Tone;

constexpr int tableSize = PitchShift::curveTableSize;

/** A two-channel curve table holding one value per channel. */
juce::AudioBuffer<float> constantTable (float channel0, float channel1)
{
    juce::AudioBuffer<float> table (2, tableSize);
    juce::FloatVectorOperations::fill (table.getWritePointer (0), channel0, tableSize);
    juce::FloatVectorOperations::fill (table.getWritePointer (1), channel1, tableSize);
    return table;
}

/** The 70-phon contour relative to 70 dB, straight from the equal-loudness formula. */
double contour (double frequency)
{
    const auto f = std::max (120.0, frequency);
    auto level = static_cast<double> (fd::phonToSoundPressureLevel (70.0f, static_cast<float> (f)));

    if (f > 12500.0)
        level += (std::min (f, 16000.0) - 12500.0) * (70.0 - level) / 3500.0;

    return level - 70.0;
}

double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

//==============================================================================
/** 48 kHz, resolution 1: 256 frame bins (k / 255 each), 16 peak slots per bin, 375 frames a second. */
class PitchShiftMaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.prepare (48000.0, 512, 1, false);
        store.prepare();
        scratchStore.prepare();
        shifter.prepare (2);
    }

    void update (const juce::AudioBuffer<float>& table, float pitchRange, float pitchOffset, float frequencyRange,
                 float frequencyOffset, float balance, float fx)
    {
        velqo::test::withoutAllocations ([&] {
            shifter.update (juce::dsp::AudioBlock<const float> (table), pitchRange, pitchOffset, frequencyRange,
                            frequencyOffset, balance, fx);
        });
    }

    void process()
    {
        velqo::test::withoutAllocations ([&] { shifter.process (store); });
    }

    static float position (int bin) { return static_cast<float> (bin) / 255.0f; }

    float target (int channel, int bin) const { return shifter.getTargetPositions().getSample (channel, bin); }
    float source (int channel, int bin) const { return shifter.getSourcePositions().getSample (channel, bin); }

    void setPeak (int channel, int slot, float amplitude, float frequency)
    {
        store.getPeakAmplitudes().setSample (channel, slot, amplitude);
        store.getPeakFrequencies().setSample (channel, slot, frequency);
    }

    /** Runs frames until the equal-loudness amount has settled. */
    void settleLoudness (float amount)
    {
        shifter.setEqualLoudness (amount);

        for (int frame = 0; frame < 40; ++frame)
            shifter.process (scratchStore);
    }

    fd::SpectralProcessingManager manager;
    fd::PhaseVocoder store { manager.getSetup() };
    fd::PhaseVocoder scratchStore { manager.getSetup() };
    PitchShift shifter { manager.getSetup() };
};

TEST_F (PitchShiftMaps, AfterPrepareTheMapsAreTheIdentity)
{
    ASSERT_EQ (shifter.getNumChannels(), 2);
    ASSERT_EQ (shifter.getBinPositions().getNumSamples(), 256u);
    EXPECT_FLOAT_EQ (shifter.getLoudnessStep(), 20.0f / 375.0f);
    EXPECT_EQ (shifter.getLoudnessAmount(), 0.0f);

    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < 256; ++k)
        {
            ASSERT_EQ (shifter.getBinPositions().getSample (channel, k), position (k));
            ASSERT_EQ (target (channel, k), position (k));
            ASSERT_EQ (source (channel, k), position (k));
            ASSERT_EQ (shifter.getLoudnessGains().getSample (channel, k), 1.0f);
            ASSERT_EQ (shifter.getGains().getSample (channel, k), 1.0f);
            ASSERT_EQ (shifter.getLoudnessAtBins().getSample (channel, k), shifter.getLoudnessAt (position (k)));
        }
}

//==============================================================================
struct MapCase
{
    const char* name;
    float curve0, curve1;
    float pitchRange, pitchOffset, frequencyRange, frequencyOffset, balance, fx;
};

std::ostream& operator<< (std::ostream& stream, const MapCase& c)
{
    return stream << c.name;
}

class PitchShiftUpdate : public PitchShiftMaps, public ::testing::WithParamInterface<MapCase>
{
};

// The maps against the formulas in double: ratio = 2^((c range + offset / 12) wp fx),
// d = (sign (c) (40^|c| - 1) / 39 range_Hz + offset_Hz) / nyquist x wf fx.
TEST_P (PitchShiftUpdate, MapsFollowThePitchAndTheFrequencyPart)
{
    const auto& c = GetParam();
    update (constantTable (c.curve0, c.curve1), c.pitchRange, c.pitchOffset, c.frequencyRange, c.frequencyOffset, c.balance, c.fx);

    const auto wp = (c.balance > 0.0f ? 1.0 - c.balance : 1.0) * c.fx;
    const auto wf = (c.balance < 0.0f ? 1.0 + c.balance : 1.0) * c.fx;

    for (int channel = 0; channel < 2; ++channel)
    {
        const double value = channel == 0 ? c.curve0 : c.curve1;
        const auto ratio = std::exp2 ((value * c.pitchRange + c.pitchOffset / 12.0) * wp);
        const auto sign = value > 0.0 ? 1.0 : (value < 0.0 ? -1.0 : 0.0);
        const auto d = (sign * (std::pow (40.0, std::abs (value)) - 1.0) / 39.0 * c.frequencyRange + c.frequencyOffset) / 24000.0 * wf;

        for (int k = 0; k < 256; ++k)
        {
            SCOPED_TRACE ("channel " + std::to_string (channel) + ", bin " + std::to_string (k));
            const auto bin = static_cast<double> (position (k));
            ASSERT_NEAR (target (channel, k), std::clamp (bin * ratio + d, 0.0, 1.0), 2.0e-6);
            ASSERT_NEAR (source (channel, k), bin / ratio - d, 2.0e-6 * std::max (1.0, std::abs (bin / ratio)));
            ASSERT_NEAR (shifter.getFrequencyShifts().getSample (channel, k), d, 1.0e-7);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings,
    PitchShiftUpdate,
    ::testing::Values (MapCase { "allZero", 0.0f, 0.0f, 2.0f, 0.0f, 5000.0f, 0.0f, 0.0f, 1.0f },
                       MapCase { "octaveUpByTheCurve", 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f },
                       MapCase { "balancePlusOneLeavesPitch", 1.0f, -1.0f, 1.0f, 7.0f, 0.0f, 0.0f, 1.0f, 1.0f },
                       MapCase { "fxZeroIsNoShift", 0.8f, -0.3f, 2.0f, 12.0f, 5000.0f, 1000.0f, 0.0f, 0.0f },
                       MapCase { "frequencyOffset1kHz", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1000.0f, 0.0f, 1.0f },
                       MapCase { "halfCurveFrequencyRange", 0.5f, -0.5f, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 1.0f },
                       MapCase { "balanceMinusOneLeavesOnlyPitch", 0.5f, 1.0f, 1.0f, 0.0f, 5000.0f, -1000.0f, -1.0f, 1.0f },
                       MapCase { "halfBalanceHalfFx", -0.6f, 0.25f, 2.0f, -5.0f, 100.0f, 300.0f, 0.5f, 0.5f },
                       MapCase { "sixthOfAnOctaveAndOffset", -1.0f, 0.75f, 1.0f / 6.0f, 24.0f, 0.0f, 0.0f, -0.25f, 1.0f },
                       MapCase { "twoOctavesDown", -1.0f, -1.0f, 2.0f, 0.0f, 0.0f, -1000.0f, 0.0f, 1.0f }));

TEST_F (PitchShiftMaps, EdgeCasesOfTheSettings)
{
    // Range 1 octave, curve 1: every target doubles, clipped at Nyquist.
    update (constantTable (1.0f, 1.0f), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (target (0, 100), 2.0f * position (100));
    EXPECT_EQ (target (0, 200), 1.0f);
    EXPECT_FLOAT_EQ (source (0, 200), 0.5f * position (200));

    // +1000 Hz at 48 kHz: 1000 / 24000 onto every target, off every source.
    update (constantTable (0.0f, 0.0f), 0.0f, 0.0f, 0.0f, 1000.0f, 0.0f, 1.0f);
    EXPECT_NEAR (target (1, 50) - position (50), 1000.0f / 24000.0f, 1.0e-6f);
    EXPECT_NEAR (source (1, 50) - position (50), -1000.0f / 24000.0f, 1.0e-6f);

    // Settings that are not numbers shift nothing; the maps stay usable.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto table = constantTable (nan, 0.5f);
    update (table, nan, 0.0f, 1000.0f, nan, 0.0f, 1.0f);

    for (int k = 0; k < 256; ++k)
    {
        ASSERT_EQ (target (0, k), position (k));
        ASSERT_TRUE (std::isfinite (target (1, k)) && std::isfinite (source (1, k)));
    }
}

TEST_F (PitchShiftMaps, SetSemitonesGivesOneRatioEverywhere)
{
    velqo::test::withoutAllocations ([&] { shifter.setSemitones (-7.0f); });
    const auto ratio = std::exp2 (-7.0 / 12.0);

    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < 256; ++k)
        {
            ASSERT_NEAR (target (channel, k), position (k) * ratio, 1.0e-6);
            ASSERT_NEAR (source (channel, k), position (k) / ratio, 1.0e-6);
        }

    velqo::test::withoutAllocations ([&] { shifter.setSemitones (12.0f); });
    EXPECT_FLOAT_EQ (target (0, 64), 2.0f * position (64));
    EXPECT_EQ (target (0, 255), 1.0f);

    velqo::test::withoutAllocations ([&] { shifter.setSemitones (0.0f); });
    EXPECT_EQ (target (1, 77), position (77));
    EXPECT_EQ (shifter.getLoudnessGains().getSample (1, 77), 1.0f);
}

//==============================================================================
TEST (PitchShiftCurves, TheCurvesDriveTheShiftOfEachBinAndChannel)
{
    // As a product samples its curves: x is log frequency from 50 Hz to 20 kHz,
    // the table is mapped to -1..1; channel 0 holds the curve, channel 1 the spread.
    fd::SpectralProcessingManager manager;
    manager.prepare (48000.0, 512, 1, false);
    PitchShift shifter (manager.getSetup());
    shifter.prepare (2);

    velqo::dsp::CurveSampler sampler;
    sampler.prepare();
    const auto nyquist = static_cast<float> (manager.getSetup().nyquist);
    sampler.setPositionMap ([nyquist] (float p) { return velqo::utilities::normaliseLog (p, 50.0f / nyquist, 20000.0f / nyquist); });
    sampler.setBlockProcessor ([] (juce::dsp::AudioBlock<float>& block) { fd::toBipolar (block); });

    // Curve: no shift (0.5) up to the middle of the axis (about 1 kHz), then a
    // rise to a full octave up at 20 kHz. Spread: a full octave down everywhere.
    const velqo::utilities::Curve curve { { 0.0f, 0.5f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } };
    const velqo::utilities::Curve spread { { 0.0f, 0.0f }, { 1.0f, 0.0f } };

    velqo::test::withoutAllocations ([&] {
        sampler.evaluateCurve (curve, 0);
        sampler.evaluateCurve (spread, 1);
        shifter.update (sampler.getBlock(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    });

    const auto middle = std::sqrt (50.0 * 20000.0); // x = 0.5

    for (int k = 1; k < 256; ++k)
    {
        SCOPED_TRACE ("bin " + std::to_string (k));
        const auto bin = static_cast<double> (k) / 255.0;
        const auto tableFrequency = 16.0 * k / 4095.0 * 24000.0; // the table entry a bin reads
        const auto x = std::clamp (std::log (tableFrequency / 50.0) / std::log (400.0), 0.0, 1.0);
        const auto value = x <= 0.5 ? 0.0 : 2.0 * (0.5 + (x - 0.5)) - 1.0;

        EXPECT_NEAR (shifter.getTargetPositions().getSample (0, k), std::min (1.0, bin * std::exp2 (value)), 1.0e-4);
        EXPECT_NEAR (shifter.getTargetPositions().getSample (1, k), bin * 0.5, 1.0e-6);

        if (tableFrequency < middle * 0.98)
        {
            EXPECT_EQ (shifter.getTargetPositions().getSample (0, k), static_cast<float> (k) / 255.0f);
        }
    }

    // With the pitch range at 0 the same curves move nothing.
    velqo::test::withoutAllocations ([&] { shifter.update (sampler.getBlock(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); });
    EXPECT_EQ (shifter.getTargetPositions().getSample (0, 200), 200.0f / 255.0f);
}

//==============================================================================
TEST_F (PitchShiftMaps, TheLoudnessTableIsThe70PhonContour)
{
    // Away from the kinks at 120 Hz, 12.5 kHz and 16 kHz, where the table rounds the corner.
    for (const auto frequency : { 20.0, 100.0, 150.0, 200.0, 400.0, 1000.0, 3150.0, 8000.0, 11000.0, 14000.0, 17000.0, 22000.0 })
        EXPECT_NEAR (shifter.getLoudnessAt (static_cast<float> (frequency / 24000.0)), contour (frequency), 0.1)
            << frequency << " Hz";

    EXPECT_NEAR (shifter.getLoudnessAt (1000.0f / 24000.0f), 0.0f, 0.05f);
    EXPECT_EQ (shifter.getLoudnessAt (0.0f), shifter.getLoudnessAt (100.0f / 24000.0f)); // flat below 120 Hz
    EXPECT_NEAR (shifter.getLoudnessAt (1.0f), 0.0f, 1.0e-4f);                          // flat at 0 from 16 kHz
}

TEST_F (PitchShiftMaps, LoudnessGainsCorrectByTheContourBetweenOriginAndArrival)
{
    // One octave up: a partial leaving bin k arrives at 2k.
    update (constantTable (1.0f, 1.0f), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);

    for (const auto k : { 2, 3, 5, 10, 20, 40, 60, 100 })
    {
        const auto from = position (k) * 24000.0;
        const auto to = std::min (1.0, 2.0 * position (k)) * 24000.0;
        EXPECT_NEAR (decibels (shifter.getLoudnessGains().getSample (0, k)), contour (to) - contour (from), 0.1) << "bin " << k;
    }

    // Moving from 200 Hz up to 400 Hz goes where the ear is more sensitive: the partial is lowered.
    ASSERT_LT (contour (400.0) - contour (200.0), -1.0);
}

TEST_F (PitchShiftMaps, TheEqualLoudnessAmountGlidesOver50Milliseconds)
{
    shifter.setEqualLoudness (1.0f);
    const auto step = 20.0f / 375.0f;
    int frames = 0;

    velqo::test::withoutAllocations ([&] {
        while (shifter.getLoudnessAmount() < 1.0f && frames < 100)
        {
            const auto before = shifter.getLoudnessAmount();
            shifter.process (store);
            ++frames;
            ASSERT_NEAR (shifter.getLoudnessAmount() - before, std::min (step, 1.0f - before), 1.0e-6f);
        }
    });

    EXPECT_EQ (frames, static_cast<int> (std::ceil (375.0 / 20.0))); // 19 frames, 50 ms of audio

    // A reset keeps the amount; switching off glides back down.
    shifter.reset();
    EXPECT_EQ (shifter.getLoudnessAmount(), 1.0f);
    shifter.setEqualLoudness (0.0f);
    process();
    EXPECT_NEAR (shifter.getLoudnessAmount(), 1.0f - step, 1.0e-6f);
}

//==============================================================================
TEST_F (PitchShiftMaps, TheIdentityLeavesPartialsAndResidualAsTheyAre)
{
    update (constantTable (0.0f, 0.0f), 2.0f, 0.0f, 5000.0f, 0.0f, 0.0f, 1.0f);
    settleLoudness (1.0f);

    setPeak (0, 1000, 0.5f, 1000.0f / 4095.0f);
    setPeak (1, 3000, 0.25f, 0.7331f);
    store.getResidual().fill (0.1f);
    process();

    EXPECT_EQ (store.getPeakFrequencies().getSample (0, 1000), 1000.0f / 4095.0f);
    EXPECT_EQ (store.getPeakAmplitudes().getSample (0, 1000), 0.5f);
    EXPECT_EQ (store.getPeakFrequencies().getSample (1, 3000), 0.7331f);
    EXPECT_EQ (store.getPeakAmplitudes().getSample (1, 3000), 0.25f);

    // frameBin20 is 1: only bin 0 goes.
    EXPECT_EQ (store.getResidual().getSample (0, 0), 0.0f);
    for (int k = 1; k < 256; ++k)
        ASSERT_EQ (store.getResidual().getSample (1, k), 0.1f);
}

TEST_F (PitchShiftMaps, PartialsMoveAlongTheTargetMapAndKeepTheirSlots)
{
    update (constantTable (1.0f, 0.0f), 1.0f, 0.0f, 0.0f, 1000.0f, 0.0f, 1.0f);

    const auto f = 20.3f / 255.0f;
    setPeak (0, 325, 0.5f, f);
    setPeak (1, 325, 0.5f, f);
    setPeak (0, 4000, 0.3f, 0.97f); // beyond Nyquist once doubled
    process();

    EXPECT_NEAR (store.getPeakFrequencies().getSample (0, 325), 2.0f * f + 1000.0f / 24000.0f, 1.0e-6f);
    EXPECT_NEAR (store.getPeakFrequencies().getSample (1, 325), f + 1000.0f / 24000.0f, 1.0e-6f);
    EXPECT_EQ (store.getPeakFrequencies().getSample (0, 4000), 1.0f);
    EXPECT_EQ (store.getPeakAmplitudes().getSample (0, 325), 0.5f); // equal loudness off

    // Empty slots stay empty.
    EXPECT_EQ (store.getPeakAmplitudes().getSample (0, 326), 0.0f);
}

TEST_F (PitchShiftMaps, TheResidualIsStretchedAlongTheSourceMap)
{
    store.getResidual().clear();
    store.getResidual().setSample (0, 40, 1.0f);
    store.getResidual().setSample (1, 40, 1.0f);

    // A table of one channel: its curve (1, one octave up, source = bin / 2) serves both channels.
    auto table = constantTable (1.0f, 0.0f);
    velqo::test::withoutAllocations ([&] {
        shifter.update (juce::dsp::AudioBlock<const float> (table).getSubsetChannelBlock (0, 1), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    });
    process();

    // One curve channel serves both: both channels went up an octave.
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (store.getResidual().getSample (channel, 80), 1.0f, 1.0e-5f);
        EXPECT_NEAR (store.getResidual().getSample (channel, 79), 0.5f, 1.0e-5f);
        EXPECT_NEAR (store.getResidual().getSample (channel, 81), 0.5f, 1.0e-5f);
        EXPECT_EQ (store.getResidual().getSample (channel, 40), 0.0f);
    }

    store.getResidual().clear();
    store.getResidual().setSample (1, 40, 1.0f);
    update (constantTable (0.0f, 0.0f), 0.0f, 0.0f, 0.0f, 1000.0f, 0.0f, 1.0f);
    process();

    // +1000 Hz is 10.625 bins: bin 50 reads 39.375, bin 51 reads 40.375.
    EXPECT_NEAR (store.getResidual().getSample (1, 50), 0.375f, 1.0e-4f);
    EXPECT_NEAR (store.getResidual().getSample (1, 51), 0.625f, 1.0e-4f);
    EXPECT_EQ (store.getResidual().getSample (1, 40), 0.0f);
}

TEST_F (PitchShiftMaps, MovedPartialsKeepTheirLoudness)
{
    update (constantTable (1.0f, -1.0f), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    settleLoudness (1.0f);

    // Partials at 200 Hz: channel 0 goes to 400 Hz, channel 1 to 100 Hz.
    const auto f = 200.0f / 24000.0f;
    const auto slot = fd::nearestBin (4095.0f * f);
    setPeak (0, slot, 0.5f, f);
    setPeak (1, slot, 0.5f, f);
    process();

    // The partial takes the gain of the bin it came from (slot / 16).
    const auto bin = slot / 16;
    const auto binFrequency = static_cast<double> (position (bin)) * 24000.0;

    EXPECT_NEAR (decibels (store.getPeakAmplitudes().getSample (0, slot) / 0.5), contour (2.0 * binFrequency) - contour (binFrequency), 0.1);
    EXPECT_NEAR (decibels (store.getPeakAmplitudes().getSample (1, slot) / 0.5), contour (0.5 * binFrequency) - contour (binFrequency), 0.1);
    EXPECT_LT (store.getPeakAmplitudes().getSample (0, slot), 0.5f); // up where the ear is more sensitive
    EXPECT_GT (store.getPeakAmplitudes().getSample (1, slot), 0.5f); // down where it is less

    // Half the amount, half the correction in gain.
    settleLoudness (0.5f);
    setPeak (0, slot, 0.5f, f);
    process();
    const auto full = shifter.getLoudnessGains().getSample (0, bin);
    EXPECT_NEAR (store.getPeakAmplitudes().getSample (0, slot), 0.5f * (0.5f * full + 0.5f), 1.0e-6f);
}

TEST_F (PitchShiftMaps, AShiftedResidualIsCorrectedOnTheSameSideAsAPartialMakingTheSameMove)
{
    // One octave up: residual that arrives at bin 2k came from bin k. It must
    // change by the contour's difference between where it arrives and where it
    // came from, just as a partial moving from k to 2k does.
    update (constantTable (1.0f, 1.0f), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    settleLoudness (1.0f);

    store.getResidual().fill (0.1f);
    process();

    for (const auto k : { 2, 3, 5, 10, 20, 40, 60 })
    {
        SCOPED_TRACE ("bin " + std::to_string (k) + " to " + std::to_string (2 * k));
        const auto from = static_cast<double> (position (k)) * 24000.0;
        const auto to = static_cast<double> (position (2 * k)) * 24000.0;
        const auto expected = contour (to) - contour (from);

        EXPECT_NEAR (decibels (store.getResidual().getSample (0, 2 * k) / 0.1), expected, 0.1);
        EXPECT_NEAR (decibels (shifter.getResidualLoudnessGains().getSample (0, 2 * k)), decibels (shifter.getLoudnessGains().getSample (0, k)), 1.0e-4);
    }

    // Low residual moved up lands where the ear is more sensitive, so it is lowered.
    EXPECT_LT (store.getResidual().getSample (0, 2 * 5), 0.1f);
}

TEST_F (PitchShiftMaps, AMonoShifterServesBothChannels)
{
    PitchShift mono (manager.getSetup());
    mono.prepare (1);
    ASSERT_EQ (mono.getNumChannels(), 1);

    auto table = constantTable (1.0f, -1.0f);
    velqo::test::withoutAllocations ([&] { mono.update (juce::dsp::AudioBlock<const float> (table), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); });

    setPeak (0, 500, 0.5f, 500.0f / 4095.0f);
    setPeak (1, 500, 0.5f, 500.0f / 4095.0f);
    velqo::test::withoutAllocations ([&] { mono.process (store); });

    EXPECT_NEAR (store.getPeakFrequencies().getSample (0, 500), 1000.0f / 4095.0f, 1.0e-5f);
    EXPECT_NEAR (store.getPeakFrequencies().getSample (1, 500), 1000.0f / 4095.0f, 1.0e-5f);
}

//==============================================================================
/** The analysis and resynthesis chain with the shifter between analysis and synthesis. */
struct ShiftedChain
{
    explicit ShiftedChain (double sampleRate, int resolution, bool withShifter = true)
    {
        chain.prepare (sampleRate, 512, 2, resolution);
        shifter.prepare (2);

        if (withShifter)
            chain.afterAnalysis = [this] (fd::PhaseVocoder& store) { shifter.process (store); };
    }

    /** Every block under the allocation guard, the shifter's per-block calls included. */
    void run (Channels& signal, const juce::AudioBuffer<float>& table, float pitchRange, float pitchOffset,
              float frequencyRange, float frequencyOffset, float equalLoudness)
    {
        const auto length = static_cast<int> (signal.front().size());

        velqo::test::withoutAllocations ([&] {
            for (int start = 0; start < length; start += 512)
            {
                shifter.update (juce::dsp::AudioBlock<const float> (table), pitchRange, pitchOffset, frequencyRange, frequencyOffset, 0.0f, 1.0f);
                shifter.setEqualLoudness (equalLoudness);

                float* pointers[] = { signal[0].data() + start, signal[1].data() + start };
                juce::AudioBuffer<float> block (pointers, 2, std::min (512, length - start));
                chain.process (block);
            }
        });
    }

    velqo::test::PhaseVocoderTestChain chain { 1 };
    PitchShift shifter { chain.manager.getSetup() };
};

struct Spectrum
{
    /** A Hann-windowed look at 8192 samples from `from`. */
    Spectrum (const std::vector<float>& signal, int from, double rate)
        : sampleRate (rate),
          samples (signal.begin() + static_cast<std::ptrdiff_t> (from), signal.begin() + static_cast<std::ptrdiff_t> (from + size))
    {
        for (int n = 0; n < size; ++n)
            samples[static_cast<size_t> (n)] *= static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * n / size));
    }

    /** The frequency of the strongest component, refined between bins. */
    double peakFrequency() const
    {
        std::vector<float> packed (static_cast<size_t> (size));
        fd::RealFFT fft (size);
        fft.forward (samples.data(), packed.data());

        auto magnitude = [&] (int k) { return std::hypot (packed[static_cast<size_t> (2 * k)], packed[static_cast<size_t> (2 * k + 1)]); };
        int best = 1;
        for (int k = 2; k < size / 2 - 1; ++k)
            if (magnitude (k) > magnitude (best))
                best = k;

        const auto a = std::log (magnitude (best - 1)), b = std::log (magnitude (best)), c = std::log (magnitude (best + 1));
        const auto offset = 0.5 * (a - c) / (a - 2.0 * b + c);
        return (best + offset) * sampleRate / size;
    }

    /** The amplitude of a sinusoid at `frequency` (the window's gain divided out). */
    double amplitudeAt (double frequency) const
    {
        double re = 0.0, im = 0.0;
        for (int n = 0; n < size; ++n)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequency * n / sampleRate;
            re += samples[static_cast<size_t> (n)] * std::cos (phase);
            im += samples[static_cast<size_t> (n)] * std::sin (phase);
        }

        return 2.0 * std::hypot (re, im) / (0.5 * size);
    }

    static constexpr int size = 8192;
    double sampleRate;
    std::vector<float> samples;
};

struct ToneCase
{
    const char* name;
    int resolution;
    float curve;              // the curve value on both channels
    float pitchRange;         // octaves
    float frequencyOffset;    // Hz
    double expectedFactor;    // output frequency = input x factor + shift
    double expectedShift;
    double tolerance;         // Hz
};

std::ostream& operator<< (std::ostream& stream, const ToneCase& c)
{
    return stream << c.name;
}

class PitchShiftChain : public ::testing::TestWithParam<ToneCase>
{
};

// A tone from the synthesis frame on channel 0 and one from the analysis frame
// (below 1 kHz) on channel 1. The analysed frequency of a partial is within
// about 1.2 Hz (the fast arctangent), so an octave up is within 2.4 Hz.
TEST_P (PitchShiftChain, ASineMovesToItsShiftedFrequency)
{
    const auto& c = GetParam();
    const std::vector<std::vector<Tone>> tones { { { 1543.2, 0.5f, 0.3 } }, { { 612.5, 0.5f, 1.1 } } };

    ShiftedChain shifted (48000.0, c.resolution);
    auto signal = velqo::test::makeTones (48000.0, 48000, tones);
    shifted.run (signal, constantTable (c.curve, c.curve), c.pitchRange, 0.0f, 0.0f, c.frequencyOffset, 0.0f);

    const auto from = 48000 - Spectrum::size;

    for (size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto input = tones[channel].front().frequency;
        const auto expected = input * c.expectedFactor + c.expectedShift;
        const Spectrum spectrum (signal[channel], from, 48000.0);

        EXPECT_NEAR (spectrum.peakFrequency(), expected, c.tolerance);
        EXPECT_NEAR (decibels (spectrum.amplitudeAt (spectrum.peakFrequency()) / 0.5), 0.0, 0.5);
        EXPECT_LT (spectrum.amplitudeAt (input), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Shifts,
    PitchShiftChain,
    ::testing::Values (ToneCase { "octaveUpPercussive", 0, 1.0f, 1.0f, 0.0f, 2.0, 0.0, 3.0 },
                       ToneCase { "octaveUpMixed", 1, 1.0f, 1.0f, 0.0f, 2.0, 0.0, 3.0 },
                       ToneCase { "octaveUpTonal", 2, 1.0f, 1.0f, 0.0f, 2.0, 0.0, 3.0 },
                       ToneCase { "octaveDownMixed", 1, -1.0f, 1.0f, 0.0f, 0.5, 0.0, 1.5 },
                       ToneCase { "plus1kHzMixed", 1, 0.0f, 0.0f, 1000.0f, 1.0, 1000.0, 1.5 },
                       ToneCase { "plus1kHzTonal", 2, 0.0f, 0.0f, 1000.0f, 1.0, 1000.0, 1.5 }));

TEST (PitchShiftChainLoudness, AMovedToneKeepsItsLoudnessWithEqualLoudnessOn)
{
    // 612.5 Hz one octave down: the ear is less sensitive at 306 Hz, so the tone is raised.
    const std::vector<std::vector<Tone>> tones { { { 612.5, 0.25f, 0.3 } }, { { 612.5, 0.25f, 0.3 } } };
    ShiftedChain shifted (48000.0, 1);
    auto signal = velqo::test::makeTones (48000.0, 48000, tones);
    shifted.run (signal, constantTable (-1.0f, -1.0f), 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

    // The partial takes the gain of the frame bin it was analysed in.
    const auto slot = fd::nearestBin (4095.0f * 612.5f / 24000.0f);
    const auto bin = slot / 16;
    const auto binFrequency = bin / 255.0 * 24000.0;
    const auto expected = contour (0.5 * binFrequency) - contour (binFrequency);
    ASSERT_GT (expected, 1.0);

    const Spectrum spectrum (signal[0], 48000 - Spectrum::size, 48000.0);
    EXPECT_NEAR (spectrum.peakFrequency(), 306.25, 1.0);
    EXPECT_NEAR (decibels (spectrum.amplitudeAt (spectrum.peakFrequency()) / 0.25), expected, 0.5);
}

TEST (PitchShiftChainIdentity, AShiftOfZeroLeavesTheChainsOutputAsItWas)
{
    // Tones and noise: partials of both frames and a full residual.
    auto input = velqo::test::makeNoise (2, 24000, 9u, 0.1f);
    const auto tones = velqo::test::makeTones (48000.0, 24000, { { { 440.0, 0.3f }, { 2500.0, 0.2f } }, { { 3100.0, 0.3f } } });
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t n = 0; n < input[channel].size(); ++n)
            input[channel][n] += tones[channel][n];

    const auto zero = constantTable (0.0f, 0.0f);

    for (const auto resolution : { 0, 1, 2 })
    {
        SCOPED_TRACE ("resolution " + std::to_string (resolution));

        ShiftedChain unmodified (48000.0, resolution, false);
        auto reference = input;
        unmodified.run (reference, zero, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

        for (const auto equalLoudness : { 0.0f, 1.0f })
        {
            ShiftedChain shifted (48000.0, resolution);
            auto output = input;
            shifted.run (output, zero, 2.0f, 0.0f, 5000.0f, 0.0f, equalLoudness);

            EXPECT_EQ (output, reference) << "equal loudness " << equalLoudness;
        }
    }
}
} // namespace
