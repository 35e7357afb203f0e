#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velqo::dsp
{
/** Blends the processed (wet) block with the dry signal of the same block,
    delayed by the latency of the processing, so that both stay time-aligned at
    any mix. The mix moves toward its target by at most 5 / sample rate per
    sample (a full change takes 0.2 s).

    The dry signal is kept in a circular line of 2 x max (maximum block size,
    wet latency) samples. Every index stays inside that line whatever latency
    or block length is given: a latency longer than the line is clamped to it,
    a block longer than the line only keeps its last samples, and dry samples
    the line no longer holds mix as silence.

    No locks, no atomics: one operation at a time, prepare while processing is
    stopped and the rest on the audio thread. */
class LatencyCompensatedMixer
{
public:
    LatencyCompensatedMixer() = default;

    /** Sizes the dry line and empties it; completes any pending fade. The
        latency set with setLatency is kept. [message thread, processing stopped] */
    void prepare (double sampleRate, int maximumBlockSize, int numInputChannels, int numOutputChannels, int wetLatencySamples);

    /** Sets the dry delay. A new value empties the line; the same value keeps it.
        Keep it at or below the wet latency given to prepare. [audio thread] */
    void setLatency (int samples) noexcept;

    /** Sets the wet share to move to: 0 dry, 1 wet. [audio thread] */
    void setMix (float newTargetMix) noexcept { targetMix = newTargetMix; }

    /** True when the mix has settled at exactly 0. [audio thread] */
    bool isFullyDry() const noexcept;

    /** Empties the line. [audio thread] */
    void reset() noexcept;

    /** Stores the dry signal of a block, before it is processed. [audio thread] */
    void pushDry (const juce::AudioBuffer<float>& block) noexcept;

    /** Mixes the delayed dry signal into the processed block. [audio thread] */
    void mixWet (juce::AudioBuffer<float>& block) noexcept;

    /** The wet share applied to the last mixed sample. */
    float getCurrentMix() const noexcept { return currentMix; }

    /** The wet share the mix moves to. */
    float getTargetMix() const noexcept { return targetMix; }

    /** The dry delay as set, before any clamping to the line. */
    int getLatency() const noexcept { return latency; }

    /** Samples per channel of the dry line. */
    int getCapacity() const noexcept { return capacity; }

    /** Where the next dry sample goes, 0 .. capacity - 1. */
    int getWritePosition() const noexcept { return writePosition; }

private:
    void clearLine() noexcept;
    int getLatencyInUse() const noexcept;

    float currentMix = 1.0f;
    float targetMix = 1.0f;
    float mixStep = 0.0f;

    juce::AudioBuffer<float> dryLine;
    int numInputChannels = 0;
    int numOutputChannels = 0;
    int capacity = 0;
    int latency = 0;
    int writePosition = 0;
    int readPosition = 0;
};
} // namespace velqo::dsp
