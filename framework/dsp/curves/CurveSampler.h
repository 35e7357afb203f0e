#pragma once

#include "dsp/curves/Curve.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velqo::dsp
{
/** Samples curves into a table of 4096 values per channel for the spectral
    effects. Entry i of a channel holds the curve at positionMap (i / 4095)
    (at i / 4095 without a map), clamped to [0, 1].

    The sampled values are kept apart from what getBlock hands on, so the
    block processor always works on fresh values and is never applied twice,
    also when a channel was not sampled again. */
class CurveSampler
{
public:
    /** Applied to the table as it is handed on (e.g. to map 0..1 to -1..1). */
    using BlockProcessor = std::function<void (juce::dsp::AudioBlock<float>&)>;
    /** Maps a table position 0..1 to the curve's x; must not decrease. */
    using PositionMap = std::function<float (float)>;

    static constexpr int numPoints = 4096;
    static constexpr int numChannels = 2;

    CurveSampler() = default;

    /** Allocates the table and clears it; later calls only clear it.
        [message thread, processing stopped] */
    void prepare();

    /** Set before processing starts. `dependsOnValuesOnly` says that its
        result depends on the sampled values and nothing else: getBlock then
        hands on the last result again, without copying or processing, until
        a channel is sampled anew. [message thread] */
    void setBlockProcessor (BlockProcessor newBlockProcessor, bool dependsOnValuesOnly = false)
    {
        blockProcessor = std::move (newBlockProcessor);
        valuesOnly = dependsOnValuesOnly;
        outputIsCurrent = false;
    }
    /** Evaluates the map at every table position once, here. [message thread] */
    void setPositionMap (PositionMap newPositionMap);

    /** Samples a curve into one channel in one pass over its points; a curve
        of fewer than two points (or a channel out of range, or an unprepared
        sampler) leaves the channel as it was. [audio thread] */
    void evaluateCurve (const velqo::utilities::Curve& curve, int channel) noexcept;

    /** The table with the block processor applied to a copy of the sampled
        values. Callers only read it. [audio thread] */
    juce::dsp::AudioBlock<float> getBlock() noexcept;

    /** The sampled values as they are, before the block processor. */
    float getSampledValue (int channel, int index) const noexcept { return table.getSample (channel, index); }

    bool isPrepared() const noexcept { return table.getNumSamples() == numPoints; }

private:
    BlockProcessor blockProcessor;
    PositionMap positionMap;
    std::vector<float> positions;
    std::array<std::optional<velqo::utilities::Curve>, numChannels> sampledCurves;
    juce::AudioBuffer<float> table;
    juce::AudioBuffer<float> output;
    juce::dsp::AudioBlock<float> outputBlock;
    bool valuesOnly = false;
    bool outputIsCurrent = false;
};
} // namespace velqo::dsp
