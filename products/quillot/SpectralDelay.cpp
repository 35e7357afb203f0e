#include "SpectralDelay.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace velqo::dsp::fd::fx
{
namespace
{
const float log40 = std::log (40.0f);

/** The time the probe loop gives a memory warning to stop it, per pass. */
constexpr int probeWaitMilliseconds = 100;
/** How far each pass of the probe loop counts. */
constexpr double probeStepSeconds = 0.5;
} // namespace

float curveValueToDelayTime (float curveValue, float maxDelay) noexcept
{
    if (! (maxDelay > 0.0f) || ! std::isfinite (curveValue))
        return 0.0f;

    return (std::pow (40.0f, curveValue) - 1.0f) / 39.0f * maxDelay;
}

float delayTimeToCurveValue (float seconds, float maxDelay) noexcept
{
    if (! (maxDelay > 0.0f) || ! (seconds > 0.0f))
        return 0.0f;

    return std::log (std::min (seconds / maxDelay, 1.0f) * 39.0f + 1.0f) / log40;
}

float roundToMicroseconds (float seconds) noexcept
{
    return static_cast<float> (std::round (static_cast<double> (seconds) / 1.0e-6) * 1.0e-6);
}

//==============================================================================
bool DelayMemoryServices::allocate (std::vector<float>& buffer, std::size_t numValues)
{
    buffer.assign (numValues, 0.0f);
    return true;
}

void DelayMemoryServices::wait (int milliseconds)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (milliseconds))
        juce::Thread::sleep (juce::jmax (1, milliseconds - static_cast<int> (juce::Time::getMillisecondCounter() - start)));
}

DelayMemoryServices& DelayMemoryServices::getDefault()
{
    static DelayMemoryServices services;
    return services;
}

//==============================================================================
SpectralDelay::SpectralDelay (const SpectralProcessingSetup& setupToUse, DelayMemoryServices& servicesToUse) noexcept
    : setup (&setupToUse), services (&servicesToUse)
{
}

float SpectralDelay::sanitiseLength (float seconds) noexcept
{
    // A state or preset may carry anything here; none of it may size an allocation.
    if (! std::isfinite (seconds) || ! (seconds > 0.0f))
        return 0.0f;

    return std::min (seconds, maxLength);
}

float SpectralDelay::setLength (float seconds, std::atomic<bool>& abortFlag)
{
    seconds = sanitiseLength (seconds);

    try
    {
        if (seconds > 0.0f)
            allocate (seconds, abortFlag);
        else
            release();
    }
    catch (...)
    {
        // Memory exhausted (or the allocator failed otherwise): hold nothing.
        release();
    }

    prepare();
    return getLength();
}

void SpectralDelay::allocate (float seconds, std::atomic<bool>& abortFlag)
{
    release();

    for (auto counter = probeStepSeconds;; counter += probeStepSeconds)
    {
        if (abortFlag.exchange (false))
            return;

        sizeBuffers (seconds);

        // Each pass gives a memory warning on another thread the chance to stop us.
        services->wait (probeWaitMilliseconds);

        if (abortFlag.exchange (false))
        {
            release();
            return;
        }

        if (static_cast<double> (seconds) <= counter + 1.0e-6)
            return;

        release();
    }
}

void SpectralDelay::sizeBuffers (float seconds)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    const auto fs = setup->sampleRate > 0.0 ? setup->sampleRate : 0.0;
    const auto smallestHop = juce::jmax (1, setup->minHop > 0 ? setup->minHop : setup->minFrameSize / setup->maxOverlap);
    const auto frames = static_cast<int> (std::ceil (fs * static_cast<double> (seconds) / smallestHop)) + 1;
    const auto stride = static_cast<std::size_t> (juce::jmax (setup->maxFftBins, setup->maxFrameBins));
    const auto channels = static_cast<std::size_t> (PhaseVocoder::numChannels);
    const auto ringValues = static_cast<std::size_t> (frames) * channels * stride;

    for (auto* ring : { &amplitudeRing, &frequencyRing, &phaseRing, &bandRing })
        if (! services->allocate (*ring, ringValues))
            throw std::bad_alloc();

    if (! services->allocate (delayTimes, channels * stride))
        throw std::bad_alloc();

    numChannels = PhaseVocoder::numChannels;
    capacityFrames = frames;
    rowStride = stride;
    allocatedSampleRate = fs;
    tableChannels = { delayTimes.data(), delayTimes.data() + stride };
    ringLength = 0;
    writeIndex = 0;
    length.store (seconds, std::memory_order_release);
}

void SpectralDelay::release() noexcept
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    length.store (0.0f, std::memory_order_release);
    numChannels = 0;
    capacityFrames = 0;
    ringLength = 0;
    writeIndex = 0;
    numBands = 0;
    tableChannels = {};

    for (auto* buffer : { &amplitudeRing, &frequencyRing, &phaseRing, &bandRing, &delayTimes })
        std::vector<float>().swap (*buffer);
}

std::size_t SpectralDelay::getAllocatedBytes() const noexcept
{
    return (amplitudeRing.capacity() + frequencyRing.capacity() + phaseRing.capacity() + bandRing.capacity()
            + delayTimes.capacity())
           * sizeof (float);
}

//==============================================================================
void SpectralDelay::prepare() noexcept
{
    const auto seconds = getLength();

    if (! (seconds > 0.0f) || capacityFrames < 1)
        return;

    const auto& s = *setup;
    const auto hop = juce::jmax (1, s.hopSize);
    const auto fs = s.sampleRate > 0.0 ? s.sampleRate : allocatedSampleRate;

    framesPerSecond = fs / hop;
    ringLength = juce::jlimit (1, capacityFrames, static_cast<int> (std::ceil (fs * static_cast<double> (seconds) / hop)) + 1);
    readOffset = s.resolutionFlag ? s.fftSize / hop : 0;
    minimumDelay = fs > 0.0 ? static_cast<float> ((s.resolutionFlag ? s.fftSize : hop) / fs) : 0.0f;
    numBands = juce::jlimit (1, static_cast<int> (rowStride), s.frameBins);
    binsPerBand = juce::jmax (1, static_cast<int> (rowStride) / numBands);

    clear();
    std::fill (delayTimes.begin(), delayTimes.end(), 0.0f);
}

void SpectralDelay::clear() noexcept
{
    // Rows past the ring length are never read.
    const auto used = static_cast<std::size_t> (ringLength) * static_cast<std::size_t> (numChannels) * rowStride;

    for (auto* ring : { &amplitudeRing, &frequencyRing, &phaseRing, &bandRing })
        std::fill (ring->begin(), ring->begin() + static_cast<std::ptrdiff_t> (std::min (used, ring->size())), 0.0f);

    writeIndex = 0;
}

int SpectralDelay::getDelayFrames (float seconds) const noexcept
{
    if (ringLength < 1 || ! (seconds >= minimumDelay) || ! std::isfinite (seconds))
        return -1;

    const auto frames = std::min (static_cast<double> (seconds) * framesPerSecond, static_cast<double> (ringLength - 1));
    const auto d = juce::jmax (readOffset, static_cast<int> (std::nearbyint (frames)));

    // In zero-latency mode a ring too short for the read offset has no row to read.
    if (d > ringLength - 1)
        return -1;

    return d - readOffset;
}

FrameRows readFrameRows (PhaseVocoder& frame, int numChannels, std::size_t stride) noexcept
{
    FrameRows rows;
    rows.amplitudes = frame.getPeakAmplitudes();
    rows.frequencies = frame.getPeakFrequencies();
    rows.phases = frame.getPeakPhases();
    rows.residual = frame.getResidual();
    rows.channels = juce::jmin (numChannels, static_cast<int> (rows.amplitudes.getNumChannels()),
                                static_cast<int> (rows.residual.getNumChannels()));
    rows.bins = juce::jmin (static_cast<int> (stride), static_cast<int> (rows.amplitudes.getNumSamples()));
    return rows;
}

void SpectralDelay::process (PhaseVocoder& frame) noexcept
{
    if (! hasMemory() || ringLength < 1)
        return;

    auto [amplitudes, frequencies, phases, residual, channels, bins] = readFrameRows (frame, numChannels, rowStride);
    const auto bands = juce::jmin (numBands, static_cast<int> (residual.getNumSamples()));
    const auto bandValues = static_cast<size_t> (residual.getNumSamples());
    const auto binBytes = static_cast<size_t> (bins);

    for (int c = 0; c < channels; ++c)
    {
        const auto index = static_cast<size_t> (c);
        std::copy_n (amplitudes.getChannelPointer (index), binBytes, ringRow (amplitudeRing, writeIndex, c));
        std::copy_n (frequencies.getChannelPointer (index), binBytes, ringRow (frequencyRing, writeIndex, c));
        std::copy_n (phases.getChannelPointer (index), binBytes, ringRow (phaseRing, writeIndex, c));
        std::copy_n (residual.getChannelPointer (index), std::min (bandValues, rowStride), ringRow (bandRing, writeIndex, c));

        std::fill_n (amplitudes.getChannelPointer (index), binBytes, 0.0f);
        std::fill_n (residual.getChannelPointer (index), bandValues, 0.0f);
    }

    for (int c = 0; c < channels; ++c)
    {
        const auto index = static_cast<size_t> (c);
        auto* const amplitude = amplitudes.getChannelPointer (index);
        auto* const frequency = frequencies.getChannelPointer (index);
        auto* const phase = phases.getChannelPointer (index);
        auto* const band = residual.getChannelPointer (index);
        const auto* const times = delayTimes.data() + index * rowStride;

        for (int b = 0; b < bands; ++b)
        {
            const auto behind = getDelayFrames (times[b]);

            if (behind < 0)
                continue;

            const auto row = (writeIndex - behind + ringLength) % ringLength;
            const auto* const ringAmplitude = ringRow (amplitudeRing, row, c);
            const auto* const ringFrequency = ringRow (frequencyRing, row, c);
            const auto* const ringPhase = ringRow (phaseRing, row, c);

            band[b] = ringRow (bandRing, row, c)[b];

            const auto first = b * binsPerBand;
            const auto last = juce::jmin (bins, first + binsPerBand);

            for (int k = first; k < last; ++k)
            {
                if (ringAmplitude[k] > 0.0f)
                {
                    amplitude[k] = ringAmplitude[k];
                    frequency[k] = ringFrequency[k];
                    phase[k] = ringPhase[k];
                }
            }
        }
    }

    writeIndex = (writeIndex + 1) % ringLength;
}

//==============================================================================
void SpectralDelay::setDelayTimes (const juce::dsp::AudioBlock<const float>& seconds) noexcept
{
    const auto maxDelay = getLength();

    if (! (maxDelay > 0.0f) || numBands < 1)
        return;

    const auto entries = static_cast<int> (seconds.getNumSamples());
    const auto channels = juce::jmin (numChannels, static_cast<int> (seconds.getNumChannels()));

    if (entries < 1)
        return;

    for (int c = 0; c < channels; ++c)
    {
        const auto* const source = seconds.getChannelPointer (static_cast<size_t> (c));
        auto* const table = delayTimes.data() + static_cast<size_t> (c) * rowStride;
        for (int b = 0; b < numBands; ++b)
        {
            const auto t = source[static_cast<juce::int64> (b) * entries / numBands];
            table[b] = t > 0.0f ? std::min (t, maxDelay) : 0.0f;
        }
    }
}

juce::dsp::AudioBlock<const float> SpectralDelay::getDelayTimes() const noexcept
{
    if (! hasMemory() || numBands < 1)
        return {};

    return { tableChannels.data(), static_cast<size_t> (numChannels), static_cast<size_t> (numBands) };
}

float* SpectralDelay::getDelayTimes (int channel) noexcept
{
    if (! hasMemory() || ! juce::isPositiveAndBelow (channel, numChannels))
        return nullptr;

    return delayTimes.data() + static_cast<size_t> (channel) * rowStride;
}
} // namespace velqo::dsp::fd::fx
