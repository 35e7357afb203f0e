/*
 * Delays a spectral frame by a separate time for each band: frames are written as rows of a ring,
 * and each output frame is put together from rows of different ages. One block of memory holds the
 * ring and the delay tables. setLength allocates it for a worst case, and prepare then fits the
 * ring to the present hop and band count and zeroes the delay times, so these must be set again
 * afterwards. process turns the times into row distances when they have changed, stores the
 * incoming frame, clears it, refills it from the ring and moves the write row on.
 */
#include "SpectralDelay.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#if ! (defined(__GNUC__) || defined(__clang__)) && (defined(_M_X64) || defined(_M_IX86))
 #include <xmmintrin.h>
#endif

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
    // The negated comparison also turns away a NaN maxDelay, which a plain <= test would let
    // through.
    if (! (maxDelay > 0.0f) || ! std::isfinite (curveValue))
        return 0.0f;

    return (std::pow (40.0f, curveValue) - 1.0f) / 39.0f * maxDelay;
}

// Inverse of curveValueToDelayTime. Times above maxDelay give 1, and zero, negative or NaN times
// give 0.
float delayTimeToCurveValue (float seconds, float maxDelay) noexcept
{
    if (! (maxDelay > 0.0f) || ! (seconds > 0.0f))
        return 0.0f;

    return std::log (std::min (seconds / maxDelay, 1.0f) * 39.0f + 1.0f) / log40;
}

// Works in double so that the division and the multiplication add no float error of their own;
// only the final cast rounds to float.
float roundToMicroseconds (float seconds) noexcept
{
    return static_cast<float> (std::round (static_cast<double> (seconds) / 1.0e-6) * 1.0e-6);
}

//==============================================================================
void* DelayMemoryServices::allocate (std::size_t numBytes)
{
    // Yields null on failure instead of throwing; sizeBuffers turns that into an exception.
    return std::calloc (numBytes, 1);
}

void DelayMemoryServices::free (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

// Measures the time itself because a sleep may end early. The unsigned difference stays right when
// the millisecond counter wraps, and the sleep is kept to at least 1 ms in case the time runs out
// between the two clock reads.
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

// The memory goes back through the services given at construction, so these must outlive this
// object.
SpectralDelay::~SpectralDelay()
{
    release();
}

// NaN, infinity, zero and negative lengths all become 0, which means no memory; only finite
// lengths beyond maxLength are cut to it.
float SpectralDelay::sanitiseLength (float seconds) noexcept
{
    // A state or preset may carry anything here; none of it may size an allocation.
    if (! std::isfinite (seconds) || ! (seconds > 0.0f))
        return 0.0f;

    return std::min (seconds, maxLength);
}

// Works out byte offsets for a single block big enough for every resolution at this rate. A change
// of resolution therefore needs only prepare, not a new allocation, while a change of rate may
// leave fewer rows than the length asks for.
SpectralDelay::Layout SpectralDelay::layoutFor (double sampleRate, float seconds) noexcept
{
    // The extra row lets the row being written and one a full length behind it exist together. At
    // 48000 Hz, 1 s and a hop of 512 this is ceil (93.75) + 1 = 95 rows, for distances of 0 to 94.
    const auto rowsFor = [sampleRate, seconds] (int hop) {
        return static_cast<int> (std::ceil (sampleRate * static_cast<double> (seconds) / juce::jmax (1, hop))) + 1;
    };

    // Every set-up by resolution the rate can have, as the chain's manager makes them.
    SpectralProcessingManager probe;
    const auto& s = probe.getSetup();
    const auto channels = static_cast<std::size_t> (PhaseVocoder::numChannels);

    Layout layout;
    // One width serves both the peak slots and the per-band tables, so it takes the larger of the
    // two limits.
    layout.slots = static_cast<std::size_t> (juce::jmax (s.maxFftBins, s.maxFrameBins));
    // Rounds up to whole words: with 64 bits a word, 1025 slots need 17.
    layout.words = (layout.slots + bitsPerWord - 1) / bitsPerWord;
    std::size_t bandsPerChannel = 0;

    if (sampleRate > 0.0)
    {
        for (int resolution = 0; resolution < static_cast<int> (probe.getFrameSizes().size()); ++resolution)
        {
            probe.setupByResolution (sampleRate, resolution, false);
            const auto rows = rowsFor (s.hopSize);
            layout.rows = juce::jmax (layout.rows, rows);
            // Tracked as a product, apart from the row count, because the resolution with the most
            // rows need not be the one with the most rows times bins.
            bandsPerChannel = juce::jmax (bandsPerChannel, static_cast<std::size_t> (rows) * static_cast<std::size_t> (s.frameBins));
        }
    }
    else
    {
        // Not prepared yet: one row, a placeholder until the preparation allocates for its rate.
        layout.rows = 1;
        bandsPerChannel = layout.slots;
    }

    const auto slices = static_cast<std::size_t> (layout.rows) * channels;
    layout.bandValues = channels * bandsPerChannel;

    // Widest alignment first.
    layout.bitsAt = 0;
    // Each offset is the previous one plus that part's size, so a new part must be added to this
    // chain and to the pointers in sizeBuffers alike. The floats after the 16-bit counts stay
    // aligned as long as slices * words is even, which two channels ensure.
    layout.recordsAt = layout.bitsAt + slices * layout.words * sizeof (Bits);
    layout.countsAt = layout.recordsAt + slices * layout.slots * sizeof (Record);
    layout.bandsAt = layout.countsAt + slices * layout.words * sizeof (std::uint16_t);
    layout.complexAt = layout.bandsAt + layout.bandValues * sizeof (float);
    layout.tablesAt = layout.complexAt + 2 * layout.bandValues * sizeof (float);
    // Three tables of one entry per slot and channel: delay times, last curve values and row
    // distances. The last holds ints, so this relies on int and float having the same size.
    layout.generationsAt = layout.tablesAt + 3 * channels * layout.slots * sizeof (float);
    layout.analysedAt = layout.generationsAt + static_cast<std::size_t> (layout.rows) * sizeof (std::uint32_t);
    layout.totalBytes = layout.analysedAt + static_cast<std::size_t> (layout.rows) * sizeof (std::uint8_t);
    return layout;
}

// Cleans the length as setLength does, so the answer is for the length that would really be
// allocated.
std::size_t SpectralDelay::getBytesFor (double sampleRate, float seconds) noexcept
{
    seconds = sanitiseLength (seconds);
    return seconds > 0.0f ? layoutFor (sampleRate, seconds).totalBytes : 0;
}

// Returns the length now held, which is 0 if the allocation failed or was stopped. Even an
// unchanged length is allocated afresh, so the ring's contents and the delay times are lost.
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

    // Runs on every path; with no memory held it returns at once.
    prepare();
    return getLength();
}

// Allocates the full length in every pass, waits, and gives it back unless this was the last pass.
// A length of 1.2 s takes three passes (0.5, 1.0, 1.5), so longer requests are tried for longer
// before the memory is kept.
void SpectralDelay::allocate (float seconds, std::atomic<bool>& abortFlag)
{
    release();

    for (auto counter = probeStepSeconds;; counter += probeStepSeconds)
    {
        // The exchange uses up the request, so it cannot stop a later allocation too. Nothing is
        // held at this point, hence no release.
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

        // The small margin keeps a length a rounding error above a multiple of the step from
        // costing another pass. Returning here keeps the memory of this pass.
        if (static_cast<double> (seconds) <= counter + 1.0e-6)
            return;

        release();
    }
}

// Expects nothing to be held, since it overwrites block without freeing it; allocate releases
// before each call.
void SpectralDelay::sizeBuffers (float seconds)
{
    // Covers only the set-up, not the wait in allocate, so the mutex is free while the probe loop
    // sleeps.
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    const auto fs = setup->sampleRate > 0.0 ? setup->sampleRate : 0.0;
    const auto layout = layoutFor (fs, seconds);
    auto* const data = services->allocate (layout.totalBytes);

    // Thrown before any member changes, so the object is still in its released state.
    if (data == nullptr)
        throw std::bad_alloc();

    const auto channels = static_cast<std::size_t> (PhaseVocoder::numChannels);
    auto* const start = static_cast<std::byte*> (data);
    const auto at = [start] (std::size_t offset) { return start + offset; };

    block = { data, layout.totalBytes };
    heldBytes.store (layout.totalBytes, std::memory_order_release);
    slotBits = reinterpret_cast<Bits*> (at (layout.bitsAt));
    records = reinterpret_cast<Record*> (at (layout.recordsAt));
    recordsBefore = reinterpret_cast<std::uint16_t*> (at (layout.countsAt));
    bandValues = reinterpret_cast<float*> (at (layout.bandsAt));
    residualReals = reinterpret_cast<float*> (at (layout.complexAt));
    residualImags = residualReals + layout.bandValues;
    delayTimes = reinterpret_cast<float*> (at (layout.tablesAt));
    curveValues = delayTimes + channels * layout.slots;
    // Third of the tables that share one offset in the layout.
    bandFrames = reinterpret_cast<int*> (curveValues + channels * layout.slots);
    rowGenerations = reinterpret_cast<std::uint32_t*> (at (layout.generationsAt));
    rowAnalysed = reinterpret_cast<std::uint8_t*> (at (layout.analysedAt));
    tableChannels = { delayTimes, delayTimes + layout.slots };

    numChannels = PhaseVocoder::numChannels;
    capacityRows = layout.rows;
    slotsPerRow = layout.slots;
    wordsPerRow = layout.words;
    bandCapacity = layout.bandValues;
    allocatedSampleRate = fs;

    // The only part written now: no row is of the first generation. A row is
    // read only once written in the current one.
    std::fill_n (rowGenerations, capacityRows, 0u);
    // Starts above the 0 just given to the rows, so that all of them count as empty.
    generation = 1;
    curveValuesKnown = false;
    bandFramesKnown = false;
    ringLength = 0;
    writeIndex = 0;
    // Stored last, so a length above zero is announced only once the pointers and sizes behind it
    // are set.
    length.store (seconds, std::memory_order_release);
}

// Can be called with nothing held. The length drops to 0 before the memory is freed, the reverse
// of the order in sizeBuffers.
void SpectralDelay::release() noexcept
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    length.store (0.0f, std::memory_order_release);
    heldBytes.store (0, std::memory_order_release);
    numChannels = 0;
    capacityRows = 0;
    bandCapacity = 0;
    ringLength = 0;
    writeIndex = 0;
    numBands = 0;

    if (block.data != nullptr)
        services->free (block.data, block.bytes);

    block = {};
    slotBits = nullptr;
    records = nullptr;
    recordsBefore = nullptr;
    bandValues = residualReals = residualImags = delayTimes = curveValues = nullptr;
    bandFrames = nullptr;
    rowGenerations = nullptr;
    rowAnalysed = nullptr;
    tableChannels = {};
}

//==============================================================================
void SpectralDelay::prepare() noexcept
{
    // Fits the ring to the current set-up inside the memory already held, without allocating. It
    // has to run again whenever the sample rate, hop, frame size or resolution flag changes.
    const auto seconds = getLength();

    if (! (seconds > 0.0f) || capacityRows < 1)
        return;

    const auto& s = *setup;
    const auto hop = juce::jmax (1, s.hopSize);
    // Without a valid rate in the set-up, the one the memory was sized for stands in.
    const auto fs = s.sampleRate > 0.0 ? s.sampleRate : allocatedSampleRate;

    framesPerSecond = fs / hop;
    numBands = juce::jlimit (1, static_cast<int> (slotsPerRow), s.frameBins);
    // Slots that each band covers when it is read back: 4096 slots and 1024 bands give 4.
    binsPerBand = juce::jmax (1, static_cast<int> (slotsPerRow) / numBands);

    // Rows for this hop, as far as the memory holds them.
    const auto wanted = static_cast<int> (std::ceil (fs * static_cast<double> (seconds) / hop)) + 1;
    // Band values are packed by the current band count, not by slotsPerRow, so the rows that fit
    // depend on it: a capacity of 200000 values with 2 channels and 1000 bands holds 100 rows.
    const auto fitting = static_cast<int> (std::min (static_cast<std::size_t> (capacityRows),
                                                     bandCapacity / (static_cast<std::size_t> (numChannels) * static_cast<std::size_t> (numBands))));
    // A length of 0 makes process pass frames through. If fewer rows fit than wanted,
    // getDelayFrames shortens the longest delays to match.
    ringLength = fitting < 1 ? 0 : juce::jlimit (1, fitting, wanted);
    // Rows taken off each delay when the flag is set. With an FFT size of 2048 and a hop of 512
    // this is 4, so a delay of 10 frames is read 6 rows back.
    readOffset = s.resolutionFlag ? s.fftSize / hop : 0;
    // Delays shorter than this make a band silent. At 48000 Hz, with the sizes above, it is about
    // 42.7 ms with the flag and 10.7 ms without.
    minimumDelay = fs > 0.0 ? static_cast<float> ((s.resolutionFlag ? s.fftSize : hop) / fs) : 0.0f;

    // Needed because rows are addressed by the band count: those stored under the old one would be
    // read from the wrong places.
    clear();
    std::fill_n (delayTimes, static_cast<std::size_t> (numChannels) * slotsPerRow, 0.0f);
    curveValuesKnown = false;
    bandFramesKnown = false;
}

// Empties the ring in constant time by moving to a new generation instead of touching the rows.
void SpectralDelay::clear() noexcept
{
    // A row written in an earlier generation reads as empty. Once in 2^32
    // clears the count starts again, and so must every row's.
    if (rowGenerations != nullptr && ++generation == 0)
    {
        std::fill_n (rowGenerations, capacityRows, 0u);
        generation = 1;
    }

    writeIndex = 0;
}

// Gives the distance in rows from the write row, in 0 .. ringLength - 1, or -1 for a band that is
// to be silent. At 93.75 frames per second, 0.5 s is 46.875 frames, rounded to 47, and a read
// offset of 4 leaves 43.
int SpectralDelay::getDelayFrames (float seconds) const noexcept
{
    // Written as a negated >= so that NaN is turned away as well.
    if (ringLength < 1 || ! (seconds >= minimumDelay) || ! std::isfinite (seconds))
        return -1;

    const auto frames = std::min (static_cast<double> (seconds) * framesPerSecond, static_cast<double> (ringLength - 1));
    // Never below the read offset, so the difference returned cannot be negative.
    const auto d = juce::jmax (readOffset, static_cast<int> (std::nearbyint (frames)));

    // In zero-latency mode a ring too short for the read offset has no row to read.
    if (d > ringLength - 1)
        return -1;

    return d - readOffset;
}

//==============================================================================
namespace
{
/** How many bands ahead a band's bits and counts are asked for, and then its records. */
constexpr int prefetchCountsAhead = 8, prefetchRecordsAhead = 4;

/** Asks for the cache line of `address` ahead of its use. */
inline void prefetch (const void* address) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch (address);
#elif defined(_M_X64) || defined(_M_IX86)
    _mm_prefetch (static_cast<const char*> (address), _MM_HINT_T0);
#else
    juce::ignoreUnused (address);
#endif
}

/** The bits set in a word. Without a popcount instruction in the target,
    std::popcount is a library call; this is a handful of operations inline. */
inline int countBits (std::uint64_t word) noexcept
{
#if defined(__POPCNT__) || defined(_MSC_VER)
    return std::popcount (word);
#else
    // Sums the bits in pairs, then in groups of four, then in bytes; the multiplication gathers
    // the eight byte sums in the top byte, where the largest total, 64, still fits.
    word = word - ((word >> 1) & 0x5555555555555555ull);
    word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int> ((word * 0x0101010101010101ull) >> 56);
#endif
}

/** The lowest `count` bits set (0 .. 64). */
std::uint64_t lowBits (int count) noexcept
{
    // A shift by the full 64 bits would be undefined, so that count is handled apart. A count of 3
    // gives binary 111.
    return count >= 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << count) - 1;
}
} // namespace

// Stores the frame in the write row in packed form: one bit per sounding slot, records for those
// slots only, and for each word the number of records before it. readBand can thus find a slot's
// record without scanning the row.
void SpectralDelay::writeRow (PhaseVocoder& frame, int bins, bool analysed) noexcept
{
    auto residual = frame.getResidual();
    auto reals = frame.getResidualReal();
    auto imags = frame.getResidualImag();
    const auto bandsGiven = juce::jmin (static_cast<std::size_t> (numBands), residual.getNumSamples());

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* const amplitude = frame.getPartialAmplitudes (c);
        const auto* const frequency = frame.getPartialFrequencies (c);
        const auto* const phase = frame.getPeakPhases().getChannelPointer (static_cast<size_t> (c));
        auto* const bits = rowOf (slotBits, writeIndex, c, wordsPerRow);
        auto* const before = rowOf (recordsBefore, writeIndex, c, wordsPerRow);
        auto* const out = rowOf (records, writeIndex, c, slotsPerRow);

        // The frame's list holds every slot that sounds, in any order; the
        // bits put them in slot order.
        int listed = 0;
        const auto* const slots = frame.getPartialSlots (c, listed);
        std::fill_n (bits, wordsPerRow, Bits { 0 });

        for (int i = 0; i < listed; ++i)
        {
            const auto k = slots[i];

            // Slots beyond the row are dropped, as are amplitudes that are zero, negative or NaN.
            // A slot listed twice sets the same bit and so gives one record.
            if (k < bins && amplitude[k] > 0.0f)
                bits[k / bitsPerWord] |= Bits { 1 } << (k % bitsPerWord);
        }

        std::uint16_t count = 0;

        for (std::size_t w = 0; w < wordsPerRow; ++w)
        {
            // Noted before the word's own records are added. The count is 16 bits wide, so the
            // records of one row must stay within 65535.
            before[w] = count;

            // Takes the set bits from the lowest up, clearing one each time: binary 10100 in the
            // first word gives slots 2 and 4.
            for (auto word = bits[w]; word != 0; word &= word - 1)
            {
                const auto k = static_cast<int> (w) * bitsPerWord + std::countr_zero (word);
                out[count++] = { amplitude[k], frequency[k], phase[k] };
            }
        }

        const auto size = static_cast<std::size_t> (numBands);
        const auto index = static_cast<size_t> (c);

        for (auto [from, to] : { std::pair { residual.getChannelPointer (index), rowOf (bandValues, writeIndex, c, size) },
                                 std::pair { reals.getChannelPointer (index), rowOf (residualReals, writeIndex, c, size) },
                                 std::pair { imags.getChannelPointer (index), rowOf (residualImags, writeIndex, c, size) } })
        {
            std::copy_n (from, bandsGiven, to);
            // The row still holds values from its last use, so bands the frame did not bring are
            // zeroed.
            std::fill (to + bandsGiven, to + numBands, 0.0f);
        }
    }

    // From here on the row counts as filled, so a distance of 0 can read it in the same call of
    // process.
    rowGenerations[writeIndex] = generation;
    rowAnalysed[writeIndex] = analysed ? 1 : 0;
}

// Restores the analysed state when each channel's bands all come from one row that was stored as
// analysed; the channels may use different rows. All channels are checked before anything is
// written, so a refusal leaves the frame as it was. It needs the partials already entered and the
// write row not yet moved on.
bool SpectralDelay::handOnAnalysedFrames (PhaseVocoder& frame, int bands) noexcept
{
    std::array<int, PhaseVocoder::numChannels> rows {};

    for (int c = 0; c < numChannels; ++c)
    {
        // Negative when the channel's bands differ in distance or are silent.
        const auto behind = wholeFramesBehind[static_cast<size_t> (c)];

        if (behind < 0)
            return false;

        const auto row = writeIndex >= behind ? writeIndex - behind : writeIndex - behind + ringLength;

        if (rowGenerations[row] != generation || rowAnalysed[row] == 0)
            return false;

        rows[static_cast<size_t> (c)] = row;
    }

    // Each channel now holds one earlier analysis whole: its complex residual
    // and the partials as entered go with it.
    auto reals = frame.getResidualReal();
    auto imags = frame.getResidualImag();
    const auto size = static_cast<std::size_t> (numBands);
    const auto given = juce::jmin (bands, static_cast<int> (reals.getNumSamples()));

    for (int c = 0; c < numChannels; ++c)
    {
        const auto index = static_cast<size_t> (c);
        const auto row = rows[index];
        std::copy_n (rowOf (residualReals, row, c, size), given, reals.getChannelPointer (index));
        std::copy_n (rowOf (residualImags, row, c, size), given, imags.getChannelPointer (index));

        int count = 0;
        const auto* const slots = frame.getPartialSlots (c, count);
        const auto* const amplitudes = frame.getPartialAmplitudes (c);
        const auto* const frequencies = frame.getPartialFrequencies (c);
        auto* const analysedAmplitudes = frame.getAnalysedAmplitudes (c);
        auto* const analysedFrequencies = frame.getAnalysedFrequencies (c);

        for (int i = 0; i < count; ++i)
        {
            analysedAmplitudes[slots[i]] = amplitudes[slots[i]];
            analysedFrequencies[slots[i]] = frequencies[slots[i]];
        }
    }

    // Comes after the last write, since taking the residual for writing counts as a change.
    frame.setAsAnalysed();
    return true;
}

// Enters the stored partials of slots first .. last - 1 into the frame and puts their phases back.
// An empty range does nothing.
void SpectralDelay::readBand (PhaseVocoder& frame, float* phase, int channel, int row, int first, int last) const noexcept
{
    const auto* const bits = rowOf (slotBits, row, channel, wordsPerRow);
    const auto* const before = rowOf (recordsBefore, row, channel, wordsPerRow);
    const auto* const stored = rowOf (records, row, channel, slotsPerRow);

    // Entered in slot order, so the frame keeps a list in the order a scan would give.
    for (auto k = first; k < last;)
    {
        const auto w = static_cast<std::size_t> (k / bitsPerWord);
        const auto offset = k % bitsPerWord;
        const auto span = juce::jmin (last - k, bitsPerWord - offset);
        // The record of the first slot wanted lies after those of earlier words and those of lower
        // bits in this word. With 64-bit words, slot 70 is bit 6 of word 1: the index is before[1]
        // plus the bits set among the lowest six.
        auto index = before[w] + countBits (bits[w] & lowBits (offset));

        for (auto word = (bits[w] >> offset) & lowBits (span); word != 0; word &= word - 1)
        {
            const auto slot = k + std::countr_zero (word);
            const auto& record = stored[index++];
            frame.enterPeak (channel, slot, record.amplitude, record.frequency);
            phase[slot] = record.phase;
        }

        // Moves to the next word when a band crosses a boundary: slots 60 .. 69 are read as 4 and
        // then 6.
        k += span;
    }
}

void SpectralDelay::prefetchCounts (int channel, int row, int first) const noexcept
{
    const auto w = static_cast<std::size_t> (first / bitsPerWord);
    prefetch (rowOf (slotBits, row, channel, wordsPerRow) + w);
    prefetch (rowOf (recordsBefore, row, channel, wordsPerRow) + w);
}

// Reads the row's count itself to find the address, which is why prefetchCounts asks for that
// count several bands earlier.
void SpectralDelay::prefetchRecords (int channel, int row, int first) const noexcept
{
    const auto w = static_cast<std::size_t> (first / bitsPerWord);
    prefetch (rowOf (records, row, channel, slotsPerRow) + rowOf (recordsBefore, row, channel, wordsPerRow)[w]);
}

// Converts the delay times to row distances and notes for each channel whether all bands share
// one: 12, 12, 12 gives 12, while 12, 13, 12 gives -1.
void SpectralDelay::updateBandFrames() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* const times = delayTimes + static_cast<std::size_t> (c) * slotsPerRow;
        auto* const frames = bandFrames + static_cast<std::size_t> (c) * slotsPerRow;

        auto whole = numBands > 0 ? getDelayFrames (times[0]) : -1;

        for (int b = 0; b < numBands; ++b)
        {
            frames[b] = getDelayFrames (times[b]);
            // Once it is -1 it stays so, even if later bands match the first again.
            whole = frames[b] == whole ? whole : -1;
        }

        wholeFramesBehind[static_cast<size_t> (c)] = whole;
    }

    bandFramesKnown = true;
}

// Works in place on the frame. The order matters: the row is stored before the frame is cleared,
// and read before the write row moves on.
void SpectralDelay::process (PhaseVocoder& frame) noexcept
{
    // Before the residual is taken for writing, which counts as a change.
    const auto analysed = frame.isAsAnalysed();
    auto residual = frame.getResidual();
    auto phases = frame.getPeakPhases();

    if (! hasMemory() || ringLength < 1 || static_cast<int> (phases.getNumChannels()) < numChannels
        || static_cast<int> (residual.getNumChannels()) < numChannels)
    {
        // The frame goes on as it came; its partials are found again by slot,
        // the order they have after a delay.
        frame.getPeakAmplitudes();
        return;
    }

    // Done here at most once per change, however many times the tables were written since the last
    // frame.
    if (! bandFramesKnown)
        updateBandFrames();

    const auto bins = juce::jmin (static_cast<int> (slotsPerRow), frame.getNumPeakSlots());
    const auto bands = juce::jmin (numBands, static_cast<int> (residual.getNumSamples()));

    writeRow (frame, bins, analysed);

    frame.clearPeaks();
    residual.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        const auto index = static_cast<size_t> (c);
        auto* const phase = phases.getChannelPointer (index);
        auto* const band = residual.getChannelPointer (index);
        const auto* const frames = bandFrames + index * slotsPerRow;

        const auto rowBehind = [this] (int behind) {
            // behind lies in 0 .. ringLength - 1.
            return writeIndex >= behind ? writeIndex - behind : writeIndex - behind + ringLength;
        };

        for (int b = 0; b < bands; ++b)
        {
            // The rows lie far apart in memory: ask for later bands' counts, then
            // their records, ahead of time.
            if (b + prefetchCountsAhead < bands && frames[b + prefetchCountsAhead] >= 0)
                prefetchCounts (c, rowBehind (frames[b + prefetchCountsAhead]), (b + prefetchCountsAhead) * binsPerBand);

            if (b + prefetchRecordsAhead < bands && frames[b + prefetchRecordsAhead] >= 0)
                prefetchRecords (c, rowBehind (frames[b + prefetchRecordsAhead]), (b + prefetchRecordsAhead) * binsPerBand);

            const auto behind = frames[b];

            // The frame was cleared above, so a skipped band is silent.
            if (behind < 0)
                continue;

            const auto row = rowBehind (behind);

            if (rowGenerations[row] != generation)
                continue;

            band[b] = rowOf (bandValues, row, c, static_cast<std::size_t> (numBands))[b];
            // With 4 slots a band, band 3 covers slots 12 .. 15; the limit keeps the last bands
            // within the slots the frame has.
            readBand (frame, phase, c, row, b * binsPerBand, juce::jmin (bins, (b + 1) * binsPerBand));
        }
    }

    // The result needs no handling: on refusal the frame simply goes on without the analysed mark.
    handOnAnalysedFrames (frame, bands);
    writeIndex = (writeIndex + 1) % ringLength;
}

//==============================================================================
void SpectralDelay::setDelayTimes (const juce::dsp::AudioBlock<const float>& seconds) noexcept
{
    // Channels the block does not bring keep their earlier times.
    const auto maxDelay = getLength();

    if (! (maxDelay > 0.0f) || numBands < 1)
        return;

    const auto entries = static_cast<int> (seconds.getNumSamples());
    const auto channels = juce::jmin (numChannels, static_cast<int> (seconds.getNumChannels()));

    if (entries < 1)
        return;

    // The table no longer matches the stored curve values, so the next curves must convert every
    // point.
    curveValuesKnown = false;
    bandFramesKnown = false;

    for (int c = 0; c < channels; ++c)
    {
        const auto* const source = seconds.getChannelPointer (static_cast<size_t> (c));
        auto* const table = delayTimes + static_cast<size_t> (c) * slotsPerRow;
        for (int b = 0; b < numBands; ++b)
        {
            // Takes the nearest entry at or below the band's position, without interpolation: with
            // 512 entries for 1024 bands, band 5 reads entry 2. The 64-bit product cannot
            // overflow.
            const auto t = source[static_cast<juce::int64> (b) * entries / numBands];
            // NaN fails the comparison and becomes 0.
            table[b] = t > 0.0f ? std::min (t, maxDelay) : 0.0f;
        }
    }
}

// Converts only the points whose curve value changed, which spares the power function and, if none
// did, the new row distances too.
void SpectralDelay::setDelayTimes (const CurveSampler& curves) noexcept
{
    const auto maxDelay = getLength();

    if (! (maxDelay > 0.0f) || numBands < 1 || ! curves.isPrepared())
        return;

    const auto channels = juce::jmin (numChannels, CurveSampler::numChannels);

    for (int c = 0; c < channels; ++c)
    {
        auto* const table = delayTimes + static_cast<size_t> (c) * slotsPerRow;
        auto* const known = curveValues + static_cast<size_t> (c) * slotsPerRow;

        for (int b = 0; b < numBands; ++b)
        {
            const auto y = curves.getSampledValue (c, static_cast<int> (static_cast<juce::int64> (b) * CurveSampler::numPoints / numBands));

            // Most blocks bring the same curves again.
            if (curveValuesKnown && y == known[b])
                continue;

            known[b] = y;
            const auto t = curveValueToDelayTime (y, maxDelay);
            table[b] = t > 0.0f ? std::min (t, maxDelay) : 0.0f;
            bandFramesKnown = false;
        }
    }

    // Set only after the loops, as the comparison above must not trust values that were never
    // stored.
    curveValuesKnown = true;
}

// A view into the block, not a copy: it is invalid once the memory is released or allocated again.
juce::dsp::AudioBlock<const float> SpectralDelay::getDelayTimes() const noexcept
{
    if (! hasMemory() || numBands < 1)
        return {};

    return { tableChannels.data(), static_cast<size_t> (numChannels), static_cast<size_t> (numBands) };
}

// The tables are marked as changed when this is called, not when they are written. Ask for the
// pointer again before each edit, since writes through one kept across process go unnoticed.
float* SpectralDelay::getDelayTimes (int channel) noexcept
{
    if (! hasMemory() || ! juce::isPositiveAndBelow (channel, numChannels))
        return nullptr;

    // Written by other means: the next curves convert every point again.
    curveValuesKnown = false;
    bandFramesKnown = false;
    return delayTimes + static_cast<size_t> (channel) * slotsPerRow;
}
} // namespace velqo::dsp::fd::fx
