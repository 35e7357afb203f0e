#pragma once

#include "dsp/curves/Curve.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>

namespace velqo::products
{
/** The default curve of the curve-board products: flat at 0.5. */
utilities::Curve makeFlatCurve (float y = 0.5f);

/** A new `curveBoard` tree: `curveA` .. `curveD` and `displayCurve` as curve
    text of the default curve, `showCurve` 0. [message thread] */
juce::ValueTree makeCurveBoardState (const utilities::Curve& defaultCurve);

/** The four curves A to D stored in a `curveBoard` tree, each point's y passed
    through `fromStored` when given. A curve whose text can't be read is empty.
    [message thread] */
std::array<utilities::Curve, 4> readCurveBoardCurves (const juce::ValueTree& curveBoard,
                                                      const std::function<float (float)>& fromStored = {});
} // namespace velqo::products
