/*
 * Checks the LFO's waveforms and how offset, skew, rate and host tempo lead to the phase it reads
 * them at. The fixture stores shape, offset and skew in a four-bar tree before building an LFO,
 * then samples it by resetting it and running one block on a stopped host. The rate tests run
 * consecutive blocks instead, with no host position for the free rate and a playing host for the
 * tempo rate. Later setting changes need deliverPendingMessages before they are heard, and a bad
 * shape leaves the current one in place.
 */
#include "GeneratorTestSupport.h"

#include "dsp/modulation/generators/LFO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

using namespace velqo::dsp::modulation;
using velqo::test::deliverPendingMessages;
using velqo::test::runBlockAtPhase;
using velqo::test::ScriptedHost;
using velqo::test::setStoredValue;
using velqo::test::storedEnum;
using velqo::test::storedSigned;

namespace
{
constexpr float h = 0.70710678f; // sqrt (2) / 2

struct LFOFixture : public ::testing::Test
{
    /** An LFO on a four-bar tree with the given shape, offset and skew. */
    std::unique_ptr<LFO> makeLFO (LFO::Shape shape, float phaseOffset = 0.0f, float skew = 0.0f)
    {
        // All three settings are written on each call, so nothing is left over from an earlier LFO
        // on the same tree. Offset and skew are stored as 0..1: an offset of 0.25 is stored as
        // 0.625.
        setStoredValue (modulatorTree, velqo::shape, storedEnum (static_cast<int> (shape), numLFOShapes));
        setStoredValue (modulatorTree, velqo::phaseOffset, storedSigned (phaseOffset));
        setStoredValue (modulatorTree, velqo::skew, storedSigned (skew));
        return std::make_unique<LFO> (modulatorTree);
    }

    // Phases that are multiples of 1/1024 are reached exactly, as the eighths and 1/256 steps used
    // below are.
    float outputAtPhase (LFO& lfo, double phase)
    {
        runBlockAtPhase (host, lfo, phase);
        return lfo.getOutput (IModulate::firstOutput);
    }

    juce::ValueTree modulatorTree = velqo::test::makeFourBarModulatorTree();
    ScriptedHost host;
};
} // namespace

//==============================================================================
TEST_F (LFOFixture, EveryShapeAtKnownPhases)
{
    struct Case
    {
        LFO::Shape shape;
        // At the phases 0, 1/8, 1/4, 3/8, 1/2, 5/8, 3/4, 7/8.
        std::array<float, 8> values;
        float tolerance;
    };

    // The square's jump lies between two table points: it reads 0 at 0.5.
    const Case cases[] = {
        { LFO::Shape::Sine, { 0.0f, h, 1.0f, h, 0.0f, -h, -1.0f, -h }, 1.0e-6f },
        { LFO::Shape::Cosine, { 1.0f, h, 0.0f, -h, -1.0f, -h, 0.0f, h }, 1.0e-6f },
        { LFO::Shape::Triangle, { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f }, 1.0e-3f },
        { LFO::Shape::Square, { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1.0f, -1.0f, -1.0f }, 0.0f },
        { LFO::Shape::Saw, { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.75f }, 1.0e-6f },
        { LFO::Shape::Ramp, { -1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f }, 1.0e-6f },
        { LFO::Shape::Spike, { 0.0f, 0.0625f, 1.0f, 0.0625f, 0.0f, -0.0625f, -1.0f, -0.0625f }, 2.0e-3f },
        { LFO::Shape::Round, { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f }, 1.0e-6f },
    };

    // A shape added to the enumeration without a row here stops the test.
    ASSERT_EQ (std::size (cases), static_cast<size_t> (numLFOShapes));

    for (const auto& c : cases)
    {
        const auto lfo = makeLFO (c.shape);
        EXPECT_EQ (lfo->getShape(), c.shape);

        // The extra 1.0e-7f leaves the square, whose own tolerance is zero, a little room for
        // rounding.
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR (outputAtPhase (*lfo, static_cast<double> (i) / 8.0), c.values[i], c.tolerance + 1.0e-7f)
                << LFO::shapeNames[static_cast<size_t> (c.shape)] << " at " << static_cast<double> (i) / 8.0;
    }
}

TEST_F (LFOFixture, PhaseOffsetShiftsAndWraps)
{
    struct Case
    {
        LFO::Shape shape;
        float offset;
        double phase;
        float expected;
    };

    // The offset is added to the phase and the whole part dropped before the shape is read. The
    // saw at 0.875 gives 1 - 2 * 0.875 = -0.75; the ramp at 0.25 gives 2 * 0.25 - 1 = -0.5.
    const Case cases[] = {
        { LFO::Shape::Ramp, 0.0f, 0.375, -0.25f },
        { LFO::Shape::Ramp, 1.0f, 0.375, -0.25f },   // a whole cycle: the same wave
        { LFO::Shape::Ramp, -1.0f, 0.375, -0.25f },
        { LFO::Shape::Sine, 0.25f, 0.0, 1.0f },
        { LFO::Shape::Saw, -0.25f, 0.125, -0.75f },  // frac (-0.125) = 0.875
        { LFO::Shape::Ramp, 0.75f, 0.5, -0.5f },     // frac (1.25) = 0.25
    };

    for (const auto& c : cases)
    {
        const auto lfo = makeLFO (c.shape, c.offset);
        EXPECT_FLOAT_EQ (lfo->getPhaseOffset(), c.offset);
        EXPECT_NEAR (outputAtPhase (*lfo, c.phase), c.expected, 1.0e-5f) << "offset " << c.offset << " at " << c.phase;
    }
}

TEST_F (LFOFixture, SkewMovesTheSinePeak)
{
    struct Case
    {
        float skew;
        double peakPhase;
    };

    // +1: p becomes 1 - sqrt (1 - p), so the peak (shaped 0.25) comes at 0.4375;
    // -1: p becomes sqrt (p), the peak comes at 0.0625.
    const Case cases[] = { { 1.0f, 0.4375 }, { -1.0f, 0.0625 }, { 0.0f, 0.25 } };

    for (const auto& c : cases)
    {
        const auto lfo = makeLFO (LFO::Shape::Sine, 0.0f, c.skew);
        // The exponent has the opposite sign and half the size of the skew: +1 gives -0.5 and -1
        // gives 0.5.
        EXPECT_FLOAT_EQ (lfo->getSkewExponent(), -0.5f * c.skew);

        double bestPhase = -1.0;
        // Below the output range, so the first sample always replaces it.
        float best = -2.0f;

        // The expected peaks lie exactly on this grid, at steps 112, 16 and 64 of 256, which is
        // why the peak phase can be compared without a tolerance.
        for (int i = 0; i < 256; ++i)
        {
            const auto phase = static_cast<double> (i) / 256.0;

            // Strictly greater, so the earliest of equal maxima is kept.
            if (const auto value = outputAtPhase (*lfo, phase); value > best)
            {
                best = value;
                bestPhase = phase;
            }
        }

        EXPECT_EQ (bestPhase, c.peakPhase) << "skew " << c.skew;
        EXPECT_NEAR (best, 1.0f, 1.0e-6f) << "skew " << c.skew;
    }
}

TEST_F (LFOFixture, FreeRunningRateFollowsTheKnobCurve)
{
    struct Case
    {
        double storedRate;
        double hz;
    };

    const Case cases[] = { { 0.0, 0.001 }, { 0.25, 0.1563 }, { 0.5, 0.5470 }, { 1.0, 4.0 } };

    for (const auto& c : cases)
    {
        // Its own tree rather than the fixture's, since the tempo rate has to be switched off
        // before the LFO is built.
        auto tree = velqo::test::makeDefaultModulatorTree();
        setStoredValue (tree, velqo::genUseBPM, 0.0);
        setStoredValue (tree, velqo::genFrequency, c.storedRate);
        setStoredValue (tree, velqo::shape, storedEnum (static_cast<int> (LFO::Shape::Ramp), numLFOShapes));
        LFO lfo (tree);
        EXPECT_NEAR (lfo.getFrequency(), c.hz, 1.0e-4) << c.storedRate;

        ScriptedHost caseHost; // no position: no restart, the phase runs free

        // One block more than the two seconds need: the first restarts at phase 0, and each later
        // one adds the 480 samples before it.
        for (int i = 0; i < 201; ++i)
            caseHost.runBlock (lfo, 480);

        // 200 blocks of 480 samples: two seconds.
        const auto expectedPhase = std::fmod (2.0 * static_cast<double> (lfo.getFrequency()), 1.0);
        // Distance around the cycle. At 4 Hz two seconds are 8 whole cycles, so the expected phase
        // is at the wrap, and a phase just under 1 must count as close to 0.
        const auto distance = std::abs (lfo.getPhase() - expectedPhase);
        EXPECT_LT (std::min (distance, 1.0 - distance), 1.0e-6) << c.hz << " Hz";
        // The ramp is 2p - 1, so this ties the output to the phase actually reached.
        EXPECT_NEAR (lfo.getOutput (0), 2.0 * lfo.getPhase() - 1.0, 1.0e-5) << c.hz << " Hz";
    }
}

TEST_F (LFOFixture, FollowsAScriptedHostTempo)
{
    // Quarter notes at the host's 90 BPM, locked when playback starts at quarter note 2.25.
    setStoredValue (modulatorTree, velqo::genBPMDivision, storedEnum (4, velqo::utilities::numBPMDivisions));
    const auto lfo = makeLFO (LFO::Shape::Ramp);

    // Quarter note 2.25 at 90 BPM is 1.5 seconds, or 72000 samples at 48 kHz. With one cycle per
    // quarter note the locked phase is its fraction, 0.25.
    host.setPosition (90.0, 2.25, 72000, true);
    host.runBlock (*lfo, 512);
    EXPECT_NEAR (lfo->getOutput (0), 2.0f * 0.25f - 1.0f, 1.0e-5f);

    // 46080 / 2880000 = 0.016 cycles per block, so the twentieth block reaches 0.25 + 0.32 = 0.57.
    const auto cyclesPerBlock = 512.0 * 90.0 / (60.0 * 48000.0);
    for (int i = 1; i <= 20; ++i)
    {
        host.runBlock (*lfo, 512);
        EXPECT_NEAR (lfo->getPhase(), std::fmod (0.25 + i * cyclesPerBlock, 1.0), 1.0e-6) << "block " << i;
    }

    // A jump in the host relocks: quarter note 7.5.
    host.moveTo (7.5);
    host.runBlock (*lfo, 512);
    // The fraction of 7.5 is 0.5, where the ramp crosses zero. Running on without a relock would
    // give about 0.586.
    EXPECT_NEAR (lfo->getOutput (0), 0.0f, 1.0e-5f);
}

TEST_F (LFOFixture, SettingsChangeThroughTheTreeAndBadShapesAreIgnored)
{
    const auto lfo = makeLFO (LFO::Shape::Sine);
    EXPECT_NEAR (outputAtPhase (*lfo, 0.25), 1.0f, 1.0e-6f);

    setStoredValue (modulatorTree, velqo::shape, storedEnum (static_cast<int> (LFO::Shape::Saw), numLFOShapes));
    setStoredValue (modulatorTree, velqo::phaseOffset, storedSigned (0.5f));
    deliverPendingMessages();
    EXPECT_EQ (lfo->getShape(), LFO::Shape::Saw);
    // Offset 0.5 moves phase 0.25 to 0.75, where the saw is 1 - 1.5 = -0.5.
    EXPECT_NEAR (outputAtPhase (*lfo, 0.25), -0.5f, 1.0e-5f);

    // Each bad value is delivered before the next is stored, since the second would replace the
    // first in the tree.
    setStoredValue (modulatorTree, velqo::shape, 3.0);
    EXPECT_NO_THROW (deliverPendingMessages());
    setStoredValue (modulatorTree, velqo::shape, "square");
    EXPECT_NO_THROW (deliverPendingMessages());
    // Saw rather than the default Sine shows that the shape was kept, not reset.
    EXPECT_EQ (lfo->getShape(), LFO::Shape::Saw);
}

// Unlike a bad tempo type or division, which makes construction throw, a bad shape is tolerated.
TEST (LFO, ABadStoredShapeAtConstructionLeavesSine)
{
    auto tree = velqo::test::makeDefaultModulatorTree();
    setStoredValue (tree, velqo::shape, 4.0);
    const LFO lfo (tree);
    EXPECT_EQ (lfo.getShape(), LFO::Shape::Sine);
}

TEST (LFO, ShapePhaseKeepsItsRange)
{
    // Offsets cover -1..1, and the exponents run to -0.5 and 0.5, the values for full skew. The
    // phases include both edges of the cycle, where wrapping and rounding matter most.
    for (const float offset : { -1.0f, -0.3f, 0.0f, 0.7f, 1.0f })
        for (const float exponent : { -0.5f, -0.1f, 0.0f, 0.2f, 0.5f })
            for (const float phase : { 0.0f, 1.0e-7f, 0.3f, 0.9999999f })
            {
                const auto shaped = LFO::shapePhase (phase, offset, exponent);
                EXPECT_GE (shaped, 0.0f);
                // The upper end is included: a shaped phase of exactly 1 is allowed, unlike the
                // clock's own phase.
                EXPECT_LE (shaped, 1.0f);
            }
}
