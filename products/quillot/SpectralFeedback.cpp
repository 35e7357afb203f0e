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
    stride = static_cast<std::size_t> (juce::jmax (s.maxFftBins, s.maxFrameBins));
    maxRingLength = juce::jmax (1, s.maxOverlap);

    const auto storeValues = static_cast<std::size_t> (maxRingLength) * static_cast<std::size_t> (numChannels) * stride;
    const auto tableValues = static_cast<std::size_t> (numChannels) * stride;

    for (auto* buffer : { &amplitudeStore, &frequencyStore, &phaseStore, &bandStore })
        buffer->assign (storeValues, 0.0f);

    bandGains.assign (tableValues, 0.0f);
    binGains.assign (tableValues, 0.0f);

    clear();
}

void SpectralFeedback::clear() noexcept
{
    const auto& s = *setup;

    clearStores();
    std::fill (bandGains.begin(), bandGains.end(), 0.0f);
    std::fill (binGains.begin(), binGains.end(), 0.0f);

    ring = s.resolutionFlag;
    ringLength = ring ? juce::jlimit (1, juce::jmax (1, maxRingLength), s.hopSize > 0 ? s.fftSize / s.hopSize : 1) : 1;
    numBands = juce::jlimit (1, juce::jmax (1, static_cast<int> (stride)), s.frameBins);
    binsPerBand = juce::jmax (1, static_cast<int> (stride) / numBands);
}

void SpectralFeedback::clearStores() noexcept
{
    for (auto* buffer : { &amplitudeStore, &frequencyStore, &phaseStore, &bandStore })
        std::fill (buffer->begin(), buffer->end(), 0.0f);

    ringIndex = 0;
}

//==============================================================================
void SpectralFeedback::setGain (float newGain) noexcept
{
    gain = juce::jmax (0.0f, finiteOrZero (newGain));
    perBand = false;
}

void SpectralFeedback::setDecay (float decibelsPerSecond, const juce::dsp::AudioBlock<const float>& delayTimes) noexcept
{
    perBand = true;

    if (! (decibelsPerSecond > silentDecay) || ! std::isfinite (decibelsPerSecond) || numChannels == 0)
    {
        std::fill (bandGains.begin(), bandGains.end(), 0.0f);
        std::fill (binGains.begin(), binGains.end(), 0.0f);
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
            const auto bandGain = t >= hopSeconds && t > 0.0f ? std::exp2 (log2GainPerSecond * t) : 0.0f;

            bandGains[index (c, b)] = bandGain;
            std::fill_n (binGains.begin() + static_cast<std::ptrdiff_t> (index (c, b * binsPerBand)),
                         binsPerBand, bandGain);
        }
    }
}

float SpectralFeedback::percentGain (float knob, bool overFeedback) noexcept
{
    knob = juce::jlimit (0.0f, 1.0f, finiteOrZero (knob));

    if (! overFeedback)
        return knob;

    return knob <= 0.75f ? knob / 0.75f : 1.0f + (knob - 0.75f) * 1.6f;
}

float SpectralFeedback::rt24Decay (float knob, bool overFeedback) noexcept
{
    knob = juce::jlimit (0.0f, 1.0f, finiteOrZero (knob));

    if (! overFeedback)
        return 60.0f * knob - 60.0f;

    return knob <= 0.75f ? 60.0f * knob / 0.75f - 60.0f : 24.0f * (knob - 0.75f);
}

void SpectralFeedback::setFeedback (float knob, FeedbackType type, bool overFeedback,
                                    const juce::dsp::AudioBlock<const float>& delayTimes) noexcept
{
    if (type == FeedbackType::percent)
        setGain (percentGain (knob, overFeedback));
    else
        setDecay (rt24Decay (knob, overFeedback), delayTimes);
}

void SpectralFeedback::setBand (float upper, float lower) noexcept
{
    upperEdge = finiteOrZero (upper);
    lowerEdge = finiteOrZero (lower);
}

//==============================================================================
void SpectralFeedback::mix (PhaseVocoder& frame) noexcept
{
    if (numChannels == 0)
        return;

    auto [amplitudes, frequencies, phases, residual, channels, bins] = readFrameRows (frame, numChannels, stride);
    const auto bands = juce::jmin (numBands, static_cast<int> (residual.getNumSamples()));
    const auto row = ring ? ringIndex : 0;

    // Scale the source in place and drop what falls below the floor; the store
    // overwrites this row before it is read again.
    for (int c = 0; c < channels; ++c)
    {
        auto* const amplitude = storeRow (amplitudeStore, row, c);
        auto* const band = storeRow (bandStore, row, c);

        if (perBand)
        {
            const auto* const binGain = binGains.data() + index (c, 0);
            const auto* const bandGain = bandGains.data() + index (c, 0);

            for (int k = 0; k < bins; ++k)
                amplitude[k] = gated (amplitude[k] * binGain[k]);

            for (int b = 0; b < bands; ++b)
                band[b] = gated (band[b] * bandGain[b]);
        }
        else
        {
            for (int k = 0; k < bins; ++k)
                amplitude[k] = gated (amplitude[k] * gain);

            for (int b = 0; b < bands; ++b)
                band[b] = gated (band[b] * gain);
        }
    }

    // Band position in floating point: integer division would put every band but the last at 0.
    const auto lastBand = static_cast<float> (juce::jmax (1, bands - 1));

    for (int c = 0; c < channels; ++c)
    {
        const auto s = crossFeed ? (c + 1) % channels : c;
        const auto* const sourceAmplitude = storeRow (amplitudeStore, row, s);
        const auto* const sourceFrequency = storeRow (frequencyStore, row, s);
        const auto* const sourcePhase = storeRow (phaseStore, row, s);
        const auto* const sourceBand = storeRow (bandStore, row, s);

        auto* const amplitude = amplitudes.getChannelPointer (static_cast<size_t> (c));
        auto* const frequency = frequencies.getChannelPointer (static_cast<size_t> (c));
        auto* const phase = phases.getChannelPointer (static_cast<size_t> (c));
        auto* const band = residual.getChannelPointer (static_cast<size_t> (c));

        for (int b = 0; b < bands; ++b)
        {
            const auto p = bands > 1 ? static_cast<float> (b) / lastBand : 0.0f;

            if (p < lowerEdge || p > upperEdge)
                continue;

            band[b] = limited (band[b] + sourceBand[b]);

            const auto first = b * binsPerBand;
            const auto last = juce::jmin (bins, first + binsPerBand);

            for (int k = first; k < last; ++k)
            {
                if (! (sourceAmplitude[k] > 0.0f))
                    continue;

                if (amplitude[k] > 0.0f)
                {
                    amplitude[k] = limited (amplitude[k] + sourceAmplitude[k]);
                }
                else
                {
                    amplitude[k] = limited (sourceAmplitude[k]);
                    frequency[k] = sourceFrequency[k];
                    phase[k] = sourcePhase[k];
                }
            }
        }
    }
}

void SpectralFeedback::store (PhaseVocoder& frame) noexcept
{
    if (numChannels == 0)
        return;

    const auto [amplitudes, frequencies, phases, residual, channels, binCount] = readFrameRows (frame, numChannels, stride);
    const auto bins = static_cast<size_t> (binCount);
    const auto bands = std::min (stride, residual.getNumSamples());
    const auto row = ring ? ringIndex : 0;

    for (int c = 0; c < channels; ++c)
    {
        const auto channel = static_cast<size_t> (c);
        std::copy_n (amplitudes.getChannelPointer (channel), bins, storeRow (amplitudeStore, row, c));
        std::copy_n (frequencies.getChannelPointer (channel), bins, storeRow (frequencyStore, row, c));
        std::copy_n (phases.getChannelPointer (channel), bins, storeRow (phaseStore, row, c));
        std::copy_n (residual.getChannelPointer (channel), bands, storeRow (bandStore, row, c));
    }

    if (ring)
        ringIndex = (ringIndex + 1) % ringLength;
}
} // namespace velqo::dsp::fd::fx
