/*
 * Checks that the custom LFO plays its stored curve once per cycle, turning a curve value v in
 * 0..1 into the output 2v - 1. The fixture writes a curve into the modulator tree and puts the LFO
 * at a chosen phase by resetting it and running one block on a stopped host. A curve stored before
 * construction is read by the constructor, while one stored later reaches playback after
 * deliverPendingMessages. Refused curve text leaves the last valid curve playing, or the flat line
 * if there was none.
 */
#include "GeneratorTestSupport.h"

#include "dsp/curves/CurveJson.h"
#include "dsp/modulation/generators/CustomLFO.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace velqo::dsp::modulation;
using velqo::test::deliverPendingMessages;
using velqo::test::runBlockAtPhase;
using velqo::test::ScriptedHost;
using velqo::test::setStoredValue;
using velqo::test::storedEnum;
using velqo::utilities::Curve;

namespace
{
struct CustomLFOFixture : public ::testing::Test
{
    void storeCurve (const Curve& curve) { storeCurveText (velqo::utilities::curveToVar (curve)); }

    // Takes any var, so a test can bypass curveToVar and store malformed text or a wrong type. The
    // text is a property of the curve element itself, not the value property that setStoredValue
    // writes.
    void storeCurveText (const juce::var& text)
    {
        modulatorTree.getChildWithName (velqo::customLFOCurve).setProperty (velqo::curve, text, nullptr);
    }

    // Each call resets the LFO and sets the host position anew, so one LFO can be sampled at the
    // phases in any order.
    float outputAtPhase (CustomLFO& lfo, double phase)
    {
        runBlockAtPhase (host, lfo, phase);
        return lfo.getOutput (IModulate::firstOutput);
    }

    juce::ValueTree modulatorTree = velqo::test::makeFourBarModulatorTree();
    ScriptedHost host;
};

// Multiples of 1/1024, so that quarter note 16 p is exact. 0.4990234375 is 511/1024 and
// 0.9990234375 is 1023/1024: one step before the middle and before the end of the cycle, where a
// misplaced jump would show.
const std::array<double, 9> phases { 0.0, 0.125, 0.25, 0.375, 0.4990234375, 0.5, 0.625, 0.75, 0.9990234375 };
} // namespace

//==============================================================================
TEST_F (CustomLFOFixture, PlaysTheDrawnCurveOnePassPerCycle)
{
    struct Case
    {
        const char* what;
        Curve curve;
        // Matched to phases by index. The triangle at 511/1024 is on its falling segment: 1 -
        // 0.2490234375 / 0.5 = 0.501953125, and 2v - 1 gives 0.00390625.
        std::array<float, phases.size()> outputs;
    };

    // At a vertical step the later point wins, so phase 0.5 already reads the upper value. The
    // overshooting curve is interpolated first and clamped afterwards: at 0.375 it reaches -0.5 +
    // 4 * 0.375 = 1, which gives output 1.
    const Case cases[] = {
        { "the default flat line", getDefaultCustomLFOCurve(), { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "a rising ramp", { { 0.0f, 0.0f }, { 1.0f, 1.0f } },
          { -1.0f, -0.75f, -0.5f, -0.25f, -0.001953125f, 0.0f, 0.25f, 0.5f, 0.998046875f } },
        { "a vertical step at 0.5", { { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 1.0f } },
          { -1, -1, -1, -1, -1, 1, 1, 1, 1 } },
        // As drawn in step mode on a grid of four.
        { "four steps", { { 0.0f, 0.0f }, { 0.25f, 0.0f }, { 0.25f, 0.25f }, { 0.5f, 0.25f }, { 0.5f, 0.75f }, { 0.75f, 0.75f }, { 0.75f, 1.0f }, { 1.0f, 1.0f } },
          { -1.0f, -1.0f, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 1.0f } },
        { "a triangle", { { 0.0f, 0.5f }, { 0.25f, 1.0f }, { 0.75f, 0.0f }, { 1.0f, 0.5f } },
          { 0.0f, 0.5f, 1.0f, 0.5f, 0.00390625f, 0.0f, -0.5f, -1.0f, -0.00390625f } },
        // Before the first point its value holds; after the last point, the last value.
        { "points inside the cycle only", { { 0.25f, 1.0f }, { 0.75f, 0.0f } },
          { 1.0f, 1.0f, 1.0f, 0.5f, 0.00390625f, 0.0f, -0.5f, -1.0f, -1.0f } },
        // Values outside 0..1 cannot leave the output range.
        { "overshooting values", { { 0.0f, -0.5f }, { 0.5f, 1.5f }, { 1.0f, 1.5f } },
          { -1, -1, 0, 1, 1, 1, 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        // Stored before the LFO is built, so no message delivery is needed here.
        storeCurve (c.curve);
        CustomLFO lfo (modulatorTree);

        for (size_t i = 0; i < phases.size(); ++i)
            EXPECT_NEAR (outputAtPhase (lfo, phases[i]), c.outputs[i], 1.0e-6f) << c.what << " at " << phases[i];
    }
}

TEST (CustomLFO, EmptyCurveGivesZero)
{
    EXPECT_EQ (CustomLFO::outputAt (Curve {}, 0.3f), 0.0f);
    // 2 * 0.75 - 1 = 0.5, on either side of the point.
    EXPECT_EQ (CustomLFO::outputAt ({ { 0.5f, 0.75f } }, 0.3f), 0.5f) << "one point: its value everywhere";
    EXPECT_EQ (CustomLFO::outputAt ({ { 0.5f, 0.75f } }, 0.7f), 0.5f);
}

TEST_F (CustomLFOFixture, ACurveChangeShowsAtTheFirstBlockAfterTheHandOver)
{
    CustomLFO lfo (modulatorTree);
    EXPECT_EQ (outputAtPhase (lfo, 0.25), 0.0f);

    storeCurve ({ { 0.0f, 0.0f }, { 1.0f, 1.0f } });
    EXPECT_EQ (outputAtPhase (lfo, 0.25), 0.0f) << "not before the message thread hands it over";

    deliverPendingMessages();
    // The ramp holds 0.25 at this phase, so the output is 2 * 0.25 - 1.
    EXPECT_FLOAT_EQ (outputAtPhase (lfo, 0.25), -0.5f);
    EXPECT_FLOAT_EQ (outputAtPhase (lfo, 0.75), 0.5f) << "and it stays";
}

TEST_F (CustomLFOFixture, InvalidCurveTextsKeepTheLastValidCurve)
{
    storeCurve ({ { 0.0f, 0.0f }, { 1.0f, 1.0f } });
    CustomLFO lfo (modulatorTree);
    ASSERT_FLOAT_EQ (outputAtPhase (lfo, 0.75), 0.5f);

    const juce::var badTexts[] = {
        "not json",
        "[0.0, 0.5, 1.0",
        "[0, 0, 1, 1]",               // integer literals
        "[0.0, 0.5, 1.0]",            // an odd count
        "[0.5, 0.0, 0.25, 1.0]",      // x decreases
        "{\"x\": 0.5}",
        juce::var (3.5),
        juce::var(),
    };

    for (const auto& text : badTexts)
    {
        storeCurveText (text);
        EXPECT_NO_THROW (deliverPendingMessages()) << text.toString();
        EXPECT_FLOAT_EQ (outputAtPhase (lfo, 0.75), 0.5f) << text.toString();
    }
}

TEST_F (CustomLFOFixture, AnInvalidStoredCurvePlaysTheFlatLine)
{
    // x falls from 1.0 to 0.0, and there is no earlier valid curve to keep.
    storeCurveText ("[1.0, 0.0, 0.0, 1.0]");
    CustomLFO lfo (modulatorTree);

    for (const auto phase : phases)
        EXPECT_EQ (outputAtPhase (lfo, phase), 0.0f) << phase;
}

TEST_F (CustomLFOFixture, EditorKeysDoNotChangeThePlayback)
{
    const Curve ramp { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
    storeCurve (ramp);
    CustomLFO lfo (modulatorTree);

    std::vector<float> before;
    for (const auto phase : phases)
        before.push_back (outputAtPhase (lfo, phase));

    // These keys sit beside the curve text in the same element, so changing them must not disturb
    // the curve in use.
    auto curveElement = modulatorTree.getChildWithName (velqo::customLFOCurve);
    curveElement.setProperty (velqo::stepMode, true, nullptr);
    curveElement.setProperty (velqo::gridActive, true, nullptr);
    curveElement.getChildWithName (velqo::gridSize).setProperty (velqo::value, storedEnum (2, numCustomLFOGridSizes), nullptr);
    deliverPendingMessages();

    for (size_t i = 0; i < phases.size(); ++i)
        EXPECT_EQ (outputAtPhase (lfo, phases[i]), before[i]) << phases[i];
}

TEST (CustomLFOGridSize, CoversTwoToSixteenDivisions)
{
    // Two to sixteen inclusive: 16 - 2 + 1 = 15 members.
    EXPECT_EQ (velqo::utilities::EnumTraits<CustomLFO::GridSize>::count, 15);
    EXPECT_EQ (CustomLFO::getNumDivisions (CustomLFO::GridSize::Two), 2);
    EXPECT_EQ (CustomLFO::getNumDivisions (CustomLFO::GridSize::Eight), 8);
    EXPECT_EQ (CustomLFO::getNumDivisions (CustomLFO::GridSize::Sixteen), 16);

    // The stored default selects eight divisions.
    const auto tree = velqo::test::makeDefaultModulatorTree();
    const velqo::utilities::EnumClassAttachment<CustomLFO::GridSize> gridSize (
        tree.getChildWithName (velqo::customLFOCurve).getChildWithName (velqo::gridSize), nullptr);
    EXPECT_EQ (gridSize.getValue(), CustomLFO::GridSize::Eight);
}
