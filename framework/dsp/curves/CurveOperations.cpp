/*
 * Reshapes, blends and thins curves whose points are kept in ascending x, two points at one x
 * forming a vertical jump. shiftCurve rotates the points and leaves the ends to closeCurve,
 * mixCurves merges four curves in one sweep, and makeStepCurve builds a staircase that thinCurve
 * thins with the help of removeStep. Nothing here sorts, so an edit has to keep the order of x.
 */
#include "dsp/curves/CurveOperations.h"

#include <array>
#include <cmath>

namespace velqo::utilities
{
namespace
{
/** The value of a curve at `position` when its next unused point (`next`)
    lies beyond it: held at the ends, interpolated in between. */
float valueBefore (const Curve& curve, std::size_t next, float position) noexcept
{
    if (curve.empty())
        return 0.0f;

    if (next == 0)
        return curve.front().y;

    if (next >= curve.size())
        return curve.back().y;

    const auto& left = curve[next - 1];
    const auto& right = curve[next];
    const auto width = right.x - left.x;

    if (! (width > 0.0f))
        return right.y;

    const auto t = juce::jlimit (0.0f, 1.0f, (position - left.x) / width);
    return left.y + (right.y - left.y) * t;
}

/** Drops interior points that lie on a level run of their two neighbours. */
void removeLevelRuns (Curve& curve) noexcept
{
    for (std::size_t i = 1; i + 1 < curve.size();)
    {
        // The index stays put after an erase, so the next point is compared with the same left
        // neighbour and a run of five equal levels shrinks to its two ends.
        if (curve[i - 1].y == curve[i].y && curve[i + 1].y == curve[i].y)
            curve.erase (i);
        else
            ++i;
    }
}
} // namespace

float findNearestValue (float value, const CurveGrid& grid) noexcept
{
    if (grid.empty())
        return 0.0f;

    auto nearest = grid.front();
    auto nearestDistance = std::abs (value - nearest);

    for (const auto candidate : grid)
    {
        const auto distance = std::abs (value - candidate);

        if (distance < nearestDistance)
        {
            nearest = candidate;
            nearestDistance = distance;
        }
    }

    return nearest;
}

void invertCurve (Curve& curve, float amount) noexcept
{
    if (amount == 0.0f)
        return;

    const auto gain = 1.0f - 2.0f * amount;

    for (auto& point : curve)
        point.y = gain * (point.y - 0.5f) + 0.5f;
}

void invertCurveAroundPeak (Curve& curve, float amount) noexcept
{
    if (amount == 0.0f || curve.empty())
        return;

    auto peak = curve.front().y;

    for (const auto& point : curve)
        peak = juce::jmax (peak, point.y);

    for (auto& point : curve)
        point.y = juce::jlimit (0.0f, 1.0f, point.y + amount * (peak - 2.0f * point.y));
}

void shiftCurve (Curve& curve, float amount, bool stepMode) noexcept
{
    constexpr float smallestShift = 1.0e-7f;
    // A negative amount gives its complement, -0.25 becoming 0.75; a tiny one such as -1e-9 rounds
    // to exactly 1, which the upper bound below turns away.
    const auto fraction = amount - std::floor (amount);

    // A whole number of periods (or a non-finite amount) leaves the curve as it is.
    if (curve.empty() || ! (fraction >= smallestShift && fraction <= 1.0f - smallestShift))
        return;

    // Equal ends are one point of the periodic curve: keep only the last.
    if (curve.size() >= 2 && curve.front().y == curve.back().y)
        curve.erase (0);

    Curve shifted;

    // The points pushed past 1 go first, as they wrap to the lowest x; each pass keeps their
    // order, so no sort is needed. Shifting x = 0, 0.5, 0.9 by 0.25 gives 0.15, 0.25, 0.75.
    for (const auto& point : curve)
        if (point.x + fraction > 1.0f)
            shifted.push_back ({ point.x + fraction - 1.0f, point.y });

    for (const auto& point : curve)
        if (! (point.x + fraction > 1.0f))
            shifted.push_back ({ point.x + fraction, point.y });

    // Adding the fraction and taking off 1 rounds differently from adding it alone, so points that
    // should meet at one x can end up slightly out of order.
    for (std::size_t i = 1; i < shifted.size(); ++i)
        shifted[i].x = juce::jmax (shifted[i].x, shifted[i - 1].x);

    // A step that lands on the seam starts the curve instead of ending it.
    const auto n = shifted.size();

    if (n >= 2 && shifted[n - 1].x == 1.0f && shifted[n - 2].x == 1.0f)
    {
        const auto level = shifted.back().y;
        shifted.pop_back();
        shifted.insert (0, { 0.0f, level });
    }

    // Dropping points comes before closing because closeCurve needs up to two free places and
    // otherwise leaves the curve open.
    removeLevelRuns (shifted);
    closeCurve (shifted, stepMode);
    curve = shifted;
}

void skewCurve (Curve& curve, float amount, float scale) noexcept
{
    if (amount == 0.0f)
        return;

    // Exponents at or below 0 would send every x to one end.
    const auto exponent = juce::jmax (1.0e-3f, 1.0f - std::abs (amount) * scale);

    for (auto& point : curve)
    {
        // The clamp keeps the base of pow from going negative, which with a fractional exponent
        // would give NaN.
        const auto x = juce::jlimit (0.0f, 1.0f, point.x);
        point.x = amount > 0.0f ? std::pow (x, exponent)
                                : 1.0f - std::pow (1.0f - x, exponent);
    }
}

void closeCurve (Curve& curve, bool clampEnds) noexcept
{
    if (curve.empty())
        return;

    const auto missingStart = curve.front().x != 0.0f;
    const auto missingEnd = curve.back().x != 1.0f;
    const auto needed = static_cast<std::size_t> (missingStart) + static_cast<std::size_t> (missingEnd);

    // Room for both ends is checked up front, so the curve is closed completely or left as it was.
    if (needed == 0 || curve.size() + needed > curve.capacity())
        return;

    const auto first = curve.front();
    const auto last = curve.back();

    if (clampEnds)
    {
        if (missingStart)
            curve.insert (0, { 0.0f, first.y });

        if (missingEnd)
            curve.push_back ({ 1.0f, last.y });

        return;
    }

    if (missingStart && ! missingEnd)
    {
        curve.insert (0, { 0.0f, last.y });
    }
    else if (missingEnd && ! missingStart)
    {
        curve.push_back ({ 1.0f, first.y });
    }
    else
    {
        // The gap runs from the last point over the seam to the first. From (0.9, 0.2) to (0.3,
        // 0.6) it is 0.4, a quarter of it lies before x = 1, and the seam level is 0.3.
        const auto gap = 1.0f - last.x + first.x;
        const auto seam = gap > 0.0f ? last.y + (first.y - last.y) * (1.0f - last.x) / gap
                                     : last.y;
        curve.insert (0, { 0.0f, seam });
        curve.push_back ({ 1.0f, seam });
    }
}

Curve mixCurves (const Curve& a, const Curve& b, const Curve& c, const Curve& d,
                 float x, float y, bool stepMode) noexcept
{
    const std::array<const Curve*, 4> curves { &a, &b, &c, &d };
    const std::array<float, 4> weights { (1.0f - x) * y, x * y, (1.0f - x) * (1.0f - y), x * (1.0f - y) };
    std::array<std::size_t, 4> next {};

    Curve mixed;

    for (;;)
    {
        auto found = false;
        auto position = 0.0f;

        for (std::size_t k = 0; k < curves.size(); ++k)
        {
            const auto& curve = *curves[k];

            if (next[k] < curve.size() && (! found || curve[next[k]].x < position))
            {
                position = curve[next[k]].x;
                found = true;
            }
        }

        if (! found)
            break;

        auto value = 0.0f;

        for (std::size_t k = 0; k < curves.size(); ++k)
        {
            const auto& curve = *curves[k];
            float curveValue;

            // At most one point per curve is used in each pass, so a jump takes two passes at the
            // same position and yields two mixed points. A curve with a single point there gives
            // its y again through valueBefore in the second pass.
            if (next[k] < curve.size() && curve[next[k]].x == position)
                curveValue = curve[next[k]++].y;
            else
                curveValue = valueBefore (curve, next[k], position);

            value += weights[k] * curveValue;
        }

        const juce::Point<float> point { position, juce::jlimit (0.0f, 1.0f, value) };

        if (mixed.full())
            mixed.back() = point;
        else
            mixed.push_back (point);
    }

    // Runs front to back in place, so a level carries on until a second point at the same x
    // changes it: levels 0.2, 0.4, 0.7, 0.1 at x = 0, 0.5, 0.5, 1 become 0.2, 0.2, 0.7, 0.7.
    if (stepMode)
        for (std::size_t i = 1; i < mixed.size(); ++i)
            if (mixed[i].x != mixed[i - 1].x)
                mixed[i].y = mixed[i - 1].y;

    return mixed;
}

Curve makeStepCurve (const Curve& curve, float tolerance) noexcept
{
    if (curve.size() < 2)
        return curve;

    Curve steps;
    steps.push_back (curve.front());
    auto level = curve.front().y;

    // Points (0, 0.2), (0.5, 0.8), (1, 0.8) become (0, 0.2), (0.5, 0.2), (0.5, 0.8), (1, 0.8); the
    // last input point is not read.
    for (std::size_t i = 1; i + 1 < curve.size(); ++i)
    {
        const auto& point = curve[i];

        if (point.x == steps.back().x)
        {
            steps.back().y = point.y;
        }
        else
        {
            // Keep room for this step and the closing point.
            if (steps.size() + 3 > steps.capacity())
                break;

            steps.push_back ({ point.x, level });
            steps.push_back (point);
        }

        level = point.y;
    }

    steps.push_back ({ 1.0f, level });
    return thinCurve (steps, true, tolerance);
}

Curve thinCurve (const Curve& curve, bool stepped, float tolerance) noexcept
{
    auto thinned = curve;

    if (thinned.size() <= 2)
        return thinned;

    while (thinned.size() >= 3 && thinned[1].x - thinned[0].x < tolerance)
    {
        // Both points of a jump go together, and the start takes the level after it: with
        // tolerance 0.02, a step from 0.2 to 0.8 at x = 0.01 leaves the start at 0.8.
        if (stepped && thinned.size() >= 4 && thinned[1].x == thinned[2].x)
        {
            const auto level = thinned[2].y;
            thinned.erase (1, 3);
            thinned.front().y = level;
        }
        else
        {
            thinned.erase (0);
        }
    }

    thinned.front().x = 0.0f;

    while (thinned.size() >= 3 && thinned.back().x - thinned[thinned.size() - 2].x < tolerance)
    {
        const auto n = thinned.size();

        if (stepped && n >= 4 && thinned[n - 2].x == thinned[n - 3].x)
        {
            // Mirrored at the end: the closing point takes the level before the removed jump.
            const auto level = thinned[n - 3].y;
            thinned.erase (n - 3, n - 1);
            thinned.back().y = level;
        }
        else
        {
            thinned.pop_back();
        }
    }

    thinned.back().x = 1.0f;

    for (std::size_t i = 1; thinned.size() >= 3 && i + 1 < thinned.size();)
    {
        // Both gaps must be small for a point to go. On a staircase one gap is 0 inside a jump, so
        // the distance to the neighbouring step decides alone.
        const auto crowded = thinned[i].x - thinned[i - 1].x < tolerance
                          && thinned[i + 1].x - thinned[i].x < tolerance;

        if (! crowded)
            ++i;
        else if (stepped)
            removeStep (thinned, i);
        else
            thinned.erase (i);
    }

    return thinned;
}

bool removeStep (Curve& curve, std::size_t index) noexcept
{
    if (curve.size() < 3 || index >= curve.size())
        return false;

    std::size_t first;

    if (index + 1 < curve.size() && curve[index + 1].x == curve[index].x)
        first = index;
    else if (index > 0 && curve[index - 1].x == curve[index].x)
        first = index - 1;
    else
    {
        curve.erase (index);
        return true;
    }

    const auto level = curve[first].y;
    curve.erase (first, first + 2);

    // The next point still carries the removed level. Taking out the step at 0.3 from (0, 0.2),
    // (0.3, 0.2), (0.3, 0.6), (0.7, 0.6) must leave (0.7, 0.2), or a slope would replace the flat
    // run.
    if (first < curve.size())
        curve[first].y = level;

    return true;
}

bool insertPoint (Curve& curve, std::size_t index, juce::Point<float> point) noexcept
{
    return curve.insert (index, point);
}

float normaliseLog (float x, float low, float high) noexcept
{
    if (! (low > 0.0f && high > low))
        return x >= high ? 1.0f : 0.0f;

    if (x < low)
        return 0.0f;

    if (x > high)
        return 1.0f;

    // Here 0 < low <= x, so the logarithms are defined; for a range of 20 to 20000, x = 200 gives
    // one third.
    return (std::log (x) - std::log (low)) / (std::log (high) - std::log (low));
}
} // namespace velqo::utilities
