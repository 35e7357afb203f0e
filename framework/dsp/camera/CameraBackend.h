#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velqo::utilities
{
/** One open system camera, as the camera layer gives it.

    Deleting the object closes the camera. A backend's viewer may refer to its
    camera, so keep the camera alive for as long as a viewer made from it
    (CameraDevice's viewer does). [message thread, except where marked] */
class SystemCamera
{
public:
    /** Receives one still picture; an empty image when the camera had none. */
    using PictureCallback = std::function<void (const juce::Image& picture)>;

    virtual ~SystemCamera() = default;

    /** The camera's name, as the device list gives it. */
    virtual juce::String getName() const = 0;

    /** Asks for one still picture. The callback comes later, on a thread of
        the backend's choosing (the message thread for JUCE's camera, a worker
        thread for the test backend), and may come after this camera has been
        closed: its receiver must cope with both. */
    virtual void takeStillPicture (PictureCallback pictureTaken) = 0;

    /** A new component showing what the camera sees; null when the backend
        has no preview. */
    virtual std::unique_ptr<juce::Component> createViewerComponent() = 0;
};

//==============================================================================
/** Where the cameras come from: the list of devices and an asynchronous open
    by position in that list. One backend serves the whole process; the
    framework picks JUCE's camera where JUCE has one and otherwise a backend
    that has no cameras, and tests put in a backend of their own.
    [message thread] */
class CameraBackend
{
public:
    /** The opened camera, or null and an error text. */
    using OpenCallback = std::function<void (std::unique_ptr<SystemCamera> camera, const juce::String& error)>;

    virtual ~CameraBackend() = default;

    /** The names of the cameras attached now, in the order openDeviceAsync
        counts them. */
    virtual juce::StringArray getAvailableDevices() = 0;

    /** Opens the camera at position `index`, asking for a picture size within
        the given bounds. The callback is called exactly once, on the message
        thread, possibly before this returns. May throw. */
    virtual void openDeviceAsync (int index, OpenCallback onOpened, int minWidth, int minHeight, int maxWidth, int maxHeight) = 0;
};

//==============================================================================
/** The process's camera backend: the one set last, or the platform's own. [message thread] */
std::shared_ptr<CameraBackend> getCameraBackend();

/** Replaces the process's camera backend (null restores the platform's own)
    and returns the one it replaces. Cameras already open stay with their
    backend; only later opens use the new one. [message thread] */
std::shared_ptr<CameraBackend> setCameraBackend (std::shared_ptr<CameraBackend> backend);

/** The names of the cameras attached now, through the process's backend:
    what the camera panel lists. Position i is camera index i. [message thread] */
juce::StringArray getAvailableCameraDevices();

/** Puts a backend in place for its lifetime and then restores the one before. */
class ScopedCameraBackend
{
public:
    explicit ScopedCameraBackend (std::shared_ptr<CameraBackend> backend);
    ~ScopedCameraBackend();

    ScopedCameraBackend (const ScopedCameraBackend&) = delete;
    ScopedCameraBackend& operator= (const ScopedCameraBackend&) = delete;

private:
    std::shared_ptr<CameraBackend> previous;
};
} // namespace velqo::utilities
