#pragma once

#include "dsp/spectral/Fader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>

namespace velqo::dsp::fd
{
/** The short-time Fourier configuration of one spectral instance, and the
    safe way of changing it while audio runs.

    Every spectral member keeps a pointer to getSetup() and reads its sizes when
    it is prepared or reset; the record lives as long as the manager and never
    moves. Members size their buffers from the fixed limits (maxFrameSize,
    maxFrameBins, maxFftBins), so a change of set-up only re-initialises them.

    A change requested while audio runs fades the output out over 100 ms; the
    next block's process() recomputes the set-up, calls onSetupChanged (which
    resets the members, on the audio thread, without allocating) and fades the
    input back in over 100 ms. A request made while any fade runs is dropped;
    the caller repeats it on a later block if its setting still differs.

    prepare and prepareBySize run in the host's prepare call; everything else
    runs on the audio thread. */
class SpectralProcessingManager
{
public:
    /** Every size the spectral members use. The seven limits never change. */
    struct SpectralProcessingSetup
    {
        bool isResolutionMode = true;
        int resolution = 1;
        bool resolutionFlag = false;

        int minFrameSize = 256;
        int maxFrameSize = 8192;
        int minOverlap = 4;
        int maxOverlap = 16;
        int minBins = 128;
        int maxFrameBins = 4096;
        int maxFftBins = 4096;

        double sampleRate = 0.0;
        double nyquist = 0.0;
        int hopSize = 0;
        int frameSize = 0;
        int fftSize = 0;
        int frameOverlap = 4;
        int fftOverlap = 16;
        int fftHopRatio = 16;
        int frameBins = 0;
        int fftBins = 0;
        float hopSeconds = 0.0f;
        float hopMs = 0.0f;
        float frameRate = 0.0f;
        float maxFrameRate = 0.0f;
        float minFrameRate = 0.0f;
        float binWidth = 0.0f;
        float binWidthNormalised = 0.0f;
        float frameSeconds = 0.0f;
        float frameBinsFloat = 0.0f;
        float fftBinsFloat = 0.0f;
        int frameBin1k = 0;
        int fftBin1k = 0;
        int frameBin20 = 0;
        int fftBin20 = 0;
        int minHop = 0;
    };

    /** The fade time of a change, each way. */
    static constexpr double fadeMilliseconds = 100.0;

    SpectralProcessingManager() = default;

    SpectralProcessingManager (const SpectralProcessingManager&) = delete;
    SpectralProcessingManager& operator= (const SpectralProcessingManager&) = delete;

    /** Called on the audio thread right after a requested change has been
        applied; it must not allocate or lock. Not called by prepare. */
    std::function<void()> onSetupChanged;

    //==============================================================================
    /** Host-side preparation by resolution: prepares the fader (100 ms), opens
        it, drops any change still pending (the preparation applies the current
        setting) and sets up by resolution. Does not call the listener.
        [message thread, audio stopped] */
    void prepare (double sampleRate, int blockSize, int resolution, bool flag);

    /** The same by explicit size and overlap. [message thread, audio stopped] */
    void prepareBySize (double sampleRate, int blockSize, int size, int overlap);

    /** Computes a set-up by resolution: index = resolution, one step further
        above 48 kHz, limited to the tables. [audio thread or prepare] */
    void setupByResolution (double sampleRate, int resolution, bool flag) noexcept;

    /** Computes a set-up by size: frame and FFT both `size` (limited to
        minFrameSize .. maxFrameSize), hop = size / overlap (overlap limited to
        1 .. maxOverlap). [audio thread or prepare] */
    void setupBySize (double sampleRate, int size, int overlap) noexcept;

    //==============================================================================
    /** Asks for another resolution. Dropped unless the fader is open, and
        ignored when that resolution and flag are already in use by resolution.
        [audio thread] */
    void requestResolution (int resolution, bool flag) noexcept;

    /** Asks for another size and overlap; the same rules in size mode. [audio thread] */
    void requestSize (int size, int overlap) noexcept;

    /** First call of every block, before the block is pushed into the input
        FIFO: applies a pending change once the output is muted, and fades the
        block in while a fade-in runs. [audio thread] */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Last call of every block, after the output was read into the buffer:
        clears it while muted, fades it out while a fade-out runs. [audio thread] */
    void finishBlock (juce::AudioBuffer<float>& buffer) noexcept;

    //==============================================================================
    /** The set-up record; its address never changes. */
    const SpectralProcessingSetup& getSetup() const noexcept { return setup; }

    /** The frame and FFT sizes by table index. */
    const std::array<int, 4>& getFrameSizes() const noexcept { return frameSizes; }
    const std::array<int, 4>& getFftSizes() const noexcept { return fftSizes; }

    /** True from an accepted request until the change has been applied. */
    bool isChangePending() const noexcept { return pendingChange; }
    bool isResolutionModeRequested() const noexcept { return requestedResolutionMode; }
    int getPendingResolution() const noexcept { return pendingResolution; }
    int getPendingSize() const noexcept { return pendingSize; }
    int getPendingOverlap() const noexcept { return pendingOverlap; }
    bool getPendingFlag() const noexcept { return pendingFlag; }

    const utilities::Fader& getFader() const noexcept { return fader; }

    /** The block size given to the last prepare (0 before). */
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

private:
    void prepareFader (double sampleRate, int blockSize);
    void computeDerivedValues() noexcept;
    int limitResolution (int resolution) const noexcept;
    int limitSize (int size) const noexcept;
    int limitOverlap (int overlap) const noexcept;

    SpectralProcessingSetup setup;
    std::array<int, 4> frameSizes { 256, 512, 1024, 2048 };
    std::array<int, 4> fftSizes { 1024, 2048, 4096, 8192 };

    bool pendingChange = false;
    bool requestedResolutionMode = true;
    int pendingResolution = 1;
    int pendingSize = 0;
    int pendingOverlap = 0;
    bool pendingFlag = false;

    utilities::Fader fader;
    int preparedBlockSize = 0;
};

/** The record every spectral member reads its sizes from. */
using SpectralProcessingSetup = SpectralProcessingManager::SpectralProcessingSetup;
} // namespace velqo::dsp::fd
