/*
 * Holds the one camera backend that the process shares, behind a mutex. getCameraBackend makes the
 * platform's backend when it finds the slot empty, setCameraBackend swaps the slot, and the scoped
 * class swaps on construction and swaps back on destruction. Nested scopes have to end in reverse
 * order, or an earlier backend is put back too soon.
 */
#include "dsp/camera/CameraBackend.h"

#include "dsp/camera/LinuxCameraBackend.h"

#if JUCE_USE_CAMERA
 #include "dsp/camera/JuceCameraBackend.h"
#endif

#include <mutex>
#include <utility>

namespace velqo::utilities
{
namespace
{
    std::shared_ptr<CameraBackend> makePlatformBackend()
    {
       #if JUCE_USE_CAMERA
        return std::make_shared<JuceCameraBackend>();
       #else
        return std::make_shared<LinuxCameraBackend>();
       #endif
    }

    struct CurrentBackend
    {
        std::mutex lock;
        std::shared_ptr<CameraBackend> backend;
    };

    CurrentBackend& currentBackend()
    {
        static CurrentBackend current;
        return current;
    }
} // namespace

std::shared_ptr<CameraBackend> getCameraBackend()
{
    auto& current = currentBackend();
    const std::scoped_lock lock (current.lock);

    if (current.backend == nullptr)
        current.backend = makePlatformBackend();

    return current.backend;
}

std::shared_ptr<CameraBackend> setCameraBackend (std::shared_ptr<CameraBackend> backend)
{
    auto& current = currentBackend();
    const std::scoped_lock lock (current.lock);
    return std::exchange (current.backend, std::move (backend));
}

juce::StringArray getAvailableCameraDevices()
{
    return getCameraBackend()->getAvailableDevices();
}

//==============================================================================
ScopedCameraBackend::ScopedCameraBackend (std::shared_ptr<CameraBackend> backend)
    : previous (setCameraBackend (std::move (backend)))
{
}

ScopedCameraBackend::~ScopedCameraBackend()
{
    // previous is null when no backend had been made or set before; the next getCameraBackend then
    // builds the platform's own.
    setCameraBackend (std::move (previous));
}
} // namespace velqo::utilities
