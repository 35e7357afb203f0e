/*
 * Checks three stages of curve processing: a transform that inverts, shifts and skews a curve, a
 * quantiser that snaps its y values to a grid, and a sampler that reads it into a two-channel
 * table of 4096 entries. The transform tests build their expected curve from the free curve
 * functions through composed and compare point by point. The sampler tests evaluate a curve into a
 * channel, then read it back directly or through getBlock, where the block processor takes effect.
 * A sampler has no table until prepare has run, so the fixture calls that first.
 */
#include "dsp/curves/CurveOperations.h"
#include "dsp/curves/CurveQuantiser.h"
#include "dsp/curves/CurveSampler.h"
#include "dsp/curves/CurveTransform.h"
#include "support/AllocationGuard.h"

#include "CurveTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace velqo::utilities;
using velqo::dsp::CurveQuantiser;
using velqo::dsp::CurveSampler;
using velqo::test::expectCurveNear;
using velqo::test::withoutAllocations;

// The two points at x = 0.5 form a vertical step, so the tests also cover points that share an x.
// The peak of 0.9 lies inside the curve, and both ends have the same y of 0.2.
const Curve shape { { 0.0f, 0.2f }, { 0.3f, 0.9f }, { 0.5f, 0.4f }, { 0.5f, 0.6f }, { 0.8f, 0.1f }, { 1.0f, 0.2f } };

/** What apply should do: invert, shift, then skew with the given amounts. */
Curve composed (Curve curve, float invert, bool aroundPeak, float shift, float skew, bool stepMode)
{
    if (aroundPeak)
        invertCurveAroundPeak (curve, invert);
    else
        invertCurve (curve, invert);

    // The order matters: shifting moves the x positions that the skew then bends, so swapping the
    // two steps would give another curve.
    shiftCurve (curve, shift, stepMode);

    // A skew of zero skips the call, so the expected curve then keeps the exact points left by the
    // shift.
    if (skew != 0.0f)
        skewCurve (curve, skew, 0.9f);

    return curve;
}

//==============================================================================
TEST (CurveTransform, DefaultControlsLeaveTheCurve)
{
    CurveTransform transform;
    // For shift and skew the neutral host position is the middle, 0.5, while invert and the spread
    // amounts rest at 0.
    transform.setCurveControls (0.0f, 0.5f, 0.5f);
    transform.setSpreadControls (0.0f, 0.0f, 0.0f);

    auto curve = shape;
    auto spread = shape;
    withoutAllocations ([&]
    {
        transform.apply (curve, false);
        transform.apply (spread, true);
    });

    // The comparison is exact, so neutral controls may not even add rounding errors to the points.
    EXPECT_EQ (curve, shape);
    EXPECT_EQ (spread, shape);
}

TEST (CurveTransform, MapsTheHostControls)
{
    CurveTransform transform;
    transform.setCurveControls (0.3f, 0.75f, 0.25f);

    EXPECT_FLOAT_EQ (transform.getInvert(), 0.3f);
    // Shift and skew go from the host's 0..1 to -1..1 as 2 * v - 1, so 0.75 becomes 0.5 and 0.25
    // becomes -0.5. Invert is passed on as it is.
    EXPECT_FLOAT_EQ (transform.getShift(), 0.5f);
    EXPECT_FLOAT_EQ (transform.getSkew(), -0.5f);
}

TEST (CurveTransform, InvertsShiftsAndSkewsInThatOrder)
{
    for (const auto aroundPeak : { true, false })
    {
        for (const auto stepMode : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << "aroundPeak " << aroundPeak << ", stepMode " << stepMode);

            CurveTransform transform;
            transform.setInvertAroundPeak (aroundPeak);
            transform.setStepMode (stepMode);
            transform.setCurveControls (0.6f, 0.7f, 0.9f);

            auto curve = shape;
            withoutAllocations ([&] { transform.apply (curve, false); });

            // The host values 0.7 and 0.9 turn into a shift of 0.4 and a skew of 0.8, which is
            // what composed takes.
            expectCurveNear (curve, composed (shape, 0.6f, aroundPeak, 0.4f, 0.8f, stepMode));
        }
    }
}

TEST (CurveTransform, SpreadAmountsAddAndReflect)
{
    struct Case
    {
        const char* name;
        float invert01, shift01, skew01;
        float spreadInvert, spreadShift, spreadSkew;
        float invert, shift, skew; // what the spread curve gets
    };

    // Spread amounts add to the mapped controls, the shift at half weight: 0 + 0.4 / 2 = 0.2.
    // Invert and skew reflect at their limits, so 0.8 + 0.5 = 1.3 comes back to 0.7. The shift is
    // expected to wrap round instead: 0.8 + 0.3 = 1.1 becomes -0.9, and -0.9 - 0.3 = -1.2 becomes
    // 0.8.
    const Case cases[] {
        { "withinRange", 0.2f, 0.5f, 0.5f, 0.3f, 0.4f, 0.25f, 0.5f, 0.2f, 0.25f },
        { "reflected", 0.8f, 0.9f, 0.85f, 0.5f, 0.6f, 0.6f, 0.7f, -0.9f, 0.7f },
        { "reflectedLow", 0.0f, 0.05f, 0.15f, 0.0f, -0.6f, -0.6f, 0.0f, 0.8f, -0.7f },
        { "skewCancels", 0.0f, 0.5f, 0.75f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        CurveTransform transform;
        transform.setCurveControls (c.invert01, c.shift01, c.skew01);
        transform.setSpreadControls (c.spreadInvert, c.spreadShift, c.spreadSkew);

        auto spread = shape;
        transform.apply (spread, true);

        // No mode was set on the transform, so this also pins its defaults: inversion around the
        // peak and step mode off.
        expectCurveNear (spread, composed (shape, c.invert, true, c.shift, c.skew, false), 1.0e-4f);
    }
}

TEST (CurveTransform, BypassLeavesBothCurves)
{
    CurveTransform transform;
    // Every control is away from neutral, so a bypass that let one of them through would alter a
    // curve.
    transform.setCurveControls (1.0f, 0.2f, 0.9f);
    transform.setSpreadControls (0.5f, 0.5f, 0.5f);
    transform.setBypass (true);

    auto curve = shape;
    auto spread = shape;
    transform.apply (curve, false);
    transform.apply (spread, true);

    EXPECT_EQ (curve, shape);
    EXPECT_EQ (spread, shape);
}

//==============================================================================
TEST (CurveQuantiser, SnapsValuesOnlyWhileAGridIsSet)
{
    CurveQuantiser quantiser;
    const CurveGrid grid { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };

    // A new quantiser has no grid and must pass the curve through unchanged.
    auto curve = shape;
    withoutAllocations ([&] { quantiser.quantiseCurve (curve); });
    EXPECT_FALSE (quantiser.isEnabled());
    EXPECT_EQ (curve, shape);

    quantiser.setGrid (&grid);
    EXPECT_TRUE (quantiser.isEnabled());
    withoutAllocations ([&] { quantiser.quantiseCurve (curve); });

    // 0.2 -> 0.25, 0.9 -> 1.0, 0.4 -> 0.5, 0.6 -> 0.5, 0.1 -> 0.0; x unchanged.
    expectCurveNear (curve, { { 0.0f, 0.25f }, { 0.3f, 1.0f }, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.8f, 0.0f }, { 1.0f, 0.25f } }, 0.0f);
    EXPECT_EQ (quantiser.quantiseValue (0.7f), 0.75f);

    quantiser.setGrid (nullptr);
    EXPECT_FALSE (quantiser.isEnabled());
    auto untouched = shape;
    quantiser.quantiseCurve (untouched);
    EXPECT_EQ (untouched, shape);
}

TEST (CurveQuantiser, TakesTheLatestGridAndIgnoresAnEmptyOne)
{
    CurveQuantiser quantiser;
    const CurveGrid coarse { 0.0f, 1.0f };
    const CurveGrid fine { 0.1f, 0.2f, 0.3f };
    const CurveGrid empty;

    quantiser.setGrid (&coarse);
    quantiser.setGrid (&fine);

    auto curve = shape;
    quantiser.quantiseCurve (curve);

    // Exact comparison works because a snapped value is a grid entry itself. Values above the grid
    // take its top entry, so 0.9 and 0.6 both become 0.3. The coarse grid would have left only 0
    // and 1.
    for (const auto& point : curve)
        EXPECT_TRUE (point.y == 0.1f || point.y == 0.2f || point.y == 0.3f) << point.y;

    // An empty grid has to replace the fine one, not leave it in force: 0.42 stays 0.42 below,
    // where the fine grid would give 0.3.
    quantiser.setGrid (&empty);
    auto unchanged = shape;
    quantiser.quantiseCurve (unchanged);
    EXPECT_EQ (unchanged, shape);
    EXPECT_EQ (quantiser.quantiseValue (0.42f), 0.42f);
}

//==============================================================================
class CurveSamplerTest : public ::testing::Test
{
protected:
    void SetUp() override { sampler.prepare(); }

    // Reads through getBlock, so the value has been through the block processor, if one is set.
    float processed (int channel, int index)
    {
        return sampler.getBlock().getSample (channel, index);
    }

    CurveSampler sampler;
};

TEST_F (CurveSamplerTest, SamplesByLinearInterpolationClampedToTheUnit)
{
    // The y values leave 0..1 on purpose. Clamping must follow interpolation: at x = 0.0625 the
    // line from -0.5 to 1.5 is at 0, while clamping the points first would give 0.25.
    const Curve loud { { 0.0f, -0.5f }, { 0.25f, 1.5f }, { 0.5f, 0.3f }, { 0.5f, 0.7f }, { 1.0f, 0.0f } };

    withoutAllocations ([&] { sampler.evaluateCurve (loud, 1); });

    for (int i = 0; i < CurveSampler::numPoints; ++i)
    {
        // Dividing by the last index puts the final entry at exactly x = 1.
        const auto x = static_cast<float> (i) / static_cast<float> (CurveSampler::numPoints - 1);
        ASSERT_NEAR (sampler.getSampledValue (1, i), juce::jlimit (0.0f, 1.0f, valueAt (loud, x)), 1.0e-6f) << "entry " << i;
        ASSERT_EQ (sampler.getSampledValue (0, i), 0.0f) << "the other channel stays";
    }
}

TEST_F (CurveSamplerTest, MapsTablePositionsThroughThePositionMap)
{
    constexpr float nyquist = 24000.0f;
    sampler.setPositionMap ([] (float p) { return normaliseLog (p, 50.0f / nyquist, 20000.0f / nyquist); });

    const Curve curve { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.5f } };
    withoutAllocations ([&] { sampler.evaluateCurve (curve, 0); });

    // A step of 7 saves time and still reaches the last entry, since 4095 = 7 * 585.
    for (int i = 0; i < CurveSampler::numPoints; i += 7)
    {
        const auto fraction = static_cast<float> (i) / static_cast<float> (CurveSampler::numPoints - 1);
        const auto x = normaliseLog (fraction, 50.0f / nyquist, 20000.0f / nyquist);
        ASSERT_NEAR (sampler.getSampledValue (0, i), valueAt (curve, x), 1.0e-5f) << "entry " << i;
    }

    // About 1 kHz, log-midway between 50 Hz and 20 kHz, reads the curve near x = 0.5.
    const auto entryOf1kHz = static_cast<int> (std::sqrt (50.0f * 20000.0f) / nyquist * 4095.0f + 0.5f);
    // The entry works out as 1000 / 24000 * 4095 + 0.5 = 171.1, cut to 171. That stands for about
    // 1002 Hz, just past the curve's peak, hence the wider tolerance.
    EXPECT_NEAR (sampler.getSampledValue (0, entryOf1kHz), 1.0f, 2.0e-3f);
    // The last entry stands for 24 kHz, above the map's 20 kHz top, and must read the curve's end
    // value.
    EXPECT_EQ (sampler.getSampledValue (0, CurveSampler::numPoints - 1), 0.5f);
}

TEST_F (CurveSamplerTest, AppliesTheBlockProcessorOnceToFreshValues)
{
    // Maps 0.75 to 2 * 0.75 - 1 = 0.5. Applied again to its own output it would give 0, so the
    // checks below show that mapping starts from the sampled values.
    sampler.setBlockProcessor ([] (juce::dsp::AudioBlock<float>& block)
    {
        block.multiplyBy (2.0f);
        block.subtract (1.0f);
    });

    const Curve flat { { 0.0f, 0.75f }, { 1.0f, 0.75f } };
    const Curve single { { 0.5f, 0.1f } };

    withoutAllocations ([&]
    {
        sampler.evaluateCurve (flat, 0);
        sampler.evaluateCurve (flat, 1);
        EXPECT_FLOAT_EQ (processed (0, 100), 0.5f);
        EXPECT_FLOAT_EQ (processed (1, 100), 0.5f) << "a second getBlock does not map again";

        // Curves of fewer than two points leave a channel as it was, also after mapping.
        sampler.evaluateCurve (single, 0);
        // Had the single point been sampled, channel 0 would read 2 * 0.1 - 1 = -0.8.
        sampler.evaluateCurve ({}, 1);
        EXPECT_FLOAT_EQ (processed (0, 4095), 0.5f);
        EXPECT_FLOAT_EQ (processed (1, 0), 0.5f);
    });
}

TEST_F (CurveSamplerTest, AProcessorOfTheValuesAloneRunsOnlyWhenTheyChange)
{
    // The mapping's own input (here a count) would change every block; only
    // its promise of depending on the values alone lets its result stand.
    for (const auto valuesOnly : { false, true })
    {
        SCOPED_TRACE (valuesOnly ? "values only" : "any processor");
        int runs = 0;
        // Each run adds its own number, so a result shows which run made it. Without the promise,
        // each of the four getBlock calls in the guarded part runs the processor again on the
        // sampled values, giving 0.25 + 1, 0.25 + 2, 0.75 + 3 and 0.25 + 4.
        sampler.setBlockProcessor ([&runs] (juce::dsp::AudioBlock<float>& block) { block.add (static_cast<float> (++runs)); }, valuesOnly);

        const Curve low { { 0.0f, 0.25f }, { 1.0f, 0.25f } };
        const Curve high { { 0.0f, 0.75f }, { 1.0f, 0.75f } };

        withoutAllocations ([&]
        {
            sampler.evaluateCurve (low, 0);
            EXPECT_FLOAT_EQ (processed (0, 10), 1.25f);
            sampler.evaluateCurve (low, 0);
            EXPECT_FLOAT_EQ (processed (0, 10), valuesOnly ? 1.25f : 2.25f) << "the same curve again";
            EXPECT_EQ (runs, valuesOnly ? 1 : 2);

            sampler.evaluateCurve (high, 1);
            EXPECT_FLOAT_EQ (processed (1, 10), valuesOnly ? 2.75f : 3.75f) << "a new curve on either channel";
            // With the promise, one run serves both channels: 0.75 + 2 and 0.25 + 2 come from the
            // same second run.
            EXPECT_FLOAT_EQ (processed (0, 10), valuesOnly ? 2.25f : 4.25f);
        });

        // Clearing counts as a change of values, so the processor runs once more even with the
        // promise, now on zeros: 0 + 3 or 0 + 5.
        sampler.prepare();
        EXPECT_FLOAT_EQ (processed (0, 10), valuesOnly ? 3.0f : 5.0f) << "a preparation clears the table";
    }
}

TEST_F (CurveSamplerTest, ACurveSampledAgainKeepsItsValuesAndAChangeOrANewMapTakesEffect)
{
    const Curve low { { 0.0f, 0.25f }, { 1.0f, 0.25f } };
    const Curve ramp { { 0.0f, 0.0f }, { 1.0f, 1.0f } };

    withoutAllocations ([&]
    {
        sampler.evaluateCurve (low, 0);
        sampler.evaluateCurve (low, 0);
        EXPECT_FLOAT_EQ (sampler.getSampledValue (0, 2000), 0.25f);

        sampler.evaluateCurve (ramp, 0);
        EXPECT_NEAR (sampler.getSampledValue (0, 2000), 2000.0f / 4095.0f, 1.0e-6f);
        sampler.evaluateCurve (low, 0);
        EXPECT_FLOAT_EQ (sampler.getSampledValue (0, 2000), 0.25f) << "back to the first curve";
    });

    sampler.evaluateCurve (ramp, 1);
    sampler.setPositionMap ([] (float p) { return p * 0.5f; });
    // The curve equals the one already in this channel, so skipping it as unchanged would leave
    // 1.0 here. The new map reads the ramp at 1 * 0.5.
    sampler.evaluateCurve (ramp, 1);
    EXPECT_NEAR (sampler.getSampledValue (1, 4095), 0.5f, 1.0e-6f) << "the same curve, read through the new map";

    // Preparing must forget which curve was sampled but keep the position map: the last entry
    // returns to 0.5, not 0 or 1.
    sampler.prepare();
    sampler.evaluateCurve (ramp, 1);
    EXPECT_NEAR (sampler.getSampledValue (1, 4095), 0.5f, 1.0e-6f) << "a cleared table is filled again";
}

TEST (CurveSampler, IgnoresBadChannelsAndAnUnpreparedTable)
{
    // Built without the fixture, because the first part needs a sampler that has not been
    // prepared.
    CurveSampler sampler;
    const Curve curve { { 0.0f, 0.5f }, { 1.0f, 0.5f } };

    sampler.evaluateCurve (curve, 0);
    EXPECT_EQ (sampler.getBlock().getNumSamples(), 0u);

    sampler.prepare();
    sampler.evaluateCurve (curve, 2);
    sampler.evaluateCurve (curve, -1);
    EXPECT_EQ (sampler.getBlock().getNumChannels(), 2u);
    EXPECT_EQ (sampler.getBlock().getNumSamples(), 4096u);
    // The curve is 0.5 throughout, so a maximum of 0 proves that neither bad channel index wrote
    // to the table.
    EXPECT_EQ (sampler.getBlock().findMinAndMax().getEnd(), 0.0f);
}
} // namespace
