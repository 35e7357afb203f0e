/*
 * Feeds earlier output frames back into later ones. prepare sizes the stores and ends in clear,
 * which takes the ring length and band layout from the set-up; the gain, edge and cross-feed
 * settings then decide what mix may add. In a hop, mix comes before store: mix reads the row at
 * ringIndex, and store overwrites that same row and then moves the index on, so the two stay in
 * step. Stored partials carry their slot and find their band through slotBands, while band values
 * are matched by position.
 */
#include "SpectralFeedback.h"

#include <algorithm>
#include <cmath>

namespace velqo::dsp::fd::fx
{
namespace
{
/** The decay at and below which nothing is fed back. */
constexpr float silentDecay = -60.0f;

float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

/** Not above the floor (or not a number): dropped. */
float gated (float value) noexcept
{
    return value > SpectralFeedback::magnitudeFloor ? value : 0.0f;
}

/** Held below the ceiling; anything not a number there goes to the ceiling too. */
float limited (float value) noexcept
{
    return value < SpectralFeedback::magnitudeCeiling ? value : SpectralFeedback::magnitudeCeiling;
}
} // namespace

void SpectralFeedback::prepare()
{
    const auto& s = *setup;

    numChannels = PhaseVocoder::numChannels;
    // One row width serves partials, band values and gains alike, so it is the larger of the two
    // bin counts.
    stride = static_cast<std::size_t> (juce::jmax (s.maxFftBins, s.maxFrameBins));
    // At least one row, since row 0 is used even without a ring.
    maxRingLength = juce::jmax (1, s.maxOverlap);

    const auto rows = static_cast<std::size_t> (maxRingLength) * static_cast<std::size_t> (numChannels);

    partialStore.assign (rows * stride, StoredPartial {});
    partialCounts.assign (rows, 0);
    bandStore.assign (rows * stride, 0.0f);
    rowStored.assign (static_cast<std::size_t> (maxRingLength), 0);
    bandGains.assign (static_cast<std::size_t> (numChannels) * stride, 0.0f);
    fedBands.assign (stride, 0);
    slotBands.assign (stride, 0);

    // Comes last: clear fills slotBands and limits the ring length and band count by the sizes set
    // above.
    clear();
}

void SpectralFeedback::clear() noexcept
{
    const auto& s = *setup;

    clearStores();
    std::fill (bandGains.begin(), bandGains.end(), 0.0f);

    ring = s.resolutionFlag;
    // An FFT of 4096 with a hop of 1024 gives 4 rows. The limit keeps storeIndex inside the rows
    // prepare allocated, and a hop of 0 gives one row instead of a division by zero.
    ringLength = ring ? juce::jlimit (1, juce::jmax (1, maxRingLength), s.hopSize > 0 ? s.fftSize / s.hopSize : 1) : 1;
    numBands = juce::jlimit (1, juce::jmax (1, static_cast<int> (stride)), s.frameBins);
    // With a stride of 4096 and 512 bands, a band covers 8 slots and slot 4095 falls in band 511.
    // A stride the band count does not divide leaves slots numbered past the last band, which mix
    // skips.
    binsPerBand = juce::jmax (1, static_cast<int> (stride) / numBands);
    // No band count is -1, so the next mix marks the fed bands anew.
    fedBandsFor = -1;

    // Looked up rather than divided for every fed-back partial.
    for (std::size_t first = 0, band = 0; first < slotBands.size(); first += static_cast<std::size_t> (binsPerBand), ++band)
        std::fill_n (slotBands.begin() + static_cast<std::ptrdiff_t> (first),
                     std::min (static_cast<std::size_t> (binsPerBand), slotBands.size() - first), static_cast<std::uint16_t> (band));
}

// mix tests rowStored before it reads the counts or stores, so their old contents can stay behind.
void SpectralFeedback::clearStores() noexcept
{
    // A row that holds no stored frame reads as an empty one.
    std::fill (rowStored.begin(), rowStored.end(), static_cast<unsigned char> (0));
    ringIndex = 0;
}

//==============================================================================
void SpectralFeedback::setGain (float newGain) noexcept
{
    // Negative and non-finite gains become 0. The per-band table keeps its values, but mix ignores
    // it while perBand is false.
    gain = juce::jmax (0.0f, finiteOrZero (newGain));
    perBand = false;
}

void SpectralFeedback::setDecay (float decibelsPerSecond, const juce::dsp::AudioBlock<const float>& delayTimes) noexcept
{
    perBand = true;

    // The negated comparison also catches NaN; the finite test is there for plus infinity. The
    // table has to be zeroed because perBand is already set and mix would go on using the old
    // gains.
    if (! (decibelsPerSecond > silentDecay) || ! std::isfinite (decibelsPerSecond) || numChannels == 0)
    {
        std::fill (bandGains.begin(), bandGains.end(), 0.0f);
        return;
    }

    const auto& s = *setup;
    const auto hopSeconds = s.sampleRate > 0.0 ? static_cast<float> (s.hopSize / s.sampleRate) : 0.0f;

    // g1 = 10^(D / 20) is the gain after one second; a band of t seconds takes g1^t.
    const auto log2GainPerSecond = decibelsPerSecond / 20.0f * std::log2 (10.0f);
    const auto timeChannels = static_cast<int> (delayTimes.getNumChannels());
    const auto times = static_cast<int> (delayTimes.getNumSamples());

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* const source = c < timeChannels ? delayTimes.getChannelPointer (static_cast<size_t> (c)) : nullptr;

        for (int b = 0; b < numBands; ++b)
        {
            const auto t = source != nullptr && b < times ? source[b] : 0.0f;
            // At -30 dB per second a band of 0.5 s takes 2^(-4.98 x 0.5) = 0.178, which is -15 dB.
            // The test against 0 matters when the hop time is 0 for want of a sample rate: a band
            // without delay would otherwise get a gain of 1. A NaN time fails the test and gets 0.
            bandGains[index (c, b)] = t >= hopSeconds && t > 0.0f ? std::exp2 (log2GainPerSecond * t) : 0.0f;
        }
    }
}

float SpectralFeedback::percentGain (float knob, bool overFeedback) noexcept
{
    knob = juce::jlimit (0.0f, 1.0f, finiteOrZero (knob));

    if (! overFeedback)
        return knob;

    // Both parts meet at a gain of 1 at 0.75. Above that the gain exceeds 1: a knob at 0.9 gives 1
    // + 0.15 x 1.6 = 1.24.
    return knob <= 0.75f ? knob / 0.75f : 1.0f + (knob - 0.75f) * 1.6f;
}

float SpectralFeedback::rt24Decay (float knob, bool overFeedback) noexcept
{
    knob = juce::jlimit (0.0f, 1.0f, finiteOrZero (knob));

    if (! overFeedback)
        return 60.0f * knob - 60.0f;

    // Both parts meet at 0 dB per second at 0.75; 0.375 gives -30 and 1 gives +6. A knob at 0
    // gives -60, which setDecay treats as off.
    return knob <= 0.75f ? 60.0f * knob / 0.75f - 60.0f : 24.0f * (knob - 0.75f);
}

void SpectralFeedback::setFeedback (float knob, FeedbackType type, bool overFeedback,
                                    const juce::dsp::AudioBlock<const float>& delayTimes) noexcept
{
    // The RT24 gains are worked out from the delay times here, so a later change of those times
    // counts only after another call.
    if (type == FeedbackType::percent)
        setGain (percentGain (knob, overFeedback));
    else
        setDecay (rt24Decay (knob, overFeedback), delayTimes);
}

void SpectralFeedback::setBand (float upper, float lower) noexcept
{
    // A NaN edge would never equal the remembered one, and markFedBands would rebuild its table
    // every hop.
    upperEdge = finiteOrZero (upper);
    lowerEdge = finiteOrZero (lower);
}

//==============================================================================
void SpectralFeedback::markFedBands (int bands) noexcept
{
    // The edges move once a block at most, the hops come several times a block.
    if (bands == fedBandsFor && lowerEdge == fedLowerEdge && upperEdge == fedUpperEdge)
        return;

    fedBandsFor = bands;
    fedLowerEdge = lowerEdge;
    fedUpperEdge = upperEdge;

    // Band position in floating point: integer division would put every band but the last at 0.
    const auto lastBand = static_cast<float> (juce::jmax (1, bands - 1));

    for (int b = 0; b < bands; ++b)
    {
        const auto p = bands > 1 ? static_cast<float> (b) / lastBand : 0.0f;
        // With 5 bands and edges 0.25 and 0.75, the positions 0, 0.25, 0.5, 0.75 and 1 leave bands
        // 1 to 3 fed. A lower edge above the upper one feeds none.
        fedBands[static_cast<std::size_t> (b)] = p < lowerEdge || p > upperEdge ? 0 : 1;
    }
}

void SpectralFeedback::mix (PhaseVocoder& frame) noexcept
{
    if (numChannels == 0)
        return;

    // A frame this adds nothing to stays as analysed.
    const auto analysed = frame.isAsAnalysed();
    auto changed = false;
    auto residual = frame.getResidual();
    auto phases = frame.getPeakPhases();
    const auto channels = juce::jmin (numChannels, static_cast<int> (phases.getNumChannels()), static_cast<int> (residual.getNumChannels()));
    const auto bands = juce::jmin (numBands, static_cast<int> (residual.getNumSamples()));
    const auto bins = juce::jmin (static_cast<int> (stride), frame.getNumPeakSlots());
    // In a ring of 4 this row was written four stores ago, as store has not yet replaced it;
    // without a ring it is the previous hop's frame.
    const auto row = ring ? ringIndex : 0;
    const auto stored = rowStored[static_cast<std::size_t> (row)] != 0;

    markFedBands (bands);

    for (int c = 0; c < channels; ++c)
    {
        // The stored frame is scaled by the gains of the channel it was stored
        // from and dropped where that falls to the floor; each stored channel
        // goes to one channel of the frame.
        const auto s = crossFeed ? (c + 1) % channels : c;
        // With two channels, cross-feed pairs 0 with 1 and 1 with 0; a single channel maps to
        // itself.
        const auto source = storeIndex (row, s);
        const auto* const gains = bandGains.data() + index (s, 0);
        const auto gainOf = [this, gains] (int band) { return perBand ? gains[band] : gain; };
        const auto* const sourceBand = bandStore.data() + source * stride;
        auto* const band = residual.getChannelPointer (static_cast<size_t> (c));

        // Without a stored frame the bands in range still take their limit.
        for (int b = 0; b < bands; ++b)
        {
            if (fedBands[static_cast<std::size_t> (b)] == 0)
                continue;

            // The floor applies to the scaled value before the sum: 0.0002 at a gain of 0.4 is
            // 0.00008 and adds nothing, so a decaying tail ends.
            const auto mixed = limited (band[b] + (stored ? gated (sourceBand[b] * gainOf (b)) : 0.0f));
            changed = changed || mixed != band[b];
            band[b] = mixed;
        }

        if (! stored)
            continue;

        const auto* const partials = partialStore.data() + source * stride;
        auto* const amplitude = frame.getPartialAmplitudes (c);
        auto* const phase = phases.getChannelPointer (static_cast<size_t> (c));

        for (int i = 0; i < partialCounts[source]; ++i)
        {
            const auto& partial = partials[i];
            const auto k = partial.slot;

            if (k >= bins)
                continue;

            const auto b = static_cast<int> (slotBands[static_cast<std::size_t> (k)]);

            // A stride of 4096 with 3 bands gives 1365 slots per band, so slot 4095 has band 3,
            // past the last one.
            if (b >= bands || fedBands[static_cast<std::size_t> (b)] == 0)
                continue;

            const auto fed = gated (partial.amplitude * gainOf (b));

            // Skipped before changed is set, so that dropped partials neither enter the frame nor
            // cost it its analysed mark.
            if (! (fed > 0.0f))
                continue;

            changed = true;

            // A slot that already sounds keeps its own frequency and phase and only gains
            // amplitude. An empty one takes all three values from the stored partial.
            if (amplitude[k] > 0.0f)
            {
                amplitude[k] = limited (amplitude[k] + fed);
            }
            else
            {
                frame.enterPeak (c, k, limited (fed), partial.frequency);
                phase[k] = partial.phase;
            }
        }
    }

    if (analysed && ! changed)
        frame.setAsAnalysed();
}

void SpectralFeedback::store (PhaseVocoder& frame) noexcept
{
    if (numChannels == 0)
        return;

    auto residual = frame.getResidual();
    auto phases = frame.getPeakPhases();
    const auto channels = juce::jmin (numChannels, static_cast<int> (phases.getNumChannels()), static_cast<int> (residual.getNumChannels()));
    const auto bands = std::min (stride, residual.getNumSamples());
    const auto row = ring ? ringIndex : 0;

    for (int c = 0; c < channels; ++c)
    {
        const auto at = storeIndex (row, c);
        auto* const partials = partialStore.data() + at * stride;
        const auto* const amplitude = frame.getPartialAmplitudes (c);
        const auto* const frequency = frame.getPartialFrequencies (c);
        const auto* const phase = phases.getChannelPointer (static_cast<size_t> (c));

        // Only what sounds: a silent slot is never mixed back.
        int listed = 0;
        const auto* const slots = frame.getPartialSlots (c, listed);
        int count = 0;

        // The bound on count keeps the records inside this channel's row, which has room for
        // stride of them.
        for (int i = 0; i < listed && count < static_cast<int> (stride); ++i)
        {
            const auto k = slots[i];

            if (amplitude[k] > 0.0f)
                partials[count++] = { k, amplitude[k], frequency[k], phase[k] };
        }

        partialCounts[at] = count;
        std::copy_n (residual.getChannelPointer (static_cast<size_t> (c)), bands, bandStore.data() + at * stride);
    }

    rowStored[static_cast<std::size_t> (row)] = 1;

    if (ring)
        ringIndex = (ringIndex + 1) % ringLength;
}
} // namespace velqo::dsp::fd::fx
