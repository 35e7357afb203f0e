#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace velqo::dsp::fd
{
/** Small in-place operations on spectral blocks. Each loops over every
    channel and sample of the block it changes; where two blocks are given,
    over the shorter length and the channels both have. All are
    allocation-free. [audio thread] */

using Block = juce::dsp::AudioBlock<float>;
using ConstBlock = juce::dsp::AudioBlock<const float>;

/** x = x > threshold ? x : 0. */
void applyThreshold (Block block, float threshold) noexcept;

/** x = x > 0 ? x * up : x * down. */
void applyAsymmetricGain (Block block, float up, float down) noexcept;

/** destination = source wrapped into [-pi, pi] (see wrapPhase). */
void wrapPhases (Block destination, const ConstBlock& source) noexcept;

/** destination = 1 / source, and 0 where source is 0. */
void reciprocalBlock (Block destination, const ConstBlock& source) noexcept;

/** x = base ^ x. */
void powBlock (float base, Block block) noexcept;

/** x = 2x - 1. */
void toBipolar (Block block) noexcept;

/** x = low + x (high - low). */
void scaleToRange (Block block, float low, float high) noexcept;

/** x clipped to [low, high]. */
void clipBlock (Block block, float low, float high) noexcept;

/** One random value per sample from `random`, in [low, high). */
void fillRandom (Block block, juce::Random& random, float low, float high) noexcept;

/** Channel 0 gets i / (L - 1) (0 for a single sample), copied to the other channels. */
void fillLinearRamp (Block block) noexcept;

/** Mean of channel 0 (0 for an empty block). */
float meanOfFirstChannel (const ConstBlock& block) noexcept;

/** Sum of channel 0. */
float sumOfFirstChannel (const ConstBlock& block) noexcept;

/** destination[i] = source[i x factor], factor = source length / destination
    length (at least 1; 1 copies). */
void downsampleBlock (const ConstBlock& source, Block destination) noexcept;

/** x = table (x) by linear interpolation over the table's length, x taken as
    0..1 and limited to it; channel c reads table channel min (c, last). */
void mapThroughTable (Block block, const ConstBlock& table) noexcept;

/** destination[k] for k = firstBin .. L - 1 (L the destination's length): the
    source read by linear interpolation at (L - 1) x positions[k]; 0 where that
    lies below firstBin or outside the block. Channels of source and positions
    beyond their last read the last. */
void warpBins (const ConstBlock& source, const ConstBlock& positions, Block destination, int firstBin) noexcept;
} // namespace velqo::dsp::fd
