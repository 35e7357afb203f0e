/*
 * Scans the segments from the left and stops at the first that encloses x.
 */
#include "dsp/curves/Curve.h"

namespace velqo::utilities
{
float valueAt (const Curve& curve, float x) noexcept
{
    if (curve.empty())
        return 0.0f;

    if (x < curve.front().x)
        return curve.front().y;

    for (std::size_t i = 1; i < curve.size(); ++i)
    {
        const auto& left = curve[i - 1];
        const auto& right = curve[i];

        if (x >= left.x && x <= right.x)
        {
            const auto width = right.x - left.x;

            // Avoids dividing by zero when x falls on a jump at the very start of the curve.
            if (! (width > 0.0f))
                return right.y;

            return left.y + (right.y - left.y) / width * (x - left.x);
        }
    }

    // A NaN x also ends here, since it fails every comparison.
    return curve.back().y;
}
} // namespace velqo::utilities
