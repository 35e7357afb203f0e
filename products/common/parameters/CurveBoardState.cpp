/*
 * Turns curves into the stored form of a curve board and back into point lists. A converter given
 * by the caller changes the heights only on reading, so the tree keeps its stored heights.
 */
#include "common/parameters/CurveBoardState.h"

#include "core/state/Identifiers.h"
#include "dsp/curves/CurveJson.h"

namespace velqo::products
{
utilities::Curve makeFlatCurve (float y)
{
    utilities::Curve curve;
    curve.push_back ({ 0.0f, y });
    curve.push_back ({ 1.0f, y });
    return curve;
}

juce::ValueTree makeCurveBoardState (const utilities::Curve& defaultCurve)
{
    const auto text = utilities::curveToVar (defaultCurve);
    juce::ValueTree board (velqo::curveBoard);

    // No undo manager is passed, so filling a new board can't be undone.
    for (const auto& key : { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD, velqo::displayCurve })
        board.setProperty (key, text, nullptr);

    board.setProperty (velqo::showCurve, 0, nullptr);
    return board;
}

std::array<utilities::Curve, 4> readCurveBoardCurves (const juce::ValueTree& curveBoard,
                                                      const std::function<float (float)>& fromStored)
{
    std::array<utilities::Curve, 4> curves;
    const juce::Identifier keys[] { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD };

    for (size_t i = 0; i < curves.size(); ++i)
    {
        const auto result = utilities::varToCurve (curveBoard.getProperty (keys[i]));
        // Skipping keeps each curve in its own slot: unreadable text in `curveB` leaves
        // `curves[1]` empty, while `curveC` still lands in `curves[2]`.
        if (result.failed())
            continue;

        curves[i] = result.getCurve();
        // Calling an empty function would throw, hence the test.
        if (fromStored)
            for (auto& point : curves[i])
                point.y = fromStored (point.y);
    }

    return curves;
}
} // namespace velqo::products
