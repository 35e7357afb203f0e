/*
 * Supplies the presets as functions from the controller's current curve to a new one. The board
 * fills the slots again before a menu is built, so the copies and colours are up to date, and
 * inverted and randomised curves end in finishPreset, which fits them to the editor's grid and
 * step mode.
 */
#include "editor/curves/CurveBoard.h"

#include "dsp/curves/CurveOperations.h"
#include "gui/skins/GUIScale.h"

#include <algorithm>

// The six curve presets a controller's menu offers.
namespace velqo::gui::components
{
CurveBoard::Curve CurveBoard::finishPreset (Curve curve) const
{
    const auto grid = editor.getYGrid();

    if (! grid.empty())
        for (auto& point : curve)
            point.y = velqo::utilities::findNearestValue (point.y, grid);

    // Thinned after snapping, which can level neighbouring points.
    return velqo::utilities::thinCurve (curve, editor.isStepMode(), getCurveThinningDistance());
}

CurveBoard::Curve CurveBoard::invertPreset (Curve curve) const
{
    if (invertKeepsMaximum)
        velqo::utilities::invertCurveAroundPeak (curve, 1.0f);
    else
        for (auto& point : curve)
            point.y = 1.0f - point.y;

    return finishPreset (curve);
}

CurveBoard::Curve CurveBoard::randomisePreset (Curve curve)
{
    const auto draw = [this] {
        auto r = random.nextFloat();

        if (r >= 1.0f)
            r = 0.9999999f;

        // Maps 0..1 to -1..1: r = 0.75 gives 0.5, a move of 0.025 in x or 0.05 in y.
        return 2.0f * r - 1.0f;
    };

    const auto n = curve.size();

    if (! editor.isStepMode())
    {
        // The end points keep their x. The max keeps clamp's upper bound from falling below its
        // lower one, which would be undefined.
        for (std::size_t k = 1; k + 1 < n; ++k)
            curve[k].x = std::clamp (curve[k].x + 0.05f * draw(), curve[k - 1].x, std::max (curve[k - 1].x, curve[k + 1].x));

        for (auto& point : curve)
            point.y = std::clamp (point.y + 0.1f * draw(), 0.0f, 1.0f);
    }
    else
    {
        // Even k moves a tread's two points in y, odd k an edge's two in x, so the staircase stays
        // square.
        for (std::size_t k = 0; k + 1 < n; ++k)
        {
            if (k % 2 == 0)
            {
                curve[k].y = std::clamp (curve[k].y + 0.1f * draw(), 0.0f, 1.0f);
                curve[k + 1].y = curve[k].y;
            }
            else
            {
                // On an odd number of points the last edge has no point after it.
                const auto upper = k + 2 < n ? curve[k + 2].x : 1.0f;
                curve[k].x = std::clamp (curve[k].x + 0.05f * draw(), curve[k - 1].x, std::max (curve[k - 1].x, upper));
                curve[k + 1].x = curve[k].x;
            }
        }
    }

    return finishPreset (curve);
}

void CurveBoard::updateCurveControllerExternalPresets (CurveController& controller, CurveID id)
{
    const auto own = static_cast<std::size_t> (id);
    // The slot order has to match menuEntries. For curve B, slots 0 to 2 hold A, C and D.
    int slot = 0;

    for (std::size_t j = 0; j < numCurves; ++j)
    {
        if (j == own)
            continue;

        controller.setExternalPreset (slot++, [copy = getCurve (j)] (const Curve&) { return copy; }, curveColours[j]);
    }

    const auto colour = curveColours[own];
    controller.setExternalPreset (3, [] (const Curve&) { return getDefaultCurve(); }, colour);
    controller.setExternalPreset (4, [this] (const Curve& curve) { return invertPreset (curve); }, colour);
    controller.setExternalPreset (5, [this] (const Curve& curve) { return randomisePreset (curve); }, colour);
}
} // namespace velqo::gui::components
