/*
 * Turns curves into per-channel tables of samples and hands out a processed copy. evaluateCurve
 * writes to one buffer and getBlock copies it to another, while the remembered curves and
 * outputIsCurrent let them skip work whose input has not changed. Whatever alters the samples must
 * reset that state too.
 */
#include "dsp/curves/CurveSampler.h"

#include <cmath>
#include <cstring>

namespace velqo::dsp
{
namespace
{
    bool sameCurve (const velqo::utilities::Curve& a, const velqo::utilities::Curve& b) noexcept
    {
        // Compares bytes, so 0.0 and -0.0 count as different; that costs an extra sampling but no
        // wrong values.
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (a[0])) == 0;
    }
} // namespace

void CurveSampler::prepare()
{
    if (! isPrepared())
    {
        table.setSize (numChannels, numPoints);
        output.setSize (numChannels, numPoints);
        outputBlock = juce::dsp::AudioBlock<float> (output);
    }

    table.clear();
    output.clear();
    // The table is zero now, so a remembered curve would make evaluateCurve return early and leave
    // it at zero.
    sampledCurves = {};
    outputIsCurrent = false;
}

void CurveSampler::setPositionMap (PositionMap newPositionMap)
{
    positionMap = std::move (newPositionMap);

    // The map is fixed between preparations: read it once per position here
    // rather than on every pass of the audio thread.
    positions.resize (positionMap ? static_cast<size_t> (numPoints) : 0u);
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const auto x = positionMap (static_cast<float> (i) / static_cast<float> (numPoints - 1));
        positions[i] = std::isnan (x) ? 0.0f : x;
    }

    // Samples taken at the old positions no longer hold, even for an unchanged curve.
    sampledCurves = {};
    outputIsCurrent = false;
}

void CurveSampler::evaluateCurve (const velqo::utilities::Curve& curve, int channel) noexcept
{
    if (curve.size() < 2 || channel < 0 || channel >= numChannels || ! isPrepared())
        return;

    // Most blocks bring the same curve again: its samples are still there.
    auto& sampled = sampledCurves[static_cast<size_t> (channel)];
    if (sampled.has_value() && sameCurve (*sampled, curve))
        return;
    sampled = curve;
    outputIsCurrent = false;

    auto* values = table.getWritePointer (channel);
    const auto last = curve.size() - 1;
    std::size_t segment = 1;

    for (int i = 0; i < numPoints; ++i)
    {
        const auto x = positions.empty() ? static_cast<float> (i) / static_cast<float> (numPoints - 1)
                                         : positions[static_cast<size_t> (i)];

        // The segment carries over from one entry to the next, which is why x must not decrease.
        // The comparison is strict, so an x exactly on a jump inside the curve takes the level
        // before it.
        while (segment < last && x > curve[segment].x)
            ++segment;

        const auto& left = curve[segment - 1];
        const auto& right = curve[segment];
        const auto width = right.x - left.x;

        // Outside the curve's points its end values hold.
        const auto value = width > 0.0f
                             ? left.y + (right.y - left.y) * juce::jlimit (0.0f, 1.0f, (x - left.x) / width)
                             : right.y;

        values[i] = juce::jlimit (0.0f, 1.0f, value);
    }
}

juce::dsp::AudioBlock<float> CurveSampler::getBlock() noexcept
{
    if (! isPrepared())
        return {};

    if (valuesOnly && outputIsCurrent)
        return outputBlock;

    for (int channel = 0; channel < numChannels; ++channel)
        output.copyFrom (channel, 0, table, channel, 0, numPoints);

    if (blockProcessor)
        blockProcessor (outputBlock);

    outputIsCurrent = true;
    return outputBlock;
}
} // namespace velqo::dsp
