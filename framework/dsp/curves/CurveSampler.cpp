#include "dsp/curves/CurveSampler.h"

#include <cmath>

namespace velqo::dsp
{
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
}

void CurveSampler::evaluateCurve (const velqo::utilities::Curve& curve, int channel) noexcept
{
    if (curve.size() < 2 || channel < 0 || channel >= numChannels || ! isPrepared())
        return;

    auto* values = table.getWritePointer (channel);
    const auto last = curve.size() - 1;
    std::size_t segment = 1;

    for (int i = 0; i < numPoints; ++i)
    {
        const auto position = static_cast<float> (i) / static_cast<float> (numPoints - 1);
        auto x = positionMap ? positionMap (position) : position;

        if (std::isnan (x))
            x = 0.0f;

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

    for (int channel = 0; channel < numChannels; ++channel)
        output.copyFrom (channel, 0, table, channel, 0, numPoints);

    if (blockProcessor)
        blockProcessor (outputBlock);

    return outputBlock;
}
} // namespace velqo::dsp
