#pragma once

#include "dsp/camera/CameraDevice.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace velqo::utilities
{
/** Receives the answer of a camera request: a device and an empty text, or
    no device and an error text. */
using CameraDeviceCallback = std::function<void (std::shared_ptr<CameraDevice> device, const juce::String& error)>;

/** Opens cameras for the whole process and shares them: one CameraDevice per
    camera index, handed to every user that asks while anyone still holds it
    (the cache keeps only weak handles, so a camera closes when its last user
    lets go, and the next request opens it again).

    One open is served at a time; requests made meanwhile wait in order and
    are served when it is answered, from the cache when they ask for the same
    camera. Every answer is posted to the message thread, so it always comes
    after the request returns, and comes exactly once; it may come after its
    requester lost interest, which is why users go through CameraDeviceRequest.
    [message thread] */
class CameraDeviceOpener
{
public:
    /** The error text of an open that threw; a message of the exception follows it. */
    static constexpr const char* openError = ": DAW could not open camera. ";

    /** Picture size bounds asked of the camera layer. */
    static constexpr int minWidth = 128, minHeight = 64, maxWidth = 1024, maxHeight = 768;

    /** The process's opener (one per loaded plug-in library). */
    static CameraDeviceOpener& getInstance();

    /** Asks for camera `cameraIndex` (a position in getAvailableCameraDevices). */
    void getDeviceAsync (int cameraIndex, CameraDeviceCallback callback);

    /** The live device of a camera index, if there is one. */
    std::shared_ptr<CameraDevice> getCachedDevice (int cameraIndex);

    /** Whether an open is being served, and how many requests wait behind it. */
    bool isOpening();
    int getNumWaiting();

private:
    CameraDeviceOpener() = default;

    struct Request
    {
        int index;
        CameraDeviceCallback callback;
    };

    struct CacheEntry
    {
        std::weak_ptr<CameraDevice> device;
        // Devices of a backend that has been replaced are not handed out again.
        const CameraBackend* backend = nullptr;
    };

    void serveWaiting();
    void open (Request request);
    void opened (unsigned serial, const Request& request, const CameraBackend* backend, std::unique_ptr<SystemCamera> camera, const juce::String& error);
    void finish (unsigned serial, const Request& request, std::shared_ptr<CameraDevice> device, const juce::String& error);

    std::recursive_mutex lock;
    std::unordered_map<int, CacheEntry> cache;
    std::deque<Request> waiting;
    bool opening = false;
    bool servingWaiting = false;
    unsigned servingSerial = 0;
};

/** Asks the process's opener for camera `cameraIndex`; see CameraDeviceOpener.
    The callback may come after its caller is gone: prefer CameraDeviceRequest.
    [message thread] */
void getCameraDeviceAsync (int cameraIndex, CameraDeviceCallback callback);
} // namespace velqo::utilities
