/*
 * Serves camera requests one at a time from a queue and shares open devices by camera index.
 * getDeviceAsync queues a request and calls serveWaiting, which answers from the cache or calls
 * open; the backend's answer arrives in opened, and finish posts the result, ends the open and
 * serves the next request. The backend may answer inside openDeviceAsync, so these methods
 * re-enter one another on the same thread, which is why the lock is recursive.
 */
#include "dsp/camera/CameraDeviceOpener.h"

#include <exception>

namespace velqo::utilities
{
namespace
{
    void post (const CameraDeviceCallback& callback, std::shared_ptr<CameraDevice> device, const juce::String& error)
    {
        // Without a callback the device handle is dropped here, so a newly opened camera closes
        // again.
        if (callback == nullptr)
            return;

        juce::MessageManager::callAsync ([callback, device = std::move (device), error] { callback (device, error); });
    }
} // namespace

CameraDeviceOpener& CameraDeviceOpener::getInstance()
{
    static CameraDeviceOpener opener;
    return opener;
}

void CameraDeviceOpener::getDeviceAsync (int cameraIndex, CameraDeviceCallback callback)
{
    const std::scoped_lock guard (lock);
    waiting.push_back ({ cameraIndex, std::move (callback) });
    serveWaiting();
}

std::shared_ptr<CameraDevice> CameraDeviceOpener::getCachedDevice (int cameraIndex)
{
    const std::scoped_lock guard (lock);
    const auto found = cache.find (cameraIndex);

    if (found == cache.end() || found->second.backend != getCameraBackend().get())
        return nullptr;

    // Gives null once the last user has let go, so an expired entry counts as a miss and the next
    // successful open overwrites it.
    return found->second.device.lock();
}

bool CameraDeviceOpener::isOpening()
{
    const std::scoped_lock guard (lock);
    return opening;
}

int CameraDeviceOpener::getNumWaiting()
{
    const std::scoped_lock guard (lock);
    return static_cast<int> (waiting.size());
}

//==============================================================================
void CameraDeviceOpener::serveWaiting()
{
    // A backend that answers before openDeviceAsync returns lands here again
    // from within open: the loop below carries on instead.
    if (servingWaiting)
        return;

    const juce::ScopedValueSetter<bool> serving (servingWaiting, true);

    while (! opening && ! waiting.empty())
    {
        auto request = std::move (waiting.front());
        waiting.pop_front();

        if (auto device = getCachedDevice (request.index))
            post (request.callback, std::move (device), {});
        else
            open (std::move (request));
    }
}

void CameraDeviceOpener::open (Request request)
{
    // Set before the backend is called: opened drops an answer that comes while this is false,
    // even one given before openDeviceAsync returns.
    opening = true;
    // Each open gets its own number: if open 1 answers again while open 2 is running, 1 no longer
    // equals servingSerial and the answer is ignored.
    const auto serial = ++servingSerial;
    const auto backend = getCameraBackend();

    try
    {
        backend->openDeviceAsync (
            request.index,
            [this, serial, request, backendAddress = backend.get()] (std::unique_ptr<SystemCamera> camera, const juce::String& error) {
                opened (serial, request, backendAddress, std::move (camera), error);
            },
            minWidth, minHeight, maxWidth, maxHeight);
    }
    catch (const std::exception& failure)
    {
        // If the backend answered first and then threw, opening is already false and finish does
        // nothing, so the requester still gets one answer.
        finish (serial, request, nullptr, openError + juce::String (failure.what()));
    }
    catch (...)
    {
        finish (serial, request, nullptr, openError);
    }
}

void CameraDeviceOpener::opened (unsigned serial, const Request& request, const CameraBackend* backend,
                                 std::unique_ptr<SystemCamera> camera, const juce::String& error)
{
    const std::scoped_lock guard (lock);

    // A second answer to one open: the camera it brings is closed again.
    if (! opening || serial != servingSerial)
        return;

    std::shared_ptr<CameraDevice> device;

    if (camera != nullptr)
    {
        device = std::make_shared<CameraDevice> (std::shared_ptr<SystemCamera> (std::move (camera)));
        cache[request.index] = { device, backend };
    }

    finish (serial, request, std::move (device), error);
}

void CameraDeviceOpener::finish (unsigned serial, const Request& request, std::shared_ptr<CameraDevice> device, const juce::String& error)
{
    const std::scoped_lock guard (lock);

    if (! opening || serial != servingSerial)
        return;

    post (request.callback, std::move (device), error);
    // Has to be cleared before serveWaiting, whose loop takes no request while an open is running.
    opening = false;
    serveWaiting();
}

//==============================================================================
void getCameraDeviceAsync (int cameraIndex, CameraDeviceCallback callback)
{
    CameraDeviceOpener::getInstance().getDeviceAsync (cameraIndex, std::move (callback));
}
} // namespace velqo::utilities
