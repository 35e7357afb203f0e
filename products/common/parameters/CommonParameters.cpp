/*
 * Supplies parameter ranges, value conversions and id lists; the ranges that cross zero unevenly
 * take their skew from skewForCentre().
 */
#include "common/parameters/CommonParameters.h"

#include <cmath>

namespace velqo::products
{
namespace ranges
{
    // Puts zero at half travel. For level() the fraction is 60 / 72 = 0.833 and the skew about
    // 3.80, as 0.833 to that power is 0.5. Zero must lie strictly between start and end.
    float skewForCentre (float start, float zero, float end) noexcept
    {
        // ln 0.5 / ln ((zero - start) / (end - start)), each step in float.
        const auto fraction = (zero - start) / (end - start);
        return std::log (0.5f) / std::log (fraction);
    }

    juce::NormalisableRange<float> unit() { return { 0.0f, 1.0f, 0.0f, 1.0f }; }
    juce::NormalisableRange<float> bipolar() { return { -1.0f, 1.0f, 0.0f, 1.0f }; }
    juce::NormalisableRange<float> level() { return { -60.0f, 12.0f, 0.01f, skewForCentre (-60.0f, 0.0f, 12.0f) }; }
    juce::NormalisableRange<float> shelf() { return { -24.0f, 12.0f, 0.01f, skewForCentre (-24.0f, 0.0f, 12.0f) }; }
    juce::NormalisableRange<float> semitone() { return { -24.0f, 24.0f, 0.01f, 1.0f }; }
} // namespace ranges

float levelToGain (float levelDb) noexcept
{
    // At or below the silence level the gain is exactly 0, not a small remainder.
    return levelDb > silenceLevelDb ? std::pow (10.0f, levelDb / 20.0f) : 0.0f;
}

int algorithmToResolution (int algorithmChoice) noexcept
{
    jassert (algorithmChoice >= 0 && algorithmChoice <= 2);
    // Where assertions are off, a choice of 3 still yields 2.
    return juce::jlimit (0, 2, algorithmChoice);
}

juce::StringArray getMacroIds()
{
    juce::StringArray ids;
    // The ids count from 1, so index 0 holds "Macro_1".
    for (int i = 1; i <= 8; ++i)
        ids.add ("Macro_" + juce::String (i));
    return ids;
}

juce::StringArray getModulatorAmountIds()
{
    juce::StringArray ids;
    for (int i = 1; i <= 8; ++i)
        ids.add ("Modulator_Amount_" + juce::String (i));
    return ids;
}
} // namespace velqo::products
