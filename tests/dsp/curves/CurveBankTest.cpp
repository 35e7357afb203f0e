/*
 * Tests the bank that holds four curves, A to D, and gives out either their blend at a pad
 * position or one soloed curve. Curves go in through push or publishAll, the solo and pad
 * parameters are set directly, and update writes the result into a curve the caller owns. The
 * fixture runs each update under the allocation guard, because this work has to be done without
 * allocating. The last test chains the bank with the transform, quantiser and sampler, as one
 * block of curve work does.
 */
#include "dsp/curves/CurveBank.h"
#include "dsp/curves/CurveOperations.h"
#include "dsp/curves/CurveQuantiser.h"
#include "dsp/curves/CurveSampler.h"
#include "dsp/curves/CurveTransform.h"
#include "support/AllocationGuard.h"

#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace velqo::utilities;
using velqo::dsp::CurveBank;
using velqo::test::expectCurveNear;
using velqo::test::withoutAllocations;

// Two points are enough for a constant curve, and a blend of such curves can be checked as a
// single number.
Curve flat (float y) { return { { 0.0f, y }, { 1.0f, y } }; }

std::unique_ptr<NormalisedAudioParameter> makeParameter (const char* id, float defaultValue)
{
    return std::make_unique<NormalisedAudioParameter> (id, id, ValueRange (defaultValue, id, {}, { 0.0f, 1.0f }));
}

class CurveBankTest : public ::testing::Test
{
protected:
    CurveBankTest()
    {
        // All four share one id, so the bank can tell them apart only by their place in the array.
        for (std::size_t i = 0; i < solos.size(); ++i)
            solos[i] = makeParameter ("solo", 0.0f);

        bank = std::make_unique<CurveBank> (std::array<NormalisedAudioParameter*, 4> { solos[0].get(), solos[1].get(), solos[2].get(), solos[3].get() },
                                            padX.get(), padY.get(), defaultCurve);
    }

    void setPad (float x, float y)
    {
        padX->setValue (x);
        padY->setValue (y);
    }

    /** Pushes A to D as flat curves at 0.0, 1.0, 0.2 and 0.6. */
    void pushFlatCurves()
    {
        bank->publishAll ({ flat (0.0f), flat (1.0f), flat (0.2f), flat (0.6f) });
    }

    Curve update()
    {
        // `output` is a member and is reused, so each update also has to overwrite what the one
        // before it left there.
        withoutAllocations ([this] { bank->update (output); });
        return output;
    }

    const Curve defaultCurve { { 0.0f, 0.5f }, { 1.0f, 0.5f } };
    std::array<std::unique_ptr<NormalisedAudioParameter>, 4> solos;
    // With the pad at x 0 and y 1 by default, a test that never calls setPad gets curve A alone.
    std::unique_ptr<NormalisedAudioParameter> padX = makeParameter ("padX", 0.0f);
    std::unique_ptr<NormalisedAudioParameter> padY = makeParameter ("padY", 1.0f);
    // Declared after the parameters, so it is destroyed before them and the raw pointers it was
    // given stay valid throughout its life.
    std::unique_ptr<CurveBank> bank;
    Curve output;
};

TEST_F (CurveBankTest, StartsWithTheDefaultCurve)
{
    EXPECT_EQ (update(), defaultCurve);

    Curve shown;
    EXPECT_TRUE (bank->getDisplayCurve().tryPull (shown));
    EXPECT_EQ (shown, defaultCurve);

    // Starts with a point in it, so finding it empty proves that an empty spread was really
    // pulled.
    Curve spread { { 0.5f, 0.5f } };
    EXPECT_TRUE (bank->getDisplaySpread().tryPull (spread));
    EXPECT_TRUE (spread.empty());
}

TEST_F (CurveBankTest, BlendsTheLatestCurvesAtThePadsModulatedPosition)
{
    pushFlatCurves();

    struct Case { float x, y, offsetX, offsetY, expected; };
    // A sits at (0, 1), B at (1, 1), C at (0, 0) and D at (1, 0). The centre gives (0 + 1 + 0.2 +
    // 0.6) / 4 = 0.45. In the last row 0.8 + 0.7 and 0.5 + 1.0 both come to 1.5 and are clamped to
    // 1, which is corner B.
    const Case cases[] {
        { 0.0f, 1.0f, 0.0f, 0.0f, 0.0f },  // A
        { 1.0f, 1.0f, 0.0f, 0.0f, 1.0f },  // B
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.2f },  // C
        { 1.0f, 0.0f, 0.0f, 0.0f, 0.6f },  // D
        { 0.5f, 0.5f, 0.0f, 0.0f, 0.45f }, // the mean
        { 0.2f, 0.5f, 0.3f, 0.0f, 0.45f }, // modulation moves the pad
        { 0.8f, 0.5f, 0.7f, 1.0f, 1.0f },  // and is clamped to it: B
    };

    for (const auto& c : cases)
    {
        setPad (c.x, c.y);
        // Offsets are written for every case, zeros included, so none is left over from the case
        // before.
        padX->setModulationOffset (c.offsetX);
        padY->setModulationOffset (c.offsetY);

        expectCurveNear (update(), flat (c.expected), 1.0e-6f);
    }
}

TEST_F (CurveBankTest, ASoloShowsTheSoloedCurveAtOnce)
{
    pushFlatCurves();
    setPad (0.5f, 0.5f);
    expectCurveNear (update(), flat (0.45f), 1.0e-6f);

    // No new edits arrive: the solo still shows B, not the blend from before.
    solos[1]->setValue (1.0f);
    EXPECT_EQ (update(), flat (1.0f));
    // A second update without any change must keep the solo and not fall back to the blend.
    EXPECT_EQ (update(), flat (1.0f));
}

TEST_F (CurveBankTest, EditsMadeWhileSoloedReachTheBlend)
{
    pushFlatCurves();
    solos[2]->setValue (1.0f);
    EXPECT_EQ (update(), flat (0.2f));

    bank->push (2, flat (0.9f));
    EXPECT_EQ (update(), flat (0.9f));

    solos[2]->setValue (0.0f);
    // The pad goes to C's corner, so the blend equals curve C and the edit shows up undiluted.
    setPad (0.0f, 0.0f);
    EXPECT_EQ (update(), flat (0.9f)) << "the blend uses the edit made during the solo";
    EXPECT_EQ (bank->getCurrentCurve (2), flat (0.9f));
}

TEST_F (CurveBankTest, TheFirstSoloWins)
{
    pushFlatCurves();
    solos[3]->setValue (1.0f);
    // Solo 1 is set later and only to 0.25, yet it wins: the lowest index counts, not the order of
    // setting, and a value well below 1 already switches a solo on.
    solos[1]->setValue (0.25f);

    EXPECT_EQ (bank->getSoloIndex(), 1u);
    EXPECT_EQ (update(), flat (1.0f));
}

TEST_F (CurveBankTest, AnEmptyCurveCountsAsTheDefault)
{
    bank->publishAll ({ Curve {}, flat (1.0f), flat (0.2f), flat (0.6f) });

    EXPECT_EQ (update(), defaultCurve);

    // Halfway between A and B: (0.5 + 1.0) / 2 = 0.75. An empty A read as 0 would give 0.5.
    setPad (0.5f, 1.0f);
    expectCurveNear (update(), flat (0.75f), 1.0e-6f);

    solos[0]->setValue (1.0f);
    EXPECT_EQ (update(), defaultCurve);
}

TEST_F (CurveBankTest, StepModeBlendsIntoAStaircase)
{
    const Curve ramp { { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } };
    const Curve steps { { 0.0f, 0.2f }, { 0.3f, 0.2f }, { 0.3f, 0.8f }, { 1.0f, 0.8f } };
    bank->publishAll ({ steps, ramp, ramp, ramp });
    bank->setStepMode (true);

    const auto result = update();

    // With fewer points the loop below could pass without having seen a step.
    ASSERT_GE (result.size(), 3u);

    for (std::size_t i = 1; i < result.size(); ++i)
    {
        // A jump is two points with the same x. Between points with different x the level must
        // hold exactly.
        if (result[i].x != result[i - 1].x)
        {
            EXPECT_EQ (result[i].y, result[i - 1].y) << ::testing::PrintToString (result);
        }
    }
}

TEST_F (CurveBankTest, ABlockOfCurveWorkAllocatesNothingAndReachesTheEditor)
{
    CurveTransform transform;
    velqo::dsp::CurveQuantiser quantiser;
    velqo::dsp::CurveSampler sampler;
    // Preparation, the grid and the push stay outside the guarded block, which covers only the
    // work repeated for each block.
    sampler.prepare();

    const CurveGrid grid { 0.0f, 0.5f, 1.0f };
    quantiser.setGrid (&grid);
    bank->push (0, { { 0.0f, 0.1f }, { 0.5f, 0.7f }, { 1.0f, 0.1f } });

    Curve curve, spread;

    withoutAllocations ([&]
    {
        transform.setStepMode (false);
        bank->setStepMode (false);
        transform.setCurveControls (0.0f, 0.75f, 0.5f);
        transform.setSpreadControls (0.0f, 0.0f, 0.0f);

        bank->update (curve);
        // Copied before the transform, so curve and spread both start from the untransformed
        // blend.
        spread = curve;
        transform.apply (curve, false);
        transform.apply (spread, true);
        quantiser.quantiseCurve (curve);
        quantiser.quantiseCurve (spread);
        bank->getDisplayCurve().push (curve);
        bank->getDisplaySpread().push (spread);
        sampler.evaluateCurve (curve, 0);
        sampler.evaluateCurve (spread, 1);
    });

    // Shifted by half a period and snapped to the grid.
    Curve shown;
    ASSERT_TRUE (bank->getDisplayCurve().tryPull (shown));
    // Half a period swaps the levels: 0.7 moves to the ends and 0.1 to the middle. On the grid 0.7
    // goes to 0.5, which is 0.2 away against 0.3 for 1.0, and 0.1 goes to 0.
    expectCurveNear (shown, { { 0.0f, 0.5f }, { 0.5f, 0.0f }, { 1.0f, 0.5f } });
    EXPECT_EQ (sampler.getSampledValue (0, 0), 0.5f);
}
} // namespace
