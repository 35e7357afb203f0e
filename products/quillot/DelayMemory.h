#pragma once

#include "SpectralDelay.h"

#include "dsp/curves/Curve.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

namespace velqo
{
/** The delay curves of the curve bank, A to D. */
using DelayCurves = std::array<utilities::Curve, 4>;

/** Keeps the times of the delay curves while the maximum delay changes.

    A curve value means a time relative to the maximum delay, so every change
    of the maximum rescales the curves to keep their times. A maximum of 0
    (after a memory warning or a failed allocation) has no times to give: the
    curves are left as they are and their times kept here, to be applied again
    when memory comes back, unless the curves were changed in the meantime. */
class DelayCurveTimes
{
public:
    /** Rescales `curves` from `previous` to `granted` seconds, times rounded
        to the microsecond. Returns true when the curves changed.
        [the thread that owns the curves] */
    bool rescale (DelayCurves& curves, float previous, float granted) noexcept;

    /** True while times are kept for a maximum of 0. */
    bool isHoldingTimes() const noexcept { return holding; }

private:
    DelayCurves keptTimes {};
    DelayCurves curvesWhenKept {};
    bool holding = false;
};

//==============================================================================
/** The delay memory of one instance: sets the maximum delay, obtains the
    memory of the spectral delay for it and gives it back when the host warns
    of low memory.

    Every change runs under one mutex and with audio processing suspended
    through a count, so two threads changing the memory at once (the message
    thread choosing a length, the host's thread releasing it) never resume
    audio while the other is still at work, and the audio thread never meets
    half-built buffers. A release stops an allocation in progress through the
    abort flag (the allocation clears it when it sees it) and cannot be undone
    afterwards by a request that was made before it. */
class DelayMemory
{
public:
    /** Suspends (true) or resumes (false) audio processing: the processor's
        suspendProcessing. Called once by the first of overlapping changes and
        once by the last. */
    using SuspendFunction = std::function<void (bool)>;

    /** Called inside every change, while suspended and under the mutex, with
        the maximum delay before and the one granted: the place to write the
        granted value into the configuration, rescale or re-snap the curves and
        install the sampler's conversion, so that no other change can come in
        between. */
    using ChangeFunction = std::function<void (float previous, float granted)>;

    /** Keeps the delay, which must outlive this. */
    DelayMemory (dsp::fd::fx::SpectralDelay& delayToManage, SuspendFunction suspend);

    DelayMemory (const DelayMemory&) = delete;
    DelayMemory& operator= (const DelayMemory&) = delete;

    /** Set before any change may run. [message thread] */
    void setChangeFunction (ChangeFunction function) { onChange = std::move (function); }

    /** The largest maximum delay, in seconds. */
    static constexpr float maxDelayTime = dsp::fd::fx::SpectralDelay::maxLength;

    /** A maximum delay from a state, preset or dialog limited to 0..2 s;
        anything not finite is 0. [any thread] */
    static float sanitise (float seconds) noexcept { return dsp::fd::fx::SpectralDelay::sanitiseLength (seconds); }

    /** Allocates the sanitised length with processing suspended (the same
        length again reallocates) and returns the length granted: the request,
        or 0 after a failed or aborted allocation, or when a memory warning
        came in after this call was made. The granted length becomes the
        maximum delay. [message thread or host thread] */
    float setMaxDelayTime (float requested);

    /** The host's preparation: the same, without suspending (audio is stopped
        there already). [host's prepare] */
    float prepare (float configured);

    /** The memory warning: stops an allocation in progress, releases the
        memory and sets the maximum delay to 0. True when memory was held and
        is now given back. [any thread but the audio thread] */
    bool releaseMemory();

    /** True while the delay holds memory. [any thread] */
    bool hasReleasableMemory() const noexcept { return delay.hasMemory(); }

    /** The maximum delay granted, in seconds. [any thread] */
    float getMaxDelayTime() const noexcept { return maxDelay.load(); }

    /** The flag a release raises to stop an allocation in progress. */
    const std::atomic<bool>& getAbortFlag() const noexcept { return abortFlag; }

    /** Overlapping changes suspending processing now. */
    int getSuspendCount() const;

private:
    class SuspendScope;
    float change (float requested, unsigned int releasesAtCall);
    void suspend();
    void resume();

    dsp::fd::fx::SpectralDelay& delay;
    SuspendFunction suspendProcessing;
    ChangeFunction onChange;

    std::recursive_mutex changeMutex;
    mutable std::mutex suspendMutex;
    int suspendCount = 0;

    std::atomic<bool> abortFlag { false };
    std::atomic<unsigned int> releases { 0 };
    std::atomic<float> maxDelay { 0.0f };
};
} // namespace velqo
