#pragma once

#include "dsp/curves/CurveSampler.h"
#include "dsp/phasevocoder/PhaseVocoder.h"
#include "dsp/spectral/SpectralProcessingManager.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace velqo::dsp::fd::fx
{
/** The time of a delay curve value y in 0..1: (40^y - 1) / 39 x L; 0 when L <= 0. [any thread] */
float curveValueToDelayTime (float curveValue, float maxDelay) noexcept;

/** The curve value of a time: ln (1 + 39 min (t / L, 1)) / ln 40; 0 when L <= 0 or t is not above 0. [any thread] */
float delayTimeToCurveValue (float seconds, float maxDelay) noexcept;

/** A time rounded to the nearest whole microsecond. [any thread] */
float roundToMicroseconds (float seconds) noexcept;

//==============================================================================
/** Where the delay's memory and the probe loop's pauses come from. The
    default takes memory from the heap and sleeps; tests put in one that
    counts, fails or takes its time. */
class DelayMemoryServices
{
public:
    virtual ~DelayMemoryServices() = default;

    /** `numBytes` of memory that reads as zeros, or nullptr (or
        std::bad_alloc) when it cannot be had. Nothing is written here: a
        block this large comes as pages the system zeroes when they are first
        touched, so memory never used costs no time. [the allocating thread] */
    virtual void* allocate (std::size_t numBytes);

    /** Gives back what allocate returned. [the allocating thread] */
    virtual void free (void* memory, std::size_t numBytes) noexcept;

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

    A row also keeps the residual's complex values and whether the frame was
    as analysed when stored. When every band of each channel reads one such
    row, the frame handed on is that earlier analysis whole: it goes on as
    analysed, partials with their analysis phases and the residual with its
    own, so the output is the input delayed. Bands of different delays, or a
    frame the feedback added to, keep the synthesis's random residual phases.

    A ring row holds per channel the frame's partials only, in slot order,
    one record of the three values each, with a bit per slot that says which
    slots they are, so that a band reads one contiguous run of records; and
    the band values, packed at the running band count. A row holds room for
    every slot, but only what a frame fills is ever written, and so ever
    touched. The rows are as many as the smallest hop a set-up by resolution
    has at the sample rate needs, so a change of resolution or of zero-latency
    mode never allocates: prepare only picks the ring length for the running
    hop.

    Emptying the ring is logical: every row carries the generation it was
    written in, and a row of an older generation reads as empty. Kill, the
    bypass reset and a new set-up therefore cost the same whatever the length.
    setLength allocates and releases under the delay's own mutex while audio
    processing is suspended; everything else runs on the audio thread without
    allocating or locking. */
class SpectralDelay
{
public:
    /** The largest length ever allocated, in seconds. */
    static constexpr float maxLength = 2.0f;

    /** Keeps the set-up and the services, which must outlive the delay. Holds no memory. */
    explicit SpectralDelay (const SpectralProcessingSetup& setupToUse,
                            DelayMemoryServices& servicesToUse = DelayMemoryServices::getDefault()) noexcept;

    ~SpectralDelay();

    /** Takes memory from other services from the next allocation on (tests
        that make a processor's allocation fail); they must outlive the delay
        and free what the previous ones gave. [message thread, no allocation running] */
    void setServices (DelayMemoryServices& servicesToUse) noexcept { services = &servicesToUse; }

    SpectralDelay (const SpectralDelay&) = delete;
    SpectralDelay& operator= (const SpectralDelay&) = delete;

    /** A length the delay may be asked for: 0 for anything negative or not
        finite, at most maxLength. [any thread] */
    static float sanitiseLength (float seconds) noexcept;

    /** The bytes a length takes at a sample rate: rows for the smallest hop
        of a set-up by resolution there with room for every slot, the band
        values (the residual's magnitude, real and imaginary parts) for the
        largest bands x rows, the per-band tables and per row its generation
        and flag. [any thread] */
    static std::size_t getBytesFor (double sampleRate, float seconds) noexcept;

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

    /** Stores the frame and replaces its content with the delayed bands,
        entering the delayed partials in slot order so that the frame knows
        them. Once per hop; without memory the frame passes unchanged. [audio thread] */
    void process (PhaseVocoder& frame) noexcept;

    /** Empties the rings; the write index goes back to 0 and the memory stays.
        Takes the same time whatever the length. [audio thread] */
    void clear() noexcept;

    /** Fills the delay-time table from per-channel times in seconds: band b
        takes entry b x entries / bands, a block of one entry per band is
        copied as it is. Times are limited to 0..L (anything not a number
        counts as 0). Nothing while no memory is held. [audio thread] */
    void setDelayTimes (const juce::dsp::AudioBlock<const float>& seconds) noexcept;

    /** The same from the sampled delay curves (curve values, channel 0 the
        delay curve, channel 1 the spread), read only at the points the bands
        take: only the points whose curve value changed since the last block
        are converted to seconds again. Once per block. [audio thread] */
    void setDelayTimes (const CurveSampler& curves) noexcept;

    /** The delay-time table: channels x bands seconds (empty without memory). [audio thread] */
    juce::dsp::AudioBlock<const float> getDelayTimes() const noexcept;

    /** Writable table, for filling it by other means; what is written
        counts from the next process. [audio thread] */
    float* getDelayTimes (int channel) noexcept;

    //==============================================================================
    /** The length held, in seconds (0 without memory). [any thread] */
    float getLength() const noexcept { return length.load (std::memory_order_acquire); }
    bool hasMemory() const noexcept { return getLength() > 0.0f; }

    /** The rows the memory was allocated for (0 without memory). */
    int getCapacityFrames() const noexcept { return capacityRows; }
    /** The bytes held. [any thread] */
    std::size_t getAllocatedBytes() const noexcept { return heldBytes.load (std::memory_order_acquire); }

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
    /** A partial of a stored frame. */
    struct Record
    {
        float amplitude, frequency, phase;
    };

    using Bits = std::uint64_t;
    static constexpr int bitsPerWord = 64;

    /** Where each part of the memory for a length at a rate lies, in bytes from its start. */
    struct Layout
    {
        int rows = 0;
        std::size_t slots = 0, words = 0, bandValues = 0;
        std::size_t bitsAt = 0, recordsAt = 0, countsAt = 0, bandsAt = 0, complexAt = 0, tablesAt = 0, generationsAt = 0,
                    analysedAt = 0, totalBytes = 0;
    };

    struct Block
    {
        void* data = nullptr;
        std::size_t bytes = 0;
    };

    static Layout layoutFor (double sampleRate, float seconds) noexcept;

    void allocate (float seconds, std::atomic<bool>& abortFlag);
    void sizeBuffers (float seconds);
    void release() noexcept;
    void writeRow (PhaseVocoder& frame, int bins, bool analysed) noexcept;
    bool handOnAnalysedFrames (PhaseVocoder& frame, int bands) noexcept;
    void readBand (PhaseVocoder& frame, float* phase, int channel, int row, int first, int last) const noexcept;
    void prefetchCounts (int channel, int row, int first) const noexcept;
    void prefetchRecords (int channel, int row, int first) const noexcept;
    void updateBandFrames() noexcept;

    /** Row `row` of channel `channel` in a part laid out as rows of channels x `size` values. */
    template <typename Value>
    Value* rowOf (Value* part, int row, int channel, std::size_t size) const noexcept
    {
        return part + (static_cast<std::size_t> (row) * static_cast<std::size_t> (numChannels) + static_cast<std::size_t> (channel)) * size;
    }

    const SpectralProcessingSetup* setup;
    DelayMemoryServices* services;
    std::recursive_mutex mutex;

    std::atomic<float> length { 0.0f };
    std::atomic<std::size_t> heldBytes { 0 };
    int numChannels = 0;
    int capacityRows = 0;
    std::size_t slotsPerRow = 0;
    std::size_t wordsPerRow = 0;
    std::size_t bandCapacity = 0;
    double allocatedSampleRate = 0.0;

    int ringLength = 0;
    int writeIndex = 0;
    int readOffset = 0;
    int numBands = 0;
    int binsPerBand = 0;
    float minimumDelay = 0.0f;
    double framesPerSecond = 0.0;
    std::uint32_t generation = 1;
    bool curveValuesKnown = false;
    bool bandFramesKnown = false;

    // One block. Per row and channel: a bit per slot, the records of the set
    // bits in slot order, the records before each word of bits, the band
    // values, then the residual's real and imaginary parts alike. Per channel
    // and band: the delay time, the curve value it came from and the frames it
    // lies behind. Per row: its generation and whether it was as analysed.
    // Per channel: the frames every band lies behind, -1 unless all alike.
    Block block;
    Bits* slotBits = nullptr;
    Record* records = nullptr;
    std::uint16_t* recordsBefore = nullptr;
    float* bandValues = nullptr;
    float* residualReals = nullptr;
    float* residualImags = nullptr;
    float* delayTimes = nullptr;
    float* curveValues = nullptr;
    int* bandFrames = nullptr;
    std::uint32_t* rowGenerations = nullptr;
    std::uint8_t* rowAnalysed = nullptr;
    std::array<int, PhaseVocoder::numChannels> wholeFramesBehind {};
    std::array<const float*, PhaseVocoder::numChannels> tableChannels {};
};
} // namespace velqo::dsp::fd::fx
