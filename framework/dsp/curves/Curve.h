#pragma once

#include "core/utilities/StaticVector.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <type_traits>

namespace velqo::utilities
{
/** Most points a curve holds. */
inline constexpr std::size_t maxCurvePoints = 256;
/** Most values a quantising grid holds. */
inline constexpr std::size_t maxGridValues = 64;

/** A piecewise-linear function on [0, 1]: points in ascending x, x and y in
    [0, 1]; two consecutive points with the same x are a vertical jump. A
    well-formed curve starts at x = 0 and ends at x = 1. */
using Curve = StaticVector<juce::Point<float>, maxCurvePoints>;

/** The values a curve may be snapped to. */
using CurveGrid = StaticVector<float, maxGridValues>;

static_assert (std::is_trivially_copyable_v<Curve>);
static_assert (std::is_trivially_copyable_v<CurveGrid>);

/** The curve's value at x by linear interpolation on the first segment whose
    ends enclose x: at a vertical jump, the value reached from the left; on a
    segment of zero width, its right point. Left of the first point the first
    y holds, right of the last point the last y; an empty curve gives 0.
    [any thread] */
float valueAt (const Curve& curve, float x) noexcept;
} // namespace velqo::utilities
