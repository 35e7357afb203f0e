#pragma once

#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace velqo::dsp::fd::fx
{
/** The time of a delay curve value y in 0..1: (40^y - 1) / 39 x L; 0 when L <= 0. [any thread] */
float curveValueToDelayTime (float curveValue, float maxDelay) noexcept;

/** The curve value of a time: ln (1 + 39 min (t / L, 1)) / ln 40; 0 when L <= 0 or t is not above 0. [any thread] */
float delayTimeToCurveValue (float seconds, float maxDelay) noexcept;

/** A time rounded to the nearest whole microsecond. [any thread] */
float roundToMicroseconds (float seconds) noexcept;

//==============================================================================
/** A frame's peak planes and bands as the delay and the feedback copy them,
    with the channels and bins that fit memory of `numChannels` rows of
    `stride` values. */
struct FrameRows
{
    juce::dsp::AudioBlock<float> amplitudes, frequencies, phases, residual;
    int channels = 0, bins = 0;
};

/** Reads the planes in the order the frame fills them. [audio thread] */
FrameRows readFrameRows (PhaseVocoder& frame, int numChannels, std::size_t stride) noexcept;

/** Row `row`, channel `channel` of memory laid out as rows of `numChannels` x
    `stride` values. [audio thread] */
inline float* rowOf (std::vector<float>& memory, int row, int channel, int numChannels, std::size_t stride) noexcept
{
    return memory.data() + (static_cast<std::size_t> (row) * static_cast<std::size_t> (numChannels)
                            + static_cast<std::size_t> (channel)) * stride;
}

//==============================================================================
/** Where the delay's memory and the probe loop's pauses come from. The
    default takes memory from the heap and sleeps; tests put in one that
    counts, fails or takes its time. */
class DelayMemoryServices
{
public:
    virtual ~DelayMemoryServices() = default;

    /** Makes `buffer` hold `numValues` zeros. False (or std::bad_alloc) when
        the memory cannot be had. [the allocating thread] */
    virtual bool allocate (std::vector<float>& buffer, std::size_t numValues);

    /** Returns once the millisecond counter has advanced by `milliseconds`. [the allocating thread] */
    virtual void wait (int milliseconds);

    /** The services every delay uses unless given others. */
    static DelayMemoryServices& getDefault();
};

//==============================================================================
/** Delays every band of the spectral frame by its own time.

    The frame content it delays, per channel: the peak table's amplitude,
    frequency and phase rows (the 4096 fine bins) and the residual (one value
    per band, band b covering the fine bins b R .. b R + R - 1, R = 4096 / bands).
    Each hop the frame is written into a ring of past frames and replaced, band
    by band, with the frame stored that band's delay ago.

    The memory is sized for the set-up's smallest hop (16 samples), so a change
    of resolution or of zero-latency mode never allocates: prepare only picks
    the ring length for the running hop. setLength allocates and releases under
    the delay's own mutex while audio processing is suspended; everything else
    runs on the audio thread without allocating or locking. */
class SpectralDelay
{
public:
    /** The largest length ever allocated, in seconds. */
    static constexpr float maxLength = 2.0f;

    /** Keeps the set-up and the services, which must outlive the delay. Holds no memory. */
    explicit SpectralDelay (const SpectralProcessingSetup& setupToUse,
                            DelayMemoryServices& servicesToUse = DelayMemoryServices::getDefault()) noexcept;

    SpectralDelay (const SpectralDelay&) = delete;
    SpectralDelay& operator= (const SpectralDelay&) = delete;

    /** A length the delay may be asked for: 0 for anything negative or not
        finite, at most maxLength. [any thread] */
    static float sanitiseLength (float seconds) noexcept;

    /** Releases the memory (0) or runs the probe loop for the sanitised
        length, then prepare. The probe loop allocates the whole length, waits
        100 ms, and keeps the memory once its 0.5 s counter has reached the
        length; otherwise it releases and counts on by 0.5 s, so 2 s takes four
        passes. An `abortFlag` seen set after a pass is cleared (by this loop
        only: a release never touches it) and ends the loop with no memory. A
        failed allocation leaves no memory. Returns the length now held: the
        request, or 0. [message or host thread, audio processing suspended] */
    float setLength (float seconds, std::atomic<bool>& abortFlag);

    /** For the running set-up: ring length ceil (fs L / hop) + 1 (at most
        what is allocated), read offset (FFT / hop frames in zero-latency mode,
        else 0), minimum delay (one FFT length in zero-latency mode, else one
        hop) and band count; empties the rings and the delay-time table.
        Nothing while no memory is held. [audio thread, or with audio suspended] */
    void prepare() noexcept;

    /** Stores the frame and replaces its content with the delayed bands. Once
        per hop; nothing while no memory is held. [audio thread] */
    void process (PhaseVocoder& frame) noexcept;

    /** Empties the rings; the write index goes back to 0 and the memory stays. [audio thread] */
    void clear() noexcept;

    /** Fills the delay-time table from per-channel times in seconds (the curve
        sampler's block after its value conversion): band b takes entry
        b x entries / bands, a block of one entry per band is copied as it is.
        Times are limited to 0..L (anything not a number counts as 0). Nothing
        while no memory is held. Once per block. [audio thread] */
    void setDelayTimes (const juce::dsp::AudioBlock<const float>& seconds) noexcept;

    /** The delay-time table: channels x bands seconds (empty without memory). [audio thread] */
    juce::dsp::AudioBlock<const float> getDelayTimes() const noexcept;

    /** Writable table, for filling it by other means. [audio thread] */
    float* getDelayTimes (int channel) noexcept;

    //==============================================================================
    /** The length held, in seconds (0 without memory). [any thread] */
    float getLength() const noexcept { return length.load (std::memory_order_acquire); }
    bool hasMemory() const noexcept { return getLength() > 0.0f; }

    /** The frames the memory was allocated for (0 without memory). */
    int getCapacityFrames() const noexcept { return capacityFrames; }
    /** The bytes of the five buffers. */
    std::size_t getAllocatedBytes() const noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getRingLength() const noexcept { return ringLength; }
    int getWriteIndex() const noexcept { return writeIndex; }
    int getReadOffset() const noexcept { return readOffset; }
    int getNumBands() const noexcept { return numBands; }
    /** Bands delayed less than this give no wet signal. */
    float getMinimumDelay() const noexcept { return minimumDelay; }

    /** The frames a band of `seconds` lies behind the frame it is mixed into:
        its delay in hops less the read offset; -1 when the band is dry. [audio thread] */
    int getDelayFrames (float seconds) const noexcept;

private:
    void allocate (float seconds, std::atomic<bool>& abortFlag);
    void sizeBuffers (float seconds);
    void release() noexcept;

    float* ringRow (std::vector<float>& ring, int row, int channel) noexcept { return rowOf (ring, row, channel, numChannels, rowStride); }

    const SpectralProcessingSetup* setup;
    DelayMemoryServices* services;
    std::recursive_mutex mutex;

    std::atomic<float> length { 0.0f };
    int numChannels = 0;
    int capacityFrames = 0;
    std::size_t rowStride = 0;
    double allocatedSampleRate = 0.0;

    int ringLength = 0;
    int writeIndex = 0;
    int readOffset = 0;
    int numBands = 0;
    int binsPerBand = 0;
    float minimumDelay = 0.0f;
    double framesPerSecond = 0.0;

    std::array<const float*, PhaseVocoder::numChannels> tableChannels {};

    // Rings of capacityFrames x channels x rowStride values; the table of channels x rowStride seconds.
    std::vector<float> amplitudeRing, frequencyRing, phaseRing, bandRing, delayTimes;
};
} // namespace velqo::dsp::fd::fx
