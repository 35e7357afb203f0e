#include "DelayMemory.h"

namespace velqo
{
namespace
{
using dsp::fd::fx::curveValueToDelayTime;
using dsp::fd::fx::delayTimeToCurveValue;
using dsp::fd::fx::roundToMicroseconds;

utilities::Curve toTimes (const utilities::Curve& curve, float maxDelay) noexcept
{
    auto times = curve;

    for (auto& point : times)
        point.y = roundToMicroseconds (curveValueToDelayTime (point.y, maxDelay));

    return times;
}

utilities::Curve toCurveValues (const utilities::Curve& times, float maxDelay) noexcept
{
    auto curve = times;

    for (auto& point : curve)
        point.y = delayTimeToCurveValue (point.y, maxDelay);

    return curve;
}
} // namespace

bool DelayCurveTimes::rescale (DelayCurves& curves, float previous, float granted) noexcept
{
    const auto hadTimes = previous > 0.0f;

    if (! (granted > 0.0f))
    {
        // No length to measure the times against: leave the curves, keep their times.
        if (hadTimes)
        {
            for (size_t i = 0; i < curves.size(); ++i)
                keptTimes[i] = toTimes (curves[i], previous);

            curvesWhenKept = curves;
            holding = true;
        }

        return false;
    }

    auto changed = false;

    for (size_t i = 0; i < curves.size(); ++i)
    {
        utilities::Curve times;

        if (hadTimes)
            times = toTimes (curves[i], previous);
        else if (holding && curves[i] == curvesWhenKept[i])
            times = keptTimes[i];
        else
            continue; // changed while there was no length: nothing to rescale

        const auto rescaled = toCurveValues (times, granted);
        changed = changed || rescaled != curves[i];
        curves[i] = rescaled;
    }

    holding = false;
    return changed;
}

//==============================================================================
class DelayMemory::SuspendScope
{
public:
    SuspendScope (DelayMemory& memoryToSuspend, bool shouldSuspend) : memory (memoryToSuspend), active (shouldSuspend)
    {
        if (active)
            memory.suspend();
    }

    ~SuspendScope()
    {
        if (active)
            memory.resume();
    }

    SuspendScope (const SuspendScope&) = delete;
    SuspendScope& operator= (const SuspendScope&) = delete;

private:
    DelayMemory& memory;
    bool active;
};

DelayMemory::DelayMemory (dsp::fd::fx::SpectralDelay& delayToManage, SuspendFunction suspend)
    : delay (delayToManage), suspendProcessing (std::move (suspend))
{
}

float DelayMemory::setMaxDelayTime (float requested)
{
    const auto releasesAtCall = releases.load();

    // Suspended before the lock is taken and resumed after it is given back,
    // so audio stays off until the last overlapping change has finished.
    const SuspendScope suspended (*this, true);
    const std::lock_guard<std::recursive_mutex> lock (changeMutex);
    return change (requested, releasesAtCall);
}

float DelayMemory::prepare (float configured)
{
    const auto releasesAtCall = releases.load();
    const std::lock_guard<std::recursive_mutex> lock (changeMutex);

    maxDelay.store (sanitise (configured));
    return change (configured, releasesAtCall);
}

bool DelayMemory::releaseMemory()
{
    // Audio goes off before the flag goes up, so it stays off until the
    // allocation the flag stops and this release have both finished.
    const SuspendScope suspended (*this, true);
    const auto heldAtWarning = delay.hasMemory();

    releases.fetch_add (1);
    abortFlag.store (true);

    const std::lock_guard<std::recursive_mutex> lock (changeMutex);

    // Any allocation that was running has ended and seen the flag; one that
    // none saw must not stop a request made after this warning.
    abortFlag.store (false);

    const auto held = heldAtWarning || delay.hasMemory();
    const auto granted = change (0.0f, releases.load());
    return held && ! (granted > 0.0f);
}

float DelayMemory::change (float requested, unsigned int releasesAtCall)
{
    requested = sanitise (requested);

    // A request made before a memory warning must not take the memory back.
    if (requested > 0.0f && releases.load() != releasesAtCall)
        requested = 0.0f;

    const auto previous = maxDelay.load();
    const auto granted = delay.setLength (requested, abortFlag);
    maxDelay.store (granted);

    if (onChange)
        onChange (previous, granted);

    return granted;
}

//==============================================================================
void DelayMemory::suspend()
{
    const std::lock_guard<std::mutex> lock (suspendMutex);

    if (suspendCount++ == 0 && suspendProcessing)
        suspendProcessing (true);
}

void DelayMemory::resume()
{
    const std::lock_guard<std::mutex> lock (suspendMutex);

    if (--suspendCount == 0 && suspendProcessing)
        suspendProcessing (false);
}

int DelayMemory::getSuspendCount() const
{
    const std::lock_guard<std::mutex> lock (suspendMutex);
    return suspendCount;
}
} // namespace velqo
