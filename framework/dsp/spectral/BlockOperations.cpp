/*
 * Applies arithmetic, fills, decimation and table lookups to multichannel float blocks, in place
 * or from one block into another. Simple formulas are lambdas handed to two loop templates, one
 * for a single block and one limited to the size two blocks share; the rest write their own loops,
 * to index across samples or to use JUCE's vector routines. Blocks are views, so one passed by
 * value still writes to the caller's samples. Nothing is kept between calls; only the random fill
 * advances something else, the caller's generator.
 */
#include "dsp/spectral/BlockOperations.h"

#include "dsp/spectral/SpectralFunctions.h"

#include <cmath>

namespace velqo::dsp::fd
{
namespace
{
using Vector = juce::FloatVectorOperations;

int lengthOf (const ConstBlock& block) noexcept
{
    return static_cast<int> (block.getNumSamples());
}

int lengthOf (const Block& block) noexcept
{
    return static_cast<int> (block.getNumSamples());
}

/** Runs `function (x)` on every sample of the block. */
template <typename Function>
void forEachSample (Block& block, Function&& function) noexcept
{
    const auto length = lengthOf (block);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* const samples = block.getChannelPointer (channel);

        for (int i = 0; i < length; ++i)
            samples[i] = function (samples[i]);
    }
}

/** destination = function (source), over what both blocks have. */
template <typename Function>
void transform (Block& destination, const ConstBlock& source, Function&& function) noexcept
{
    // Samples and channels of the destination beyond the shared size keep their old values.
    const auto length = juce::jmin (lengthOf (destination), lengthOf (source));
    const auto channels = juce::jmin (destination.getNumChannels(), source.getNumChannels());

    for (size_t channel = 0; channel < channels; ++channel)
    {
        auto* const target = destination.getChannelPointer (channel);
        const auto* const values = source.getChannelPointer (channel);

        // Each sample is read before the same index is written, so both blocks may be the same
        // memory.
        for (int i = 0; i < length; ++i)
            target[i] = function (values[i]);
    }
}

size_t channelFor (size_t channel, const ConstBlock& block) noexcept
{
    // With a one-channel table, channels 0, 1 and 2 all read channel 0. The block must have a
    // channel: 0 - 1 wraps to the largest size_t and would limit nothing, so callers check for
    // that first.
    return juce::jmin (channel, block.getNumChannels() - 1);
}
} // namespace

void applyThreshold (Block block, float threshold) noexcept
{
    // The signed value is compared, not its magnitude. A value equal to the threshold becomes 0,
    // and so does NaN, which fails every comparison.
    forEachSample (block, [threshold] (float x) { return x > threshold ? x : 0.0f; });
}

void applyAsymmetricGain (Block block, float up, float down) noexcept
{
    forEachSample (block, [up, down] (float x) { return x > 0.0f ? x * up : x * down; });
}

void wrapPhases (Block destination, const ConstBlock& source) noexcept
{
    transform (destination, source, [] (float x) { return wrapPhase (x); });
}

void reciprocalBlock (Block destination, const ConstBlock& source) noexcept
{
    // Negative zero equals 0 as well, so it gives 0 and not minus infinity.
    transform (destination, source, [] (float x) { return x != 0.0f ? 1.0f / x : 0.0f; });
}

void powBlock (float base, Block block) noexcept
{
    forEachSample (block, [base] (float x) { return std::pow (base, x); });
}

void toBipolar (Block block) noexcept
{
    forEachSample (block, [] (float x) { return 2.0f * x - 1.0f; });
}

void scaleToRange (Block block, float low, float high) noexcept
{
    // The range may be negative, which reverses the direction: low 10 and high 4 turn 0.5 into 7.
    const auto range = high - low;
    forEachSample (block, [low, range] (float x) { return low + x * range; });
}

void clipBlock (Block block, float low, float high) noexcept
{
    const auto length = lengthOf (block);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* const samples = block.getChannelPointer (channel);
        Vector::clip (samples, samples, low, high, length);
    }
}

void fillRandom (Block block, juce::Random& random, float low, float high) noexcept
{
    // The old samples are ignored. Values are drawn channel by channel, so the same seed and block
    // shape repeat the same fill.
    forEachSample (block, [&random] (float) { return random.nextFloat(); });

    // nextFloat already lies in [0, 1), so that range needs no second pass.
    if (low != 0.0f || high != 1.0f)
        scaleToRange (block, low, high);
}

void fillLinearRamp (Block block) noexcept
{
    const auto length = lengthOf (block);

    if (block.getNumChannels() == 0 || length == 0)
        return;

    auto* const ramp = block.getChannelPointer (0);
    // Five samples give a step of 0.25 and end on 1; a single sample would otherwise divide by
    // zero.
    const auto step = length > 1 ? 1.0f / static_cast<float> (length - 1) : 0.0f;

    for (int i = 0; i < length; ++i)
        ramp[i] = static_cast<float> (i) * step;

    for (size_t channel = 1; channel < block.getNumChannels(); ++channel)
        Vector::copy (block.getChannelPointer (channel), ramp, length);
}

float sumOfFirstChannel (const ConstBlock& block) noexcept
{
    if (block.getNumChannels() == 0)
        return 0.0f;

    const auto* const samples = block.getChannelPointer (0);
    auto sum = 0.0f;

    for (int i = 0; i < lengthOf (block); ++i)
        sum += samples[i];

    return sum;
}

float meanOfFirstChannel (const ConstBlock& block) noexcept
{
    const auto length = lengthOf (block);
    // A block with a length but no channels also gives 0, through the sum.
    return length > 0 ? sumOfFirstChannel (block) / static_cast<float> (length) : 0.0f;
}

void downsampleBlock (const ConstBlock& source, Block destination) noexcept
{
    const auto length = lengthOf (destination);

    if (length == 0 || source.getNumChannels() == 0)
        return;

    // The division rounds down: 1000 samples into 256 give factor 3, the last one read is 765 and
    // the rest go unused.
    const auto factor = juce::jmax (1, lengthOf (source) / length);
    // This bites only when the source is the shorter: 100 samples into 256 give factor 1 and count
    // 100, and the destination from index 100 on is left as it was.
    const auto count = juce::jmin (length, (lengthOf (source) + factor - 1) / factor);
    const auto channels = juce::jmin (source.getNumChannels(), destination.getNumChannels());

    for (size_t channel = 0; channel < channels; ++channel)
    {
        auto* const target = destination.getChannelPointer (channel);
        const auto* const values = source.getChannelPointer (channel);

        if (factor == 1)
        {
            Vector::copy (target, values, count);
            continue;
        }

        for (int i = 0; i < count; ++i)
            target[i] = values[i * factor];
    }
}

void mapThroughTable (Block block, const ConstBlock& table) noexcept
{
    const auto tableLength = lengthOf (table);

    // An empty table leaves the block unchanged; channelFor and the last index both need at least
    // one entry.
    if (tableLength == 0 || table.getNumChannels() == 0)
        return;

    const auto last = static_cast<float> (tableLength - 1);
    const auto length = lengthOf (block);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* const samples = block.getChannelPointer (channel);
        const auto* const values = table.getChannelPointer (channelFor (channel, table));

        for (int k = 0; k < length; ++k)
        {
            // Limited to the table: a value outside 0..1 must not read past it.
            const auto scaled = last * samples[k];
            // NaN fails the comparison and reads entry 0, so it never reaches the integer
            // conversion.
            const auto p = scaled >= 0.0f ? juce::jmin (scaled, last) : 0.0f;
            const auto i = static_cast<int> (std::floor (p));
            // At the last entry there is no next one, so j stays on it and the difference is 0.
            // With five entries, 0.6 gives p = 2.4: 0.6 of entry 2 plus 0.4 of entry 3.
            const auto j = juce::jmin (i + 1, tableLength - 1);
            samples[k] = values[i] + (values[j] - values[i]) * (p - static_cast<float> (i));
        }
    }
}

void warpBins (const ConstBlock& source, const ConstBlock& positions, Block destination, int firstBin) noexcept
{
    // Clearing first leaves 0 in every bin skipped below and after an early return. The
    // destination must therefore not share memory with the source or the positions.
    destination.clear();

    const auto length = lengthOf (destination);

    // Shorter inputs are refused, not cut to fit, because the loop indexes both up to length - 1.
    if (source.getNumChannels() == 0 || positions.getNumChannels() == 0
        || lengthOf (source) < length || lengthOf (positions) < length)
        return;

    const auto last = static_cast<float> (length - 1);
    firstBin = juce::jmax (0, firstBin);

    for (size_t channel = 0; channel < destination.getNumChannels(); ++channel)
    {
        auto* const target = destination.getChannelPointer (channel);
        const auto* const values = source.getChannelPointer (channelFor (channel, source));
        const auto* const position = positions.getChannelPointer (channelFor (channel, positions));

        for (int k = firstBin; k < length; ++k)
        {
            // The position says where bin k reads from, not where it goes, so each output bin is
            // written at most once.
            const auto p = last * position[k];

            // Also keeps NaN and huge positions away from the integer conversion.
            if (! (p >= static_cast<float> (firstBin) && p < static_cast<float> (length)))
                continue;

            const auto i = static_cast<int> (p);
            const auto f = p - static_cast<float> (i);
            // Past the last bin the missing neighbour counts as 0: with length 5, p = 4.5 gives
            // half of bin 4.
            target[k] = (1.0f - f) * values[i] + (i < length - 1 ? f * values[i + 1] : 0.0f);
        }
    }
}
} // namespace velqo::dsp::fd
