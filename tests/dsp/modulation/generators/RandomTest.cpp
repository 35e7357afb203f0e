/*
 * Checks the random modulator through the values it draws, the way it moves between them and its
 * handling of settings. The fixture writes settings to a shared tree, builds the modulator from it
 * and then runs blocks, either at phases forced by the host or free-running. A new target is drawn
 * in the first block and whenever the phase moves by more than half a cycle; the old target then
 * becomes the start, and the output lies between the two or on the target. Settings changed after
 * construction take effect only when pending messages are delivered.
 */
#include "GeneratorTestSupport.h"

#include "dsp/modulation/generators/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velqo::dsp::modulation;
using velqo::test::deliverPendingMessages;
using velqo::test::runBlockAtPhase;
using velqo::test::ScriptedHost;
using velqo::test::setStoredValue;
using velqo::test::storedEnum;

namespace
{
// A fixed seed gives the same draws in each run, so the statistical limits below cannot fail by
// chance from one run to the next.
constexpr std::uint32_t testSeed = 20230401;

struct Moments
{
    double mean;
    double variance;
};

// Needs at least one value, since it divides by the count. The variance is the mean squared
// distance from the measured mean, without the correction for small samples.
Moments momentsOf (const std::vector<float>& values)
{
    const auto n = static_cast<double> (values.size());
    // The start value 0.0 makes the sum a double; a float start value would add 20000 values in
    // single precision.
    const auto mean = std::accumulate (values.begin(), values.end(), 0.0) / n;
    auto sum = 0.0;

    for (const auto v : values)
        sum += (v - mean) * (v - mean);

    return { mean, sum / n };
}

struct RandomFixture : public ::testing::Test
{
    // The distribution has to be in the tree before construction, because the constructor reads it
    // there. An empty seed gives the instance a sequence of its own.
    std::unique_ptr<Random> makeRandom (Random::Distribution distribution, std::optional<std::uint32_t> seed = testSeed)
    {
        setStoredValue (modulatorTree, velqo::distribution, storedEnum (static_cast<int> (distribution), numRandomDistributions));
        return std::make_unique<Random> (modulatorTree, seed);
    }

    /** Runs blocks that each start a new cycle (the phase jumps between
        0.125 and 0.75) and collects the target drawn in each. */
    std::vector<float> drawTargets (Random& random, int count)
    {
        std::vector<float> targets;
        targets.reserve (static_cast<size_t> (count));

        for (int i = 0; i < count; ++i)
        {
            // Choosing the phase on the other side of the current one makes each jump 0.625, more
            // than the half cycle needed for a draw. A new modulator at phase 0 goes to 0.75
            // first.
            runBlockAtPhase (host, random, random.getPhase() < 0.5 ? 0.75 : 0.125);
            targets.push_back (random.getTargetValue());
        }

        return targets;
    }

    // A value tree is a shared handle, so writes made here after construction still reach a
    // modulator built from it.
    juce::ValueTree modulatorTree = velqo::test::makeFourBarModulatorTree();
    ScriptedHost host;
};
} // namespace

//==============================================================================
TEST_F (RandomFixture, UniformDrawsCoverMinusOneToOneEvenly)
{
    const auto random = makeRandom (Random::Distribution::Uniform);
    const auto targets = drawTargets (*random, 20000);

    for (const auto t : targets)
        ASSERT_TRUE (t >= -1.0f && t <= 1.0f) << t;

    const auto moments = momentsOf (targets);
    EXPECT_NEAR (moments.mean, 0.0, 0.02);
    // An even spread over a width of 2 has variance 2 * 2 / 12 = 1/3. With 20000 draws the
    // tolerances are about five standard errors for the mean and seven for the variance.
    EXPECT_NEAR (moments.variance, 1.0 / 3.0, 0.015);
}

TEST_F (RandomFixture, NormalDrawsHaveDeviationOneHalfClampedToMinusOneToOne)
{
    const auto random = makeRandom (Random::Distribution::Normal);
    const auto targets = drawTargets (*random, 20000);
    int clamped = 0;

    for (const auto t : targets)
    {
        ASSERT_TRUE (t >= -1.0f && t <= 1.0f) << t;
        // Exact comparison works because clamping yields exactly 1 or -1, which an unclamped draw
        // practically never hits.
        clamped += std::abs (t) == 1.0f ? 1 : 0;
    }

    // Two deviations either side: about 4.55 % fall outside and are clamped,
    // which brings the variance from 0.25 down to about 0.2301.
    const auto moments = momentsOf (targets);
    EXPECT_NEAR (moments.mean, 0.0, 0.02);
    EXPECT_NEAR (moments.variance, 0.2301, 0.01);
    // Drawing again instead of clamping would also keep the range, but it would leave this share
    // near 0.
    EXPECT_NEAR (static_cast<double> (clamped) / static_cast<double> (targets.size()), 0.0455, 0.008);
}

TEST_F (RandomFixture, AFixedSeedRepeatsTheSequenceOfEveryDistribution)
{
    const Random::Distribution distributions[] = { Random::Distribution::Uniform, Random::Distribution::Normal,
                                                   Random::Distribution::RandomWalk, Random::Distribution::RandomOscillator };

    for (const auto distribution : distributions)
    {
        const auto first = makeRandom (distribution, 42);
        const auto second = makeRandom (distribution, 42);
        EXPECT_EQ (drawTargets (*first, 300), drawTargets (*second, 300)) << static_cast<int> (distribution);
    }

    const auto a = makeRandom (Random::Distribution::Uniform, 42);
    const auto b = makeRandom (Random::Distribution::Uniform, 43);
    // Neighbouring seeds must not lead to the same sequence; fifty equal draws in a row by chance
    // are practically impossible.
    EXPECT_NE (drawTargets (*a, 50), drawTargets (*b, 50));

    // Without a seed, the system's random device gives every instance its own sequence.
    const auto c = makeRandom (Random::Distribution::Uniform, std::nullopt);
    const auto d = makeRandom (Random::Distribution::Uniform, std::nullopt);
    EXPECT_NE (drawTargets (*c, 50), drawTargets (*d, 50));
}

TEST_F (RandomFixture, ReseedRequestStartsTheSequenceAgainAtTheNextBlock)
{
    for (const auto distribution : { Random::Distribution::Uniform, Random::Distribution::Normal })
    {
        const auto fresh = makeRandom (distribution, 42);
        const auto expected = drawTargets (*fresh, 100);

        const auto reseeded = makeRandom (distribution, 7);
        drawTargets (*reseeded, 33); // an odd count of normal draws leaves a second value cached
        // The request is taken up by the first block of the next run, before that block draws.
        // Otherwise the first of the hundred targets would still come from seed 7.
        reseeded->requestReseed (42);
        EXPECT_EQ (drawTargets (*reseeded, 100), expected) << static_cast<int> (distribution);
    }
}

TEST_F (RandomFixture, RandomWalkStepsOnItsGridAndSticksAtTheEnds)
{
    // Both steps divide 1 evenly, so the ends are grid points, 10 steps from the middle for 0.1
    // and 4 for 0.25.
    for (const float step : { 0.1f, 0.25f })
    {
        setStoredValue (modulatorTree, velqo::stepSize, static_cast<double> (step));
        const auto random = makeRandom (Random::Distribution::RandomWalk);
        EXPECT_FLOAT_EQ (random->getStepSize(), step);

        const auto targets = drawTargets (*random, 5000);
        // The walk sets out from a target of 0, so the first draw must be one step away from it.
        auto previousSteps = 0L;
        int sticks = 0;

        for (const auto t : targets)
        {
            ASSERT_TRUE (t >= -1.0f && t <= 1.0f) << t;
            const auto steps = std::lround (t / step);
            // The walk adds its step again and again in single precision, so a target may be
            // slightly off the exact multiple.
            ASSERT_NEAR (t, static_cast<float> (steps) * step, 1.0e-3f) << "a multiple of the step";

            // With a step of 0.25, going up from 4 steps is clamped back to 4. An unchanged count
            // is therefore allowed only at -1 and 1.
            if (steps == previousSteps)
            {
                ASSERT_NEAR (std::abs (t), 1.0f, 1.0e-3f) << "only the ends hold still";
                ++sticks;
            }
            else
            {
                ASSERT_EQ (std::abs (steps - previousSteps), 1L) << "one step at a time";
            }

            previousSteps = steps;
        }

        EXPECT_GT (sticks, 0) << "the walk reached an end and stuck there (step " << step << ")";
    }
}

TEST_F (RandomFixture, RandomOscillatorSwingsFromOneSideToTheOther)
{
    const auto random = makeRandom (Random::Distribution::RandomOscillator);
    const auto targets = drawTargets (*random, 2000);

    // The modulator begins with a target of 0, which counts as the upper side, as in the loop
    // below.
    EXPECT_LT (targets.front(), 0.0f) << "a target of 0 is followed by a negative one";

    for (size_t i = 1; i < targets.size(); ++i)
    {
        ASSERT_TRUE (targets[i] >= -1.0f && targets[i] <= 1.0f);

        if (targets[i - 1] >= 0.0f)
        {
            ASSERT_LE (targets[i], 0.0f) << i;
        }
        else
        {
            ASSERT_GE (targets[i], 0.0f) << i;
        }
    }
}

TEST_F (RandomFixture, DrawsExactlyWhenThePhaseMovesByMoreThanHalfACycle)
{
    struct Case
    {
        juce::int64 block;
        const char* what;
    };

    // At 4 Hz and 48 kHz: 12 blocks per cycle, or 0.6 of a cycle per block.
    const Case cases[] = { { 1000, "slow: once per cycle, in the block that wraps" },
                           { 7200, "fast: every block that moves by 0.6; wraps that move by 0.4 draw nothing" } };

    for (const auto& c : cases)
    {
        setStoredValue (modulatorTree, velqo::genUseBPM, 0.0);
        setStoredValue (modulatorTree, velqo::genFrequency, 1.0);
        const auto random = makeRandom (Random::Distribution::Uniform);
        ScriptedHost freeHost; // no position: the phase runs free

        // The phase has no previous block to advance by here, so this draw does not come from a
        // movement. It is kept out of the loop, whose rule would not explain it.
        freeHost.runBlock (*random, c.block);
        EXPECT_NE (random->getTargetValue(), 0.0f) << "the first block always draws";

        int draws = 0;
        int wraps = 0;

        for (int i = 0; i < 600; ++i)
        {
            const auto phaseBefore = static_cast<float> (random->getPhase());
            const auto targetBefore = random->getTargetValue();
            freeHost.runBlock (*random, c.block);
            const auto phaseAfter = static_cast<float> (random->getPhase());

            // A draw is recognised by a changed target. Two equal uniform draws in a row would be
            // missed, but they are extremely unlikely.
            const auto drew = random->getTargetValue() != targetBefore;
            ASSERT_EQ (drew, std::abs (phaseAfter - phaseBefore) > 0.5f) << c.what << ", block " << i;

            if (drew)
            {
                ASSERT_EQ (random->getStartValue(), targetBefore) << "the old target becomes the start";
            }

            draws += drew ? 1 : 0;
            wraps += phaseAfter < phaseBefore ? 1 : 0;
        }

        // In slow blocks each wrap drops the phase by 11/12, so draws and wraps match. In fast
        // blocks the phase runs 0, 0.6, 0.2, 0.8, 0.4 and back to 0, so 600 blocks give 600 * 2 /
        // 5 = 240 draws, with some room for rounding at the wrap.
        if (c.block == 1000)
        {
            EXPECT_EQ (draws, wraps) << c.what;
        }
        else
        {
            // Of every five blocks, two move by +0.6 and three wrap by -0.4.
            EXPECT_NEAR (draws, 240, 2) << c.what;
        }
    }
}

TEST_F (RandomFixture, GlideMovesInAStraightLineAcrossTheCycleAndStepsWithoutIt)
{
    setStoredValue (modulatorTree, velqo::genUseBPM, 0.0);
    setStoredValue (modulatorTree, velqo::genFrequency, 1.0);

    for (const auto glide : { true, false })
    {
        setStoredValue (modulatorTree, velqo::glide, glide ? 1.0 : 0.0);
        const auto random = makeRandom (Random::Distribution::Uniform);
        EXPECT_EQ (random->isGliding(), glide);
        ScriptedHost freeHost;
        // Lies outside the output range, so the first output counts as a change and agrees with
        // the draw that the first block makes.
        auto previousOutput = 2.0f;

        for (int i = 0; i < 120; ++i)
        {
            const auto targetBefore = random->getTargetValue();
            freeHost.runBlock (*random, 1000);
            const auto drew = random->getTargetValue() != targetBefore;
            const auto p = static_cast<float> (random->getPhase());
            const auto start = random->getStartValue();
            const auto output = random->getOutput (IModulate::firstOutput);

            if (glide)
            {
                // The output uses the phase reached after the block's advance. From -0.5 to 0.5 at
                // phase 0.25 it would be -0.25.
                ASSERT_NEAR (output, start + (random->getTargetValue() - start) * p, 1.0e-6f) << i;
            }
            else
            {
                ASSERT_EQ (output != previousOutput, drew) << "without glide the output moves only when a value is drawn, block " << i;
            }

            previousOutput = output;
        }
    }
}

TEST_F (RandomFixture, ResetRestartsThePhaseButKeepsTheValues)
{
    const auto random = makeRandom (Random::Distribution::Uniform);
    // The first block draws, and the move of 0.625 to the next phase draws again, so start and
    // target both hold drawn values. The later move from 0.875 to 0.5 is only 0.375 and must leave
    // them alone.
    runBlockAtPhase (host, *random, 0.25);
    runBlockAtPhase (host, *random, 0.875);
    const auto start = random->getStartValue();
    const auto target = random->getTargetValue();

    runBlockAtPhase (host, *random, 0.5); // a restart that moves the phase by less than half a cycle
    EXPECT_EQ (random->getPhase(), 0.5);
    EXPECT_EQ (random->getStartValue(), start);
    EXPECT_EQ (random->getTargetValue(), target);
}

TEST_F (RandomFixture, SettingsChangeThroughTheTreeAndBadValuesAreNotTaken)
{
    const auto random = makeRandom (Random::Distribution::Uniform);

    setStoredValue (modulatorTree, velqo::distribution, storedEnum (static_cast<int> (Random::Distribution::RandomWalk), numRandomDistributions));
    setStoredValue (modulatorTree, velqo::glide, 0.0);
    setStoredValue (modulatorTree, velqo::stepSize, 0.5);
    deliverPendingMessages();

    EXPECT_EQ (random->getDistribution(), Random::Distribution::RandomWalk);
    EXPECT_FALSE (random->isGliding());
    EXPECT_FLOAT_EQ (random->getStepSize(), 0.5f);

    // No block has run before the change, so the walk starts from 0 and not from a uniform draw
    // that would shift its grid. Multiples of 0.5 are exact in binary, so the remainder cannot end
    // up just below 0.5.
    for (const auto target : drawTargets (*random, 20))
        EXPECT_NEAR (std::fmod (std::abs (target), 0.5f), 0.0f, 1.0e-6f) << "walks in steps of 0.5";

    // While the modulator is running, a bad value must neither throw nor replace the setting; only
    // construction refuses it with an exception.
    setStoredValue (modulatorTree, velqo::distribution, 1.5);
    EXPECT_NO_THROW (deliverPendingMessages());
    setStoredValue (modulatorTree, velqo::distribution, "Normal");
    EXPECT_NO_THROW (deliverPendingMessages());
    setStoredValue (modulatorTree, velqo::stepSize, "big");
    deliverPendingMessages();

    EXPECT_EQ (random->getDistribution(), Random::Distribution::RandomWalk);
    EXPECT_FLOAT_EQ (random->getStepSize(), 0.5f);
}

TEST_F (RandomFixture, ConstructionRefusesAStoredDistributionOutsideItsEnumeration)
{
    setStoredValue (modulatorTree, velqo::distribution, 2.0);

    try
    {
        // Success means that this line throws. If it returns, the next line records the failure,
        // and an exception of another type is not caught here and fails the test too.
        Random random (modulatorTree, testSeed);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ (std::string (error.what()), "Bad enum index");
    }
}

TEST (RandomNames, DisplayTexts)
{
    EXPECT_STREQ (Random::distributionNames[0], "Uniform");
    EXPECT_STREQ (Random::distributionNames[1], "Normal");
    EXPECT_STREQ (Random::distributionNames[2], "Random Walk");
    EXPECT_STREQ (Random::distributionNames[3], "Random Oscillator");
}
