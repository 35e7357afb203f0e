#include "dsp/mixer/LatencyCompensatedMixer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velqo::dsp
{
namespace
{
using Vector = juce::FloatVectorOperations;
}

void LatencyCompensatedMixer::prepare (double sampleRate, int maximumBlockSize, int numInputs, int numOutputs, int wetLatencySamples)
{
    // A full change of the mix takes 0.2 s; without a usable rate it jumps.
    mixStep = sampleRate > 0.0 ? static_cast<float> (5.0 / sampleRate) : 1.0f;

    numInputChannels = std::max (0, numInputs);
    numOutputChannels = std::max (0, numOutputs);

    // Even a host that announces no block size gets a line to work with.
    const auto longest = std::max ({ maximumBlockSize, wetLatencySamples, 1 });
    capacity = static_cast<int> (std::min<std::int64_t> (2 * static_cast<std::int64_t> (longest),
                                                         std::numeric_limits<int>::max()));

    currentMix = targetMix;

    // One silent channel stands in for a bus without inputs.
    const auto lineChannels = std::max (1, numInputChannels);

    if (dryLine.getNumSamples() != capacity || dryLine.getNumChannels() != lineChannels)
        dryLine.setSize (lineChannels, capacity);

    clearLine();
    writePosition = 0;
    readPosition = 0;
}

void LatencyCompensatedMixer::setLatency (int samples) noexcept
{
    if (samples == latency)
        return;

    clearLine();
    writePosition = 0;
    latency = samples;
}

bool LatencyCompensatedMixer::isFullyDry() const noexcept
{
    return currentMix == targetMix && targetMix == 0.0f;
}

void LatencyCompensatedMixer::reset() noexcept
{
    clearLine();
    writePosition = 0;
}

void LatencyCompensatedMixer::clearLine() noexcept
{
    // The line is written through raw pointers, so its silence flag may be stale: force the clear.
    dryLine.setNotClear();
    dryLine.clear();
}

int LatencyCompensatedMixer::getLatencyInUse() const noexcept
{
    return juce::jlimit (0, capacity, latency);
}

void LatencyCompensatedMixer::pushDry (const juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (numSamples < 1 || capacity < 1)
        return;

    // A block longer than the line keeps its last `capacity` samples, placed
    // where they would be had the whole block been written.
    const auto kept = std::min (numSamples, capacity);
    const auto skipped = numSamples - kept;
    const auto start = static_cast<int> ((static_cast<std::int64_t> (writePosition) + skipped) % capacity);
    const auto first = std::min (kept, capacity - start);
    const auto second = kept - first;

    const auto blockIsSilent = block.hasBeenCleared();

    if (! (blockIsSilent && dryLine.hasBeenCleared()))
    {
        for (int channel = 0; channel < numInputChannels; ++channel)
        {
            auto* const line = dryLine.getWritePointer (channel);

            if (blockIsSilent || channel >= block.getNumChannels())
            {
                Vector::clear (line + start, first);
                Vector::clear (line, second);
            }
            else
            {
                const auto* const source = block.getReadPointer (channel, skipped);
                Vector::copy (line + start, source, first);
                Vector::copy (line, source + first, second);
            }
        }
    }

    writePosition = (start + kept) % capacity;
}

void LatencyCompensatedMixer::mixWet (juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    if (numSamples < 1 || capacity < 1)
        return;

    // The line holds the last `capacity` dry samples. Those this block needs
    // are the `available` ones ending `delay` samples before the newest; when
    // delay and block together exceed the line, the first `missing` output
    // samples have no dry sample left and mix against silence.
    const auto delay = getLatencyInUse();
    const auto available = std::min (numSamples, capacity - delay);
    const auto missing = numSamples - available;

    readPosition = (writePosition - delay - available + capacity) % capacity;

    const auto first = std::min (available, capacity - readPosition);
    const auto second = available - first;

    const auto numChannels = std::min (numOutputChannels, block.getNumChannels());
    const auto lastLineChannel = dryLine.getNumChannels() - 1;

    if (currentMix == targetMix)
    {
        const auto mix = targetMix;

        if (mix == 1.0f)
            return;

        if (mix == 0.0f)
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                if (dryLine.hasBeenCleared())
                {
                    if (! block.hasBeenCleared())
                        block.clear (channel, 0, numSamples);

                    continue;
                }

                const auto* const dry = dryLine.getReadPointer (std::min (channel, lastLineChannel));
                auto* const out = block.getWritePointer (channel);

                Vector::clear (out, missing);
                Vector::copy (out + missing, dry + readPosition, first);
                Vector::copy (out + missing + first, dry, second);
            }
            return;
        }

        const auto blockWasSilent = block.hasBeenCleared();
        block.applyGain (mix);

        if (dryLine.hasBeenCleared())
            return;

        const auto dryGain = 1.0f - mix;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* const dry = dryLine.getReadPointer (std::min (channel, lastLineChannel));
            auto* const out = block.getWritePointer (channel);

            if (blockWasSilent)
            {
                Vector::clear (out, missing);
                Vector::copyWithMultiply (out + missing, dry + readPosition, dryGain, first);
                Vector::copyWithMultiply (out + missing + first, dry, dryGain, second);
            }
            else
            {
                Vector::addWithMultiply (out + missing, dry + readPosition, dryGain, first);
                Vector::addWithMultiply (out + missing + first, dry, dryGain, second);
            }
        }
        return;
    }

    dryLine.setNotClear();
    const auto* const* const dry = dryLine.getArrayOfReadPointers();
    auto* const* const out = block.getArrayOfWritePointers();

    auto position = readPosition;

    // The fade is summed in double precision: in float, the rounding of
    // thousands of small steps would make it end a sample early or late.
    const auto step = static_cast<double> (mixStep);
    const auto target = static_cast<double> (targetMix);
    auto mixValue = static_cast<double> (currentMix);

    for (int sample = 0; sample < numSamples; ++sample)
    {
        mixValue += juce::jlimit (-step, step, target - mixValue);

        if (std::abs (target - mixValue) < 0.5 * step)
            mixValue = target;

        const auto wet = static_cast<float> (mixValue);

        if (sample < missing)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                out[channel][sample] *= wet;

            continue;
        }

        for (int channel = 0; channel < numChannels; ++channel)
            out[channel][sample] = (1.0f - wet) * dry[std::min (channel, lastLineChannel)][position]
                                 + wet * out[channel][sample];

        if (++position == capacity)
            position = 0;
    }

    currentMix = static_cast<float> (mixValue);
    readPosition = position;
}
} // namespace velqo::dsp
