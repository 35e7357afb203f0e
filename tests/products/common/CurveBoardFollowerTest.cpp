#include "common/parameters/CurveBoardState.h"
#include "common/spectral/CurveBoardFollower.h"
#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"

#include <gtest/gtest.h>

namespace
{
using velqo::utilities::Curve;
using velqo::utilities::NormalisedAudioParameter;

NormalisedAudioParameter makeParameter (const char* id, float defaultValue)
{
    return { id, id, velqo::utilities::ValueRange (defaultValue, id, {}, juce::NormalisableRange<float> (0.0f, 1.0f)) };
}

/** The curve road of a product with the live tree it follows. */
struct FollowedCurves
{
    FollowedCurves()
    {
        parameters.appendChild (velqo::utilities::createRangedValueNode (velqo::curveStepEnabled, false), nullptr);
        parameters.appendChild (velqo::products::makeCurveBoardState (velqo::products::makeFlatCurve()), nullptr);
    }

    /** The blend of the curves the audio side holds now, at the pad's default (curve A). */
    Curve blend()
    {
        curves.update ({}, false);
        return curves.getMixedCurve();
    }

    NormalisedAudioParameter soloA = makeParameter ("a", 0.0f), soloB = makeParameter ("b", 0.0f), soloC = makeParameter ("c", 0.0f),
                             soloD = makeParameter ("d", 0.0f), padX = makeParameter ("x", 0.0f), padY = makeParameter ("y", 1.0f);
    velqo::products::SpectralCurves curves { { &soloA, &soloB, &soloC, &soloD }, &padX, &padY, velqo::products::makeFlatCurve() };
    juce::ValueTree parameters { velqo::parameters };
    velqo::products::CurveBoardFollower follower { parameters, curves, [] (float stored) { return stored / 2.0f; } };
};

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }
} // namespace

// A preset or host state that changes the stored curves is heard without an
// editor: the curves reach the audio side, converted from their stored form.
TEST (CurveBoardFollower, HandsOverCurvesTheStateChanges)
{
    FollowedCurves followed;
    const Curve stored { { 0.0f, 1.0f }, { 1.0f, 0.2f } };

    followed.parameters.getChildWithName (velqo::curveBoard).setProperty (velqo::curveA, velqo::utilities::curveToVar (stored), nullptr);
    settle();

    const auto blend = followed.blend();
    ASSERT_EQ (blend.size(), 2u);
    EXPECT_FLOAT_EQ (blend[0].y, 0.5f);
    EXPECT_FLOAT_EQ (blend[1].y, 0.1f);
}

TEST (CurveBoardFollower, FollowsTheStepSwitchAndNothingElse)
{
    FollowedCurves followed;
    followed.parameters.getChildWithName (velqo::curveStepEnabled).setProperty (velqo::value, 1.0, nullptr);
    settle();
    EXPECT_TRUE (followed.curves.isStepMode());

    // Another property of the board (a view setting) hands nothing over.
    followed.parameters.getChildWithName (velqo::curveBoard).setProperty (velqo::showCurve, -1, nullptr);
    followed.curves.pushCurves ({ Curve { { 0.0f, 0.9f }, { 1.0f, 0.9f } }, {}, {}, {} });
    settle();
    EXPECT_FLOAT_EQ (followed.blend()[0].y, 0.9f);
}
